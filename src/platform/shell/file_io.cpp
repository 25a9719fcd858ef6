#include "shell/file_io.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace devcollect::shell {
namespace {

int systemCloneFile(int in, int out) { return ::ioctl(out, FICLONE, in); }
ssize_t systemCopyFileRange(int in, int out, std::size_t length) {
  return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
}
ssize_t systemRead(int fd, void* buffer, std::size_t length) { return ::read(fd, buffer, length); }
ssize_t systemWrite(int fd, const void* buffer, std::size_t length) { return ::write(fd, buffer, length); }

}  // namespace

FileIo systemFileIo() { return FileIo{systemCloneFile, systemCopyFileRange, systemRead, systemWrite}; }

FileIo& fileIo() {
  static FileIo io = systemFileIo();
  return io;
}

}  // namespace devcollect::shell
