#pragma once
// Case-insensitive comparison of Linux file names (UTF-8), as Windows
// compares names: letters of the scripts that have case match either case.

#include <string>
#include <string_view>

namespace devcollect::paths {

// The name with each letter mapped to its small form. Covers ASCII, Latin-1,
// Latin Extended-A, Greek, Cyrillic and the full-width Latin letters; other
// characters (Hangul among them) have no case and stay as they are. Bytes that
// are not UTF-8 are kept as code points 0xDC80..0xDCFF so they still compare.
[[nodiscard]] std::u32string foldCase(std::string_view utf8);

}  // namespace devcollect::paths
