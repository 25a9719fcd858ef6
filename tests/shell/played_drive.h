#pragma once
// Drives that this machine's kernel has no driver for, played through the
// copy's file seam on the disk underneath: which ways of naming a finished
// file the drive offers, and whether it holds modes. The bytes still go to
// the real disk.

#include <ostream>

#include "shell/file_io.h"
#include "support/tree.h"

namespace devcollect::testing {

struct DriveKind {
  const char* name;
  bool unnamedFiles;         // O_TMPFILE
  int renameNoReplaceError;  // 0: renameat2(RENAME_NOREPLACE) works; else what it answers
  int linkError;             // 0: hard links work; else what linkat answers
  int chmodError;            // 0: modes are held; else what fchmod answers
};

inline void PrintTo(const DriveKind& kind, std::ostream* os) { *os << kind.name; }

// Every way a drive may name a finished file, as target_drive.h lists them.
inline constexpr DriveKind kDriveKinds[] = {
    {"unnamed_files_ext4_xfs_btrfs_tmpfs", true, 0, 0, 0},
    {"rename_without_replace_kernel_vfat_exfat", false, 0, EPERM, EPERM},
    {"hard_links_ntfs_3g_sshfs", false, EINVAL, 0, 0},
    {"neither_fuse_exfat_fat", false, EINVAL, EPERM, ENOSYS},
};

// What a copy onto `kind` keeps of `tree`: no modes where it holds none.
[[nodiscard]] Tree asKeptOn(const DriveKind& kind, Tree tree);

// Plays `kind` while it lives; only one at a time, and only while no copy runs.
class PlayedDrive {
 public:
  explicit PlayedDrive(const DriveKind& kind);
  ~PlayedDrive();
  PlayedDrive(const PlayedDrive&) = delete;
  PlayedDrive& operator=(const PlayedDrive&) = delete;

 private:
  shell::FileIo saved_;
};

}  // namespace devcollect::testing
