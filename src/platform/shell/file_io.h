#pragma once
// The system calls whose answers differ from one file system to another,
// behind a seam: tests make faults that a real disk cannot be made to show on
// demand (a full disk for a user who cannot mount a small one, a read
// error), and play file systems this machine's kernel has no driver for (the
// kernel's vfat and exfat: no unnamed files, no links, rename without
// replacing; FUSE drives without even that).

#include <sys/types.h>

#include <cstddef>

namespace devcollect::shell {

// Each returns what the system call returns, with errno set on failure.
struct FileIo {
  int (*cloneFile)(int in, int out);  // FICLONE: the whole file at once where the file system shares blocks
  ssize_t (*copyFileRange)(int in, int out, std::size_t length);
  ssize_t (*read)(int fd, void* buffer, std::size_t length);
  ssize_t (*write)(int fd, const void* buffer, std::size_t length);
  int (*openUnnamed)(int dir, mode_t mode);                                          // O_TMPFILE, write only
  int (*renameNoReplace)(int fromDir, const char* from, int toDir, const char* to);  // renameat2(RENAME_NOREPLACE)
  int (*linkName)(int fromDir, const char* from, int toDir, const char* to);         // linkat, a hard link
  int (*changeMode)(int fd, mode_t mode);                                            // fchmod
  int (*resizeFile)(int fd, off_t length);                                           // ftruncate
  // close: where a network drive tells of a write that failed after it was
  // accepted. The descriptor is gone afterwards whatever it answers.
  int (*closeFile)(int fd);
};

// The calls in use: the system's own unless a test has replaced them. Replace
// them only while no copy runs.
[[nodiscard]] FileIo& fileIo();
[[nodiscard]] FileIo systemFileIo();

}  // namespace devcollect::shell
