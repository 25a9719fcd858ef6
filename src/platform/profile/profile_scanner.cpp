#include "profile/profile_scanner.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

#include "profile/profile_text.h"
#include "text/ansi_text.h"
#include "text/cp949_check.h"
#include "text/unicode.h"

namespace devcollect::profile {
namespace {

enum class Mode { Value, Keys, Sections };

// The lookup as one encoding reads the file: which section it is in and what
// it has found so far.
class Track {
 public:
  Track(TextEncoding encoding, const ProfileQuery& query)
      : encoding_(encoding),
        mode_(!query.section ? Mode::Sections
              : !query.key   ? Mode::Keys
                             : Mode::Value),
        section_(argument(query.section)),
        key_(argument(query.key)),
        listLimit_(query.listLimit) {
    // Lines before the first heading form a section with the empty name.
    if (mode_ != Mode::Sections && section_.empty()) state_ = State::InUnheadedSection;
  }

  [[nodiscard]] bool done() const { return state_ == State::Done; }
  [[nodiscard]] bool wantsEntries() const { return state_ == State::InSection || state_ == State::InUnheadedSection; }

  // A heading. `unheadedLines`: whether non-blank lines came before the
  // first heading, so that the unheaded section exists.
  void heading(std::string_view name, bool unheadedLines) {
    if (state_ == State::InUnheadedSection) {
      if (unheadedLines) {
        state_ = State::Done;  // that was the first section of the empty name
        return;
      }
      state_ = State::Before;
    } else if (state_ == State::InSection) {
      state_ = State::Done;  // only the first section of a name is searched
      return;
    }
    if (state_ != State::Before) return;
    if (mode_ == Mode::Sections) {
      // Every heading, sections of one name as often as they occur. An empty
      // name is left out: in the list it would read as the list's end.
      if (!name.empty()) add(name);
    } else if (namesEqual(name, section_, encoding_)) {
      state_ = State::InSection;
    }
  }

  // False when no heading whose name starts at `nameOnward` (what the text
  // holds from there) can change this track: it is looking for a section
  // that the name cannot be.
  [[nodiscard]] bool headingMayMatter(std::string_view nameOnward) const {
    return state_ != State::Before || mode_ == Mode::Sections || mayStartWithName(nameOnward, section_);
  }

  // An entry or a key without a value, in the section this track is in.
  void entry(const ProfileLine& line) {
    if (mode_ == Mode::Keys) {
      // Only entries are listed, as Windows lists them: a line without '='
      // is left out (it still hides a later entry of its key), and so is an
      // empty key, which would read as the list's end.
      if (line.kind == LineKind::Entry && !line.name.empty()) add(line.name);
    } else if (namesEqual(line.name, key_, encoding_)) {
      if (line.kind == LineKind::Entry) value_ = std::string(unquote(line.value));
      state_ = State::Done;  // the first entry of a key decides, with a value or without
    }
  }

  [[nodiscard]] ProfileAnswer answer() const {
    if (mode_ != Mode::Value) return list_;
    if (!value_) return std::nullopt;
    return encoding_ == TextEncoding::Utf8 ? text::utf8ToCp949(*value_) : *value_;
  }

 private:
  enum class State { Before, InUnheadedSection, InSection, Done };

  [[nodiscard]] std::string argument(const std::optional<std::string>& cp949) const {
    if (!cp949) return {};
    const std::string_view trimmed = trimBlanks(*cp949);
    return encoding_ == TextEncoding::Utf8 ? text::cp949ToUtf8Lossy(trimmed) : std::string(trimmed);
  }

  void add(std::string_view name) {
    list_ += encoding_ == TextEncoding::Utf8 ? text::utf8ToCp949(name) : std::string(name);
    list_ += '\0';
    if (list_.size() >= listLimit_) state_ = State::Done;  // it will be cut: more names change nothing
  }

