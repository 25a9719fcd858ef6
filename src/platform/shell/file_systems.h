#pragma once
// What the copy knows of a file system from its type alone (fstatfs).

namespace devcollect::shell {

// Types that <linux/magic.h> does not name.
inline constexpr unsigned long kExfatMagic = 0x2011BAB0;  // the kernel's exfat
inline constexpr unsigned long kNtfs3Magic = 0x7366746e;  // the kernel's ntfs3
inline constexpr unsigned long kFuseMagic = 0x65735546;   // any FUSE drive

// The type of the file system of `fd` (statfs's f_type); 0 when it cannot be told.
[[nodiscard]] unsigned long fileSystemType(int fd);

// True for Linux's own disk file systems (ext4, xfs, btrfs, tmpfs,
// overlayfs and the like), which take any name a folder can list: every byte
// but '/' and NUL.
[[nodiscard]] bool takesEveryName(int fd);

// True for the file systems of disks, where a file's size is its length: a
// size of 0 is an empty file. Not so in /proc, /sys or FUSE, whose files
// may read 0 and still have content.
[[nodiscard]] bool sizesAreLengths(int fd);

}  // namespace devcollect::shell
