#pragma once
// Copying one entry into an open destination folder: a regular file, a
// symbolic link, or a new folder. Every name is created exclusively; when it
// is taken, the next collision name is tried, so nothing is ever replaced.
//
// A file's bytes are written before it has its name, and it gets the name
// only once complete (target_drive.h says how on each kind of drive), so no
// half-written file ever stands under a real name, not even after a crash.
// What the drive cannot hold (a name it refuses, a file larger than its
// largest, a file larger than its free space) is found before any byte is
// written. A failure, a cancel or an exception removes what it began.
//
// What a copy keeps, as `cp -r` does: the bytes, with the holes of a sparse
// file left as holes (also where the source's file system cannot say where
// they are: runs of zero blocks become holes, as cp makes them); the
// permission bits as `source & 0777 & ~umask`, never setuid, setgid or
// sticky; the modification time. A drive that cannot hold modes or times
// (FAT, exFAT) goes without them, and the copy goes on. The owner is whoever
// copies.

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "shell/collision_names.h"
#include "shell/copy_errors.h"
#include "shell/copy_progress.h"
#include "shell/folder_id.h"
#include "shell/target_drive.h"

namespace devcollect::shell {

// Called at points of a copy, from the thread doing it: a seam for tests.
struct CopyHooks {
  std::function<void(const std::string& sourcePath)> beforeEntry;
  std::function<void(const std::string& sourcePath, std::uint64_t bytesCopied)> afterChunk;
  // The scan of the totals is about to list this folder.
  std::function<void(const std::string& folderPath)> beforeScanFolder;

  // True when a hook wants the path of each entry copied.
  [[nodiscard]] bool watchEntries() const { return beforeEntry || afterChunk; }
};

struct EntryContext {
  TargetDrive& target;
  CopyProgress& progress;
  const std::atomic<bool>& cancel;
  const CopyHooks& hooks;
  mode_t umask;
  uid_t user;  // whom the copy runs as (geteuid)
};

// Which of the two an error concerns.
enum class Side { Source, Target };

struct EntryResult {
  enum class Status { Done, Failed, Cancelled };
  Status status = Status::Done;
  ItemStep step = ItemStep::OpenSource;
  std::error_code code;
  Side side = Side::Source;
  std::string triedName;  // on the target side: the name that was being made, when known
  ErrorDetail detail;
  bool emptyFile = false;  // done, by making an empty file

  [[nodiscard]] static EntryResult done() { return {}; }
  [[nodiscard]] static EntryResult cancelled() {
    return {Status::Cancelled, ItemStep::OpenSource, {}, Side::Source, {}, {}};
  }
  [[nodiscard]] static EntryResult failed(ItemStep step, int error, Side side, std::string triedName = {},
                                          ErrorDetail detail = {}) {
    return {Status::Failed,   step, std::error_code(error, std::generic_category()), side, std::move(triedName),
            std::move(detail)};
  }
  [[nodiscard]] bool isDone() const { return status == Status::Done; }
};

// Whether a source that is a symbolic link is followed (a source the caller
// names) or copied as the link it is (an entry inside a tree).
enum class SourceLink { Follow, Copy };

// Whether a file's size of 0 means that it is empty (a disk's file system)
// or may hide content (/proc, FUSE): then the file is read to its end.
enum class EmptySize { MayHideContent, IsEmpty };

// The entry to copy: `name` in the open folder `dir`; `shownPath` is its
// path for the hooks (empty where none watches).
struct SourceEntry {
  int dir = -1;
  const char* name = "";
  SourceLink link = SourceLink::Copy;
  EmptySize emptySize = EmptySize::MayHideContent;
  const std::string& shownPath = kNoPath;
  // The file before it in its folder was empty (EntryResult::emptyFile):
  // where sizes are lengths, its size is asked first, and a file still empty
  // is made without being opened. On a tree of empty files that is a third
  // of the work; the first file with content costs one look more.
  bool emptyBefore = false;

  static inline const std::string kNoPath;
};

// Whose folder a copy is made in: the destination, where others may write
// too, or a folder this copy made, which only its owner can write into until
// the copy is done with it.
enum class TargetFolder { Shared, MadeByCopy };

// Where the copy goes: `name`, or its collision names, in the open folder
// `dir`. With `existing`, a name that matches one of them without regard to
// case counts as taken too.
struct TargetEntry {
  int dir = -1;
  std::string_view name;
  const ExistingNames* existing = nullptr;
  TargetFolder folder = TargetFolder::Shared;
};

// Copies the regular file `source` into `target`; anything but a regular
// file is UnsupportedType. On success `createdName` (when given) receives
// the name it got.
[[nodiscard]] EntryResult copyFileEntry(const SourceEntry& source, const TargetEntry& target, EntryContext& context,
                                        std::string* createdName = nullptr);

// Copies the symbolic link `source` into `target` as a link with the same
// target text. On success `createdName` (when given) receives its name.
[[nodiscard]] EntryResult copyLinkEntry(const SourceEntry& source, const TargetEntry& target, TargetDrive& drive,
                                        std::string* createdName = nullptr);

// The permission bits of a folder that makeFolder creates (less the umask),
// which it keeps until everything in it is done.
inline constexpr mode_t kMadeFolderMode = 0700;

// A folder that makeFolder created.
struct MadeFolder {
  std::string name;
  FolderId id;  // as it stood right after it was made
};

// Creates a folder for a copy in `target`, with owner-only access until its
// copy is done; `made` receives its name and identity.
[[nodiscard]] EntryResult makeFolder(const TargetEntry& target, TargetDrive& drive, MadeFolder& made);

// Gives the open file or folder `fd`, made with the permission bits
// `createdMode`, the bits `mode` and the modification time `mtime`; what the
// drive cannot hold is left out (and not tried again for the copy). 0 or an
// errno value.
[[nodiscard]] int finishModeAndTime(int fd, mode_t mode, mode_t createdMode, const timespec& mtime, TargetDrive& drive);

// The process's file creation mask, read without changing it.
[[nodiscard]] mode_t currentUmask();

}  // namespace devcollect::shell