  TextEncoding encoding_;
  Mode mode_;
  std::string section_;
  std::string key_;
  std::size_t listLimit_;
  State state_ = State::Before;
  std::optional<std::string> value_;
  std::string list_;  // code page 949
};

// Blanks that start a line are not kept, so that the limit counts from the
// line's first character.
std::string_view withoutLeadingBlanks(std::string_view s) {
  const std::string_view trimmed = trimBlanks(s);
  return s.substr(static_cast<std::size_t>(trimmed.data() - s.data()));
}

// Where a scan for a byte stopped, and whether a byte of 0x80 or above may
// stand before that: the answer errs only towards true, so false means that
// every byte passed is ASCII.
struct ScanStop {
  std::size_t at;
  bool mayBeHigh;
};

// The first byte of `text` from `from` on that is `A` or `B` (at text.size()
// when none is), noting in the same pass whether a byte of 0x80 or above
// came before it.
template <char A, char B = A>
ScanStop scanFor(std::string_view text, std::size_t from) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
  bool high = false;
#if defined(__SSE2__)
  // Sixty-four bytes at a time, with one test per block for a hit: lines are
  // short and files long, so a call of memchr per byte found, and a second
  // pass for the encoding, would cost more than the search.
  auto load = [p](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
  auto hits = [](__m128i v) {
    const __m128i a = _mm_cmpeq_epi8(v, _mm_set1_epi8(A));
    if constexpr (A == B) return a;
    return _mm_or_si128(a, _mm_cmpeq_epi8(v, _mm_set1_epi8(B)));
  };
  auto mask = [](__m128i v) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))); };
  __m128i seen = _mm_setzero_si128();  // the bytes passed, or-ed: bit 7 set when one was high
  for (; i + 64 <= n; i += 64) {
    const __m128i v0 = load(i), v1 = load(i + 16), v2 = load(i + 32), v3 = load(i + 48);
    seen = _mm_or_si128(seen, _mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3)));
    const __m128i h0 = hits(v0), h1 = hits(v1), h2 = hits(v2), h3 = hits(v3);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3))) != 0) {
      const std::uint64_t found = mask(h0) | mask(h1) << 16 | mask(h2) << 32 | mask(h3) << 48;
      return {i + static_cast<std::size_t>(__builtin_ctzll(found)), _mm_movemask_epi8(seen) != 0};
    }
  }
  for (; i + 16 <= n; i += 16) {
    const __m128i v = load(i);
    seen = _mm_or_si128(seen, v);
    if (const std::uint64_t found = mask(hits(v)); found != 0) {
      return {i + static_cast<std::size_t>(__builtin_ctzll(found)), _mm_movemask_epi8(seen) != 0};
    }
  }
  high = _mm_movemask_epi8(seen) != 0;
#endif
  for (; i < n; ++i) {
    if (p[i] == A || p[i] == B) return {i, high};
    high = high || static_cast<unsigned char>(p[i]) >= 0x80;
  }
  return {n, high};
}

}  // namespace

class ProfileScanner::Impl {
 public:
  explicit Impl(const ProfileQuery& query) : cp949_(TextEncoding::Cp949, query), unicode_(TextEncoding::Utf8, query) {}

  void feed(std::string_view bytes) {
    if (form_ == Form::Undecided) {
      while (!bytes.empty() && form_ == Form::Undecided) {
        head_ += bytes.front();
        bytes.remove_prefix(1);
        decideForm(false);
      }
      if (form_ == Form::Undecided) return;
      const std::string head = std::exchange(head_, {});
      feedDecided(head);
    }
    feedDecided(bytes);
  }

  // Later bytes can change the answer while the encoding of a plain file is
  // open: a byte that is not UTF-8 makes it code page 949, a long UTF-8
  // sequence makes it UTF-8.
  [[nodiscard]] bool settled() const {
    if (form_ == Form::Undecided) return false;
    if (form_ != Form::Plain) return unicode_.done();
    return utf8Check_.failed() && cp949_.done();
  }

  ProfileAnswer finish() {
    if (form_ == Form::Undecided) {
      decideForm(true);
      const std::string head = std::exchange(head_, {});
      feedDecided(head);
    }
    if (decoder_) {
      decoded_.clear();
      decoder_->finish(decoded_);
      feedText(decoded_);
    }
    if (!partial_.empty()) line(partial_);
    partial_.clear();
    return (cp949Possible() && !plainIsUtf8()) ? cp949_.answer() : unicode_.answer();
  }

 private:
  enum class Form { Undecided, Plain, Utf8Marked, Utf16Le, Utf16Be };

  // A file with a byte-order mark is Unicode; one without is plain text,
  // code page 949 or UTF-8 as its bytes decide at the end.
  [[nodiscard]] bool cp949Possible() const { return form_ == Form::Plain; }
  [[nodiscard]] bool unicodePossible() const { return form_ != Form::Plain || !utf8Check_.failed(); }
  // Plain text is UTF-8 only when it is valid UTF-8 and either holds a
  // sequence of three or four bytes (all Hangul does) or is not valid code
  // page 949: many code page 949 Hangul pairs are valid two-byte UTF-8.
  [[nodiscard]] bool plainIsUtf8() const {
    return utf8Check_.valid() && (utf8Check_.sawLongSequence() || !cp949Check_.valid());
  }
  // A track is live while its encoding is possible and its answer open.
  [[nodiscard]] bool cp949Live() const { return cp949Possible() && !cp949_.done(); }
  [[nodiscard]] bool unicodeLive() const { return unicodePossible() && !unicode_.done(); }
  [[nodiscard]] bool linesMatter() const { return cp949Live() || unicodeLive(); }
  [[nodiscard]] bool cp949ValidityMatters() const { return !utf8Check_.failed() && !utf8Check_.sawLongSequence(); }

