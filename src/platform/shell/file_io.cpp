/*
 * Binds each FileIo slot to a thin wrapper over one Linux system call, and keeps the process-wide
 * table through which callers reach them.
 */
#include "shell/file_io.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>  // renameat2

namespace devcollect::shell {
namespace {

int systemCloneFile(int in, int out) { return ::ioctl(out, FICLONE, in); }
// Null offsets make the kernel use and advance both descriptors' own positions, so repeated calls
// continue where the last stopped; one call may copy less than length.
ssize_t systemCopyFileRange(int in, int out, std::size_t length) {
  return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
}
ssize_t systemRead(int fd, void* buffer, std::size_t length) { return ::read(fd, buffer, length); }
ssize_t systemWrite(int fd, const void* buffer, std::size_t length) { return ::write(fd, buffer, length); }
int systemOpenUnnamed(int dir, mode_t mode) { return ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); }
int systemRenameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
  return ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
}
// Fails with EEXIST when the new name is taken, so it never replaces anything.
int systemLinkName(int fromDir, const char* from, int toDir, const char* to) {
  return ::linkat(fromDir, from, toDir, to, 0);
}
int systemChangeMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int systemResizeFile(int fd, off_t length) { return ::ftruncate(fd, length); }
int systemCloseFile(int fd) { return ::close(fd); }

}  // namespace

// Initialized by position: renameNoReplace and linkName share a type, so swapping them would still
// compile.
FileIo systemFileIo() {
  return FileIo{systemCloneFile,       systemCopyFileRange, systemRead,       systemWrite,      systemOpenUnnamed,
                systemRenameNoReplace, systemLinkName,      systemChangeMode, systemResizeFile, systemCloseFile};
}

// Returns a reference, so an assignment through it changes the calls for every later user; no lock
// guards it.
FileIo& fileIo() {
  static FileIo io = systemFileIo();
  return io;
}

}  // namespace devcollect::shell
