#pragma once
// Wildcard patterns of the last path component, matched as Windows'
// FindFirstFile matches them.

#include <string>
#include <string_view>

namespace devcollect::paths {

// A pattern of '*' and '?' (UTF-8), matched without regard to case (the
// folding of case_fold.h). The rules Windows applies to a pattern:
//   - '*' stands for any run of characters; "*" and "*.*" match every name;
//   - "*." matches the names that hold no dot, and more generally a '*'
//     right before a '.' never runs over the name's last dot;
//   - a '.' before a '*' or '?' or at the pattern's end matches a dot, or
//     nothing at the end of the name ("a.*" matches "a");
//   - '?' stands for one character other than a dot, or for no character
//     at the end of the name or before a dot ("noext?" matches "noext",
//     "??.txt" matches "a.txt");
//   - any other character matches itself.
class WildcardPattern {
 public:
  explicit WildcardPattern(std::string_view utf8Pattern);

  // True when `utf8Name` matches the pattern.
  [[nodiscard]] bool matches(std::string_view utf8Name) const;

 private:
  std::u32string tokens_;  // folded characters and the four wildcard tokens
};

// True when `component` holds '*' or '?'.
[[nodiscard]] bool hasWildcard(std::string_view component);

}  // namespace devcollect::paths
