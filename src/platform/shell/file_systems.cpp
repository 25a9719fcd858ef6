/*
 * Classifies the file system behind an open descriptor by its statfs magic number; a type that is
 * not listed gets false from both predicates.
 */
#include "shell/file_systems.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace devcollect::shell {
namespace {

constexpr unsigned long kZfsMagic = 0x2fc12fc1;
constexpr unsigned long kBcachefsMagic = 0xca451a4e;

bool isLinuxDiskFileSystem(unsigned long type) {
  switch (type) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case kZfsMagic:
    case kBcachefsMagic:
      return true;
    default:
      return false;
  }
}

}  // namespace

unsigned long fileSystemType(int fd) {
  // When fstatfs fails, the 0 matches no listed magic, so both predicates answer false.
  struct statfs fs {};
  return fstatfs(fd, &fs) == 0 ? static_cast<unsigned long>(fs.f_type) : 0;
}

bool takesEveryName(int fd) { return isLinuxDiskFileSystem(fileSystemType(fd)); }

bool sizesAreLengths(int fd) {
  const unsigned long type = fileSystemType(fd);
  // These three count for sizes only; adding them to the shared list would make takesEveryName
  // true for them too.
  return isLinuxDiskFileSystem(type) || type == MSDOS_SUPER_MAGIC || type == kExfatMagic || type == kNtfs3Magic;
}

}  // namespace devcollect::shell
