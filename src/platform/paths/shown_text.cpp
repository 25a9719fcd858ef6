#include "paths/shown_text.h"

#include <cstdint>

#include "text/unicode.h"

namespace devcollect::paths {
namespace {

bool startsLineOrTurnsDirection(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || cp == 0x061C || cp == 0x200E ||
         cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// The code point of the well-formed sequence of `length` bytes at `s`.
std::uint32_t codePoint(std::string_view s, std::size_t length) {
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::uint32_t cp = static_cast<unsigned char>(s[0]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

}  // namespace

std::string shownText(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = text::utf8SequenceAt(utf8, i);
    if (length == 0) {
      shown += utf8[i++];
      continue;
    }
    if (startsLineOrTurnsDirection(codePoint(utf8.substr(i), length))) {
      shown += '?';
    } else {
      shown.append(utf8, i, length);
    }
    i += length;
  }
  return shown;
}

}  // namespace devcollect::paths
