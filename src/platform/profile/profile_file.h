#pragma once
// A profile file opened for one lookup.

#include <cstdint>
#include <optional>

#include "paths/file_descriptor.h"
#include "profile/profile_lookup.h"

namespace devcollect::profile {

// The file a Windows path names (through the active drive map), opened for
// reading when it is a regular file. It reads at most the size the file had
// when it was opened: a file that grows meanwhile cannot hold the lookup.
// Opening never blocks (a FIFO is refused without waiting for a writer) and
// never creates anything.
class ProfileFile final : public ByteSource {
 public:
  // Looks the path up and opens the file. May throw std::bad_alloc.
  explicit ProfileFile(LPCSTR windowsPath);
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;

  // False when the path names nothing, a folder, a device, a FIFO, or a file
  // that cannot be opened.
  [[nodiscard]] bool opened() const { return fd_.valid(); }
  // The next bytes, up to the size at opening; none when reading failed.
  [[nodiscard]] std::optional<std::size_t> read(std::span<char> out) override;

 private:
  Fd fd_;
  std::uint64_t left_ = 0;  // bytes still to read
};

}  // namespace devcollect::profile
