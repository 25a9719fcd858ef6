/*
 * Decodes a UTF-8 name one sequence at a time and appends one folded code point for each, so that
 * two folded names can be compared as plain strings. Folding goes by fixed ranges, whatever the
 * locale.
 */
#include "paths/case_fold.h"

namespace devcollect::paths {
namespace {

char32_t foldChar(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0x80) return c;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;  // Latin-1
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178 && c != 0x17F) {
    // Latin Extended-A alternates capital/small, with the parity switching at 0x139..0x148 and 0x179..0x17E.
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Outside the two odd ranges the capitals are even, so 0x100 gives 0x101; inside them 0x139
    // gives 0x13A.
    return ((c % 2 == 1) == oddCapitals) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;  // full-width Latin
  return c;
}

}  // namespace

std::u32string foldCase(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // Stays 0 for a byte that cannot lead a sequence, such as 0x80 or 0xC0.
    std::size_t n = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
      n = 1;
      cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      n = 2;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      n = 3;
      cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      n = 4;
      cp = b0 & 0x07;
    }
    bool valid = n != 0 && i + n <= s.size();
    for (std::size_t k = 1; valid && k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!valid) {
      // Only this one byte is consumed, and the next is tried as a lead: 0xC3 0x41 gives 0xDCC3,
      // then 'a'.
      out += static_cast<char32_t>(0xDC00 + b0);
      ++i;
      continue;
    }
    out += foldChar(cp);
    i += n;
  }
  return out;
}

}  // namespace devcollect::paths
