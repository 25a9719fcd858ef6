#pragma once
// The hidden names under which a file is written where the file system has no
// unnamed files; the copy renames it once it is complete. Tools and tests that
// look for leftovers use the same rule.

#include <string>
#include <string_view>

namespace devcollect::shell {

// A new random name of that form: ".devcollect-<16 hex digits>.tmp".
[[nodiscard]] std::string temporaryName();

// True when the file name `name` (no folder) has that form.
[[nodiscard]] bool isTemporaryName(std::string_view name);

}  // namespace devcollect::shell
