#pragma once
// GetPrivateProfileStringA's rules on a file given as a source of bytes, so
// that the tests and the fuzzer can feed a file in chunks of their choosing.

#include <cstddef>
#include <optional>
#include <span>

#include "windows_types.h"

namespace devcollect::profile {

// Where a lookup reads the file from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to out.size() bytes into `out`: the number read, 0 at the end,
  // none when reading failed. May throw.
  [[nodiscard]] virtual std::optional<std::size_t> read(std::span<char> out) = 0;
};

// GetPrivateProfileStringA (its contract is in private_profile.h) on the
// file `file` reads, null for a file that could not be opened. The file is
// read once, from where the source stands to its end or until no further
// byte could change the answer. A read that fails, and any failure inside
// the reader (no memory, no conversion), give what a missing file gives.
// Never throws.
DWORD profileString(ByteSource* file, LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                    DWORD size) noexcept;

}  // namespace devcollect::profile
