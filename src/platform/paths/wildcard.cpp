#include "paths/wildcard.h"

#include <vector>

#include "paths/case_fold.h"

namespace devcollect::paths {
namespace {

// Tokens beyond the last code point, so no character of a name equals them.
constexpr char32_t kStar = 0x110000;     // any run of characters
constexpr char32_t kDosStar = 0x110001;  // any run that does not take the name's last dot
constexpr char32_t kDosQm = 0x110002;    // one character but a dot; nothing at a dot or the end
constexpr char32_t kDosDot = 0x110003;   // a dot, or nothing at the end

}  // namespace

WildcardPattern::WildcardPattern(std::string_view utf8Pattern) {
  const std::u32string folded = foldCase(utf8Pattern);
  tokens_.reserve(folded.size());
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const char32_t next = i + 1 < folded.size() ? folded[i + 1] : U'\0';
    switch (folded[i]) {
      case U'*':
        tokens_ += next == U'.' ? kDosStar : kStar;
        break;
      case U'?':
        tokens_ += kDosQm;
        break;
      case U'.':
        tokens_ += (next == U'*' || next == U'?' || i + 1 == folded.size()) ? kDosDot : U'.';
        break;
      default:
        tokens_ += folded[i];
    }
  }
}

bool WildcardPattern::matches(std::string_view utf8Name) const {
  const std::u32string name = foldCase(utf8Name);
  const std::size_t lastDot = name.rfind(U'.');
  const std::size_t count = tokens_.size();
  // The pattern positions reachable after each prefix of the name: a
  // simulation of the pattern as an automaton, linear in name x pattern.
  std::vector<char> reached(count + 1, 0), next(count + 1, 0);
  reached[0] = 1;
  for (std::size_t n = 0;; ++n) {
    const bool atEnd = n == name.size();
    // Tokens that may match no character here.
    for (std::size_t p = 0; p < count; ++p) {
      if (!reached[p]) continue;
      const char32_t t = tokens_[p];
      const bool empty =
          t == kStar || t == kDosStar || (t == kDosQm && (atEnd || name[n] == U'.')) || (t == kDosDot && atEnd);
      if (empty) reached[p + 1] = 1;
    }
    if (atEnd) return reached[count] != 0;
    const char32_t c = name[n];
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t p = 0; p < count; ++p) {
      if (!reached[p]) continue;
      const char32_t t = tokens_[p];
      if (t == kStar || (t == kDosStar && n != lastDot)) next[p] = 1;
      if ((t == kDosQm && c != U'.') || (t == kDosDot && c == U'.') || t == c) next[p + 1] = 1;
    }
    reached.swap(next);
  }
}

bool hasWildcard(std::string_view component) { return component.find_first_of("*?") != std::string_view::npos; }

}  // namespace devcollect::paths