  // Settles the form from the first bytes (head_), dropping a mark.
  void decideForm(bool atEnd) {
    struct Mark {
      std::string_view bytes;
      Form form;
    };
    static constexpr Mark kMarks[] = {
        {"\xEF\xBB\xBF", Form::Utf8Marked}, {"\xFF\xFE", Form::Utf16Le}, {"\xFE\xFF", Form::Utf16Be}};
    bool couldBeMark = false;
    for (const Mark& mark : kMarks) {
      if (std::string_view(head_).substr(0, mark.bytes.size()) == mark.bytes) {
        form_ = mark.form;
        head_.erase(0, mark.bytes.size());
        if (form_ != Form::Utf8Marked) decoder_.emplace(form_ == Form::Utf16Be);
        return;
      }
      couldBeMark = couldBeMark || mark.bytes.substr(0, head_.size()) == head_;
    }
    if (!couldBeMark || atEnd) form_ = Form::Plain;
  }

  void feedDecided(std::string_view bytes) {
    if (bytes.empty()) return;
    if (decoder_) {
      decoded_.clear();
      decoder_->feed(bytes, decoded_);
      feedText(decoded_);
      return;
    }
    feedText(bytes);
  }

  // Some track that still reads the file is in a section it searches.
  [[nodiscard]] bool entriesMatter() const {
    return (cp949Live() && cp949_.wantsEntries()) || (unicodeLive() && unicode_.wantsEntries());
  }

  // Splits text into lines for the tracks and, in a plain file, feeds the
  // encoding checks in the same pass. While no track is in a section it
  // searches, only a heading can change the answer: the pass then skips to
  // the next '[' that starts a line. The checks are given only the stretches
  // that may hold a byte of 0x80 or above or that go on with a character
  // begun before: other ASCII changes neither check.
  void feedText(std::string_view text) {
    text_ = text;
    pos_ = 0;
    checked_ = 0;
    while (pos_ < text_.size() && linesMatter()) {
      if (partial_.empty() && !entriesMatter() && !skipToHeading()) break;
      readLine();
    }
    if (pos_ < text_.size()) mayBeHigh_ = true;  // the rest was not scanned
    checkUpTo(text_.size());
  }

