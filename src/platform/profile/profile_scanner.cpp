#include "profile/profile_scanner.h"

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

// Index of the first CR or LF in `text` from `from` on; text.size() when none.
std::size_t findLineEnd(std::string_view text, std::size_t from) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  // Sixteen bytes at a time: lines are short and files long, so a call of
  // memchr per line end would cost more than the search.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '\r' || p[i] == '\n') return i;
  }
  return n;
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
  [[nodiscard]] bool linesMatter() const {
    return (cp949Possible() && !cp949_.done()) || (unicodePossible() && !unicode_.done());
  }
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
    if (form_ == Form::Plain) {
      if (cp949ValidityMatters()) cp949Check_.feed(bytes);
      if (!utf8Check_.failed()) utf8Check_.feed(bytes);
    }
    if (!linesMatter()) return;  // only the encoding is still open
    feedText(bytes);
  }

  // Splits text into lines. A line ends at CR or LF; a run of them makes
  // blank lines, which are skipped anyway.
  void feedText(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t end = findLineEnd(text, pos);
      const std::string_view piece = text.substr(pos, end - pos);
      if (end == text.size()) {
        keepPartial(piece);
        return;
      }
      if (partial_.empty()) {
        line(piece);
      } else {
        keepPartial(piece);
        line(partial_);
        partial_.clear();
      }
      pos = end + 1;
      if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;  // CR LF: one line end
    }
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
    const bool cp949 = cp949Possible() && !cp949_.done();
    const bool unicode = unicodePossible() && !unicode_.done();
    if (isHeading(trimmed)) {
      const ProfileLine heading = parseLine(trimmed);
      if (cp949) cp949_.heading(heading.name, unheadedLines_);
      if (unicode) unicode_.heading(heading.name, unheadedLines_);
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
};

ProfileScanner::ProfileScanner(const ProfileQuery& query) : impl_(std::make_unique<Impl>(query)) {}
ProfileScanner::~ProfileScanner() = default;
void ProfileScanner::feed(std::string_view bytes) { impl_->feed(bytes); }
bool ProfileScanner::settled() const { return impl_->settled(); }
ProfileAnswer ProfileScanner::finish() { return impl_->finish(); }

}  // namespace devcollect::profile
