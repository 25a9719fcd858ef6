#pragma once
// What the destination's file system can do, learnt as the copy goes and
// shared by all of its workers: the ways to give a finished file its name,
// whether it holds modes and times, the names it refuses, its largest file,
// its free space. Each is found by the first entry that needs it, and one
// refusal tells for the whole file system.
//
// The ways a finished file gets its name, best first; on each, no
// half-written file ever stands under a real name, and nothing is replaced:
//   1. an unnamed file (O_TMPFILE) linked in: ext4, xfs, btrfs, tmpfs;
//   2. a hidden temporary file renamed without replacing (renameat2 with
//      RENAME_NOREPLACE): the kernel's vfat, exfat and ntfs3;
//   3. a hidden temporary file linked under its name, then unlinked: NTFS
//      through ntfs-3g, sshfs;
//   4. where the drive has none of these (exFAT and FAT through FUSE): in a
//      folder this copy made, which only its owner can write into meanwhile,
//      the name is looked up and the temporary file renamed onto it while no
//      other worker of the copy names an entry; in the destination itself,
//      where others may write too, the name is first taken by an empty file
//      made exclusively, which the rename then replaces at once.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/refused_names.h"

namespace devcollect::shell {

enum class Support { Unknown, Yes, No };

class TargetDrive {
 public:
  // Learns the file system of the open destination folder `destination`.
  // Call once, before the copy writes anything.
  void learn(int destination);

  std::atomic<Support> unnamedFiles{Support::Unknown};      // O_TMPFILE
  std::atomic<Support> linkByDescriptor{Support::Unknown};  // linkat(AT_EMPTY_PATH), which needs CAP_DAC_READ_SEARCH
  std::atomic<Support> clone{Support::Unknown};             // FICLONE
  std::atomic<Support> renameNoReplace{Support::Unknown};   // renameat2(RENAME_NOREPLACE)
  std::atomic<Support> hardLinks{Support::Unknown};         // linkat of one name to another
  std::atomic<Support> modes{Support::Unknown};             // fchmod that sets the bits asked for
  std::atomic<Support> times{Support::Unknown};             // futimens
  std::atomic<Support> renameKeepsTime{Support::Unknown};   // fusefat sets the time to now

  RefusedNames names;

  // False where a file's holes take space on the drive as its data does
  // (FAT, exFAT); found by a probe where the driver does not say.
  [[nodiscard]] bool keepsHoles();

  // Held while a file gets its name the fourth way above, and, on such a
  // drive, while any entry is made in a folder of the copy: a name looked up
  // free must stay free until the rename.
  std::mutex naming;

  // True on a drive of the fourth way above. Found by a probe in the work
  // folder the first time it is asked (never on Linux's own file systems).
  [[nodiscard]] bool namesByLookup();

  // Where a file is written under a hidden name before it is renamed into
  // the open folder `dir`: on FAT and exFAT (the drives without holes) the
  // copy's work folder (work_folder.h), for there every hidden entry would
  // lengthen `dir`, which every later name is looked up in; elsewhere `dir`
  // itself, for a folder that every worker writes into at once costs a
  // network drive dearly. `dir` too where the work folder cannot be made.
  [[nodiscard]] int temporaryFolder(int dir);

  // How a name too long for the drive is said ("이름은 255바이트까지"), or
  // nothing when `name` fits: Linux's own file systems count bytes, the
  // Windows ones UTF-16 units.
  [[nodiscard]] std::optional<std::string> nameTooLong(std::string_view name) const;

  // The error a failed write means: fusefat answers EPERM when it has no
  // free cluster left.
  [[nodiscard]] int writeError(int error) const { return fuseFat_ && error == EPERM ? ENOSPC : error; }

  // The largest file the drive holds (FAT: 4 GiB - 1); 0 where it sets no
  // limit of its own.
  [[nodiscard]] std::uint64_t largestFile() const { return largestFile_; }

  // Nothing when `bytes` more fit on the drive of the open folder `dir`, as
  // far as the drive tells (or when it does not tell); else the bytes it has
  // free. Asks the drive only when what it had free at the last asking, less
  // what was asked for since, may be too little: a copy onto a roomy drive
  // asks it once.
  [[nodiscard]] std::optional<std::uint64_t> lacksRoomFor(std::uint64_t bytes, int dir);

 private:
  WorkFolder work_;
  bool linuxDisk_ = false;  // renames without replacing, or has unnamed files
  bool fuseFat_ = false;
  std::size_t nameMax_ = 255;
  std::atomic<Support> byLookup_{Support::Unknown};
  std::atomic<Support> holes_{Support::Yes};
  std::uint64_t largestFile_ = 0;
  std::atomic<std::int64_t> roomLeft_{-1};  // negative: ask the drive
};

// True when a call to set a mode or a time failed because the drive cannot
// hold it (FAT and exFAT: ENOSYS, EPERM or EOPNOTSUPP), not for a fault.
[[nodiscard]] bool notHeldByDrive(int error);

}  // namespace devcollect::shell