  // Hands the line at pos_ to the tracks when it ends in this text, else
  // keeps its start for the next. A line ends at CR or LF; a run of them
  // makes blank lines, which are skipped anyway.
  void readLine() {
    const ScanStop stop = scanFor<'\r', '\n'>(text_, pos_);
    mayBeHigh_ = mayBeHigh_ || stop.mayBeHigh;
    const std::string_view piece = text_.substr(pos_, stop.at - pos_);
    if (stop.at == text_.size()) {
      keepPartial(piece);
      pos_ = stop.at;
      return;
    }
    pos_ = stop.at + 1;
    if (text_[stop.at] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;  // CR LF: one line end
    checkUpTo(pos_);  // so that the line is read in the encodings its bytes leave open
    if (partial_.empty()) {
      line(piece);
    } else {
      keepPartial(piece);
      line(partial_);
      partial_.clear();
    }
  }

  // Moves pos_ to the next '[' that starts a line (only blanks before it in
  // its line) and may change the answer, and returns true; or to the end of
  // the text. The lines passed change nothing.
  bool skipToHeading() {
    const std::size_t from = pos_;
    for (std::size_t at = from;;) {
      const ScanStop stop = scanFor<'['>(text_, at);
      mayBeHigh_ = mayBeHigh_ || stop.mayBeHigh;
      if (stop.at == text_.size()) break;
      if (onlyBlanksBefore(from, stop.at) && headingMayMatter(stop.at)) {
        noteSkipped(from, stop.at);
        inTextLine_ = false;
        pos_ = stop.at;
        return true;
      }
      at = stop.at + 1;
    }
    noteSkipped(from, text_.size());
    inTextLine_ = !onlyBlanksBefore(from, text_.size());
    pos_ = text_.size();
    return false;
  }

  // Whether the line that starts with the '[' at `open` can change the
  // answer, as far as the text shows. After the first heading, a line that
  // opens a section no live track lists or searches changes nothing; nor
  // does a line that is no heading.
  [[nodiscard]] bool headingMayMatter(std::size_t open) const {
    if (!headingSeen_) return true;
    std::size_t name = open + 1;
    while (name < text_.size() && isBlank(text_[name]) && text_[name] != '\r' && text_[name] != '\n') ++name;
    const std::string_view nameOnward = text_.substr(name);
    return (cp949Live() && cp949_.headingMayMatter(nameOnward)) ||
           (unicodeLive() && unicode_.headingMayMatter(nameOnward));
  }

  // True when the line that `at` stands in holds only blanks before `at`.
  // The skip began at `from`; what the line held before that, inTextLine_
  // says.
  [[nodiscard]] bool onlyBlanksBefore(std::size_t from, std::size_t at) const {
    for (std::size_t i = at; i > from; --i) {
      const char c = text_[i - 1];
      if (c == '\r' || c == '\n') return true;
      if (!isBlank(c)) return false;
    }
    return !inTextLine_;
  }

  // Lines skipped before the first heading: with anything but blanks in
  // them, the section of the empty name exists.
  void noteSkipped(std::size_t from, std::size_t to) {
    if (!headingSeen_ && !unheadedLines_) unheadedLines_ = !trimBlanks(text_.substr(from, to - from)).empty();
  }

  // Feeds the checks the bytes of the text up to `end` that they have not
  // had yet.
  void checkUpTo(std::size_t end) {
    if (form_ != Form::Plain || end <= checked_) return;
    const bool cp949 = cp949ValidityMatters();
    const bool utf8 = !utf8Check_.failed();
    if (mayBeHigh_ || (cp949 && cp949Check_.inCharacter()) || (utf8 && utf8Check_.inCharacter())) {
      const std::string_view bytes = text_.substr(checked_, end - checked_);
      if (cp949) cp949Check_.feed(bytes);
      if (utf8) utf8Check_.feed(bytes);
    }
    checked_ = end;
    mayBeHigh_ = false;
  }

  // The start of a line that goes on in the next chunk.
  void keepPartial(std::string_view piece) {
    if (partial_.empty()) piece = withoutLeadingBlanks(piece);
    if (partial_.size() < kLineLimit) partial_.append(piece.substr(0, kLineLimit - partial_.size()));
  }

  void line(std::string_view text) {
    if (text.size() > kLineLimit) text = withoutLeadingBlanks(text).substr(0, kLineLimit);
    const std::string_view trimmed = trimBlanks(text);
    if (trimmed.empty()) return;
    const bool cp949 = cp949Live();
    const bool unicode = unicodeLive();
    if (const auto name = headingName(trimmed)) {
      if (cp949) cp949_.heading(*name, unheadedLines_);
      if (unicode) unicode_.heading(*name, unheadedLines_);
      headingSeen_ = true;
      return;
    }
    if (!headingSeen_) unheadedLines_ = true;
    const bool cp949Wants = cp949 && cp949_.wantsEntries();
    const bool unicodeWants = unicode && unicode_.wantsEntries();
    if (!cp949Wants && !unicodeWants) return;
    const ProfileLine entry = parseLine(trimmed);
    if (cp949Wants) cp949_.entry(entry);
    if (unicodeWants) unicode_.entry(entry);
  }

  Track cp949_;
  Track unicode_;
  Form form_ = Form::Undecided;
  std::string head_;  // the first bytes, until the form is known
  std::optional<text::Utf16Decoder> decoder_;
  std::string decoded_;  // one chunk of UTF-16 as UTF-8
  text::Utf8Check utf8Check_;
  text::Cp949Check cp949Check_;
  std::string partial_;  // the line being read, when it started in an earlier chunk
  bool headingSeen_ = false;
  bool unheadedLines_ = false;
  // The text being split (during feedText only), where the split stands, and
  // how far the checks have had it.
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t checked_ = 0;
  // Whether the bytes scanned since checked_ may hold one of 0x80 or above.
  // Nothing is known before the first scan; and the first check makes code
  // page 949's table, which fails where the system lacks the conversion (the
  // lookup then gives the default, whatever the file holds).
  bool mayBeHigh_ = true;
  // A skip ended inside a line that holds more than blanks: no heading.
  bool inTextLine_ = false;
};

ProfileScanner::ProfileScanner(const ProfileQuery& query) : impl_(std::make_unique<Impl>(query)) {}
ProfileScanner::~ProfileScanner() = default;
void ProfileScanner::feed(std::string_view bytes) { impl_->feed(bytes); }
bool ProfileScanner::settled() const { return impl_->settled(); }
ProfileAnswer ProfileScanner::finish() { return impl_->finish(); }

}  // namespace devcollect::profile
