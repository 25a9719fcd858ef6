/*
 * Copies text sequence by sequence, putting one '?' in place of each whole sequence that the
 * predicate picks, so the result is never longer than the input.
 */
#include "paths/shown_text.h"

#include <cstdint>

#include "text/unicode.h"

namespace devcollect::paths {
namespace {

bool startsLineOrTurnsDirection(std::uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || cp == 0x061C || cp == 0x200E ||
         cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string shownText(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = text::utf8SequenceAt(utf8, i);
    if (length == 0) {
      // Moving on by a single byte keeps the loop going and lets a control right after a bad byte
      // still be caught.
      shown += utf8[i++];
      continue;
    }
    if (startsLineOrTurnsDirection(text::codePointAt(utf8, i, length))) {
      shown += '?';
    } else {
      shown.append(utf8, i, length);
    }
    i += length;
  }
  return shown;
}

}  // namespace devcollect::paths
