/*
 * Splits single lines of a profile file into names and values and compares names. parseLine trims
 * the line, tries it as a heading through headingName, and only then looks for '='. The results
 * are views into the caller's text, so they must not outlive it.
 */
#include "profile/profile_text.h"

#include <algorithm>

#include "text/ansi_text.h"

namespace devcollect::profile {
namespace {

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// A NUL ends the name or value it stands in.
std::string_view cutAtNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// Calls `each(index, foldable)` for every byte of `name` while it returns
// true; the trail byte of a code page 949 double-byte character is never
// folded. True when every call returned true.
template <typename Each>
bool forEachByte(std::string_view name, TextEncoding encoding, Each each) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool lead = encoding == TextEncoding::Cp949 && text::isCp949LeadByte(static_cast<unsigned char>(name[i]));
    if (!each(i, true)) return false;
    // A trail byte can have the value of an ASCII letter, so folding it would make two different
    // characters equal. A lead byte that ends the name has no trail and is compared alone.
    if (lead && i + 1 < name.size() && !each(++i, false)) return false;
  }
  return true;
}

}  // namespace

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::string_view> headingName(std::string_view trimmedLine) {
  if (trimmedLine.empty() || trimmedLine.front() != '[') return std::nullopt;
  const std::size_t close = trimmedLine.rfind(']');
  if (close == std::string_view::npos) return std::nullopt;
  // The front is '[', so `close` is at least 1 and the length cannot wrap; "[]" gives an empty
  // name.
  return cutAtNul(trimBlanks(trimmedLine.substr(1, close - 1)));
}

ProfileLine parseLine(std::string_view line) {
  line = trimBlanks(line);
  if (line.empty()) return {};
  // Tested before '=' is sought: "[a=b]" is a heading, while "[a=b" is an entry with key "[a".
  if (const auto name = headingName(line)) return {LineKind::Heading, *name, {}};
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {LineKind::KeyOnly, cutAtNul(line), {}};
  return {LineKind::Entry, cutAtNul(trimBlanks(line.substr(0, equals))), cutAtNul(trimBlanks(line.substr(equals + 1)))};
}

bool namesEqual(std::string_view a, std::string_view b, TextEncoding encoding) {
  if (a.size() != b.size()) return false;
  // Walking `a` alone suffices: folding leaves lead bytes unchanged, so a differing one ends the
  // comparison before its trail is reached.
  return forEachByte(a, encoding, [&](std::size_t i, bool foldable) {
    return foldable ? foldAscii(a[i]) == foldAscii(b[i]) : a[i] == b[i];
  });
}

// Trail bytes are folded here too, so true is only a hint that namesEqual must confirm.
bool mayStartWithName(std::string_view text, std::string_view name) {
  const std::size_t n = std::min(text.size(), name.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == '\r' || text[i] == '\n' || foldAscii(text[i]) != foldAscii(name[i])) return false;
  }
  return true;
}

std::string_view unquote(std::string_view value) {
  // The size test keeps a lone quote from counting as both ends.
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace devcollect::profile
