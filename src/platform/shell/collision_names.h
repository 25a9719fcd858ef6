#pragma once
// The names the Korean shell gives a copy whose name is taken.

#include <string>
#include <string_view>

namespace devcollect::shell {

// Try `attempt` of the name for a copy of `name` (UTF-8): 0 gives the name
// itself, 1 "NAME - 복사본", n >= 2 "NAME - 복사본 (n)". For a file the suffix
// stands before the extension ("a - 복사본.txt"); a leading dot starts no
// extension (".profile - 복사본").
[[nodiscard]] std::string collisionName(std::string_view name, bool isFolder, unsigned attempt);

}  // namespace devcollect::shell
