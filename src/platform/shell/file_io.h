#pragma once
// The system calls that move a file's bytes, behind a seam so that tests can
// make faults that a real disk cannot be made to show on demand (a full disk
// for a user who cannot mount a small one, a read error).

#include <sys/types.h>

#include <cstddef>

namespace devcollect::shell {

struct FileIo {
  int (*cloneFile)(int in, int out);  // FICLONE: the whole file at once where the file system shares blocks
  ssize_t (*copyFileRange)(int in, int out, std::size_t length);
  ssize_t (*read)(int fd, void* buffer, std::size_t length);
  ssize_t (*write)(int fd, const void* buffer, std::size_t length);
};

// The calls in use: the system's own unless a test has replaced them. Replace
// them only while no copy runs.
[[nodiscard]] FileIo& fileIo();
[[nodiscard]] FileIo systemFileIo();

}  // namespace devcollect::shell
