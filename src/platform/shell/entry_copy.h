#pragma once
// Copying one entry into an open destination folder: a regular file, a
// symbolic link, or a new folder. Every name is created exclusively; when it
// is taken, the next collision name is tried, so nothing is ever replaced.
//
// A file is written as an unnamed file in its final folder (O_TMPFILE) and
// linked in under its name once complete, so no half-written file ever
// stands under a real name, not even after a crash. Where the file system
// lacks unnamed files, it is written under a hidden temporary name and
// renamed without replacing. A failure, a cancel or an exception removes what
// it began.
//
// What a copy keeps, as `cp -r` does: the bytes, with the holes of a sparse
// file left as holes; the permission bits as `source & 0777 & ~umask`, never
// setuid, setgid or sticky; the modification time. The owner is whoever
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

namespace devcollect::shell {

// Called at points of a copy, from the thread doing it: a seam for tests.
struct CopyHooks {
  std::function<void(const std::string& sourcePath)> beforeEntry;
  std::function<void(const std::string& sourcePath, std::uint64_t bytesCopied)> afterChunk;
  // The scan of the totals is about to list this folder.
  std::function<void(const std::string& folderPath)> beforeScanFolder;
};

enum class Support { Unknown, Yes, No };

// What the destination's file system was found to offer; learnt by the first
// file that needs it and shared by all workers of one copy.
struct TargetCapabilities {
  std::atomic<Support> unnamedFiles{Support::Unknown};      // O_TMPFILE
  std::atomic<Support> linkByDescriptor{Support::Unknown};  // linkat(AT_EMPTY_PATH), which needs CAP_DAC_READ_SEARCH
  std::atomic<Support> clone{Support::Unknown};             // FICLONE
  std::atomic<Support> renameNoReplace{Support::Unknown};   // renameat2(RENAME_NOREPLACE)
};

struct EntryContext {
  TargetCapabilities& target;
  CopyProgress& progress;
  const std::atomic<bool>& cancel;
  const CopyHooks& hooks;
  mode_t umask;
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

  [[nodiscard]] static EntryResult done() { return {}; }
  [[nodiscard]] static EntryResult cancelled() {
    return {Status::Cancelled, ItemStep::OpenSource, {}, Side::Source, {}};
  }
  [[nodiscard]] static EntryResult failed(ItemStep step, int error, Side side, std::string triedName = {}) {
    return {Status::Failed, step, std::error_code(error, std::generic_category()), side, std::move(triedName)};
  }
  [[nodiscard]] bool isDone() const { return status == Status::Done; }
};

// Whether a source that is a symbolic link is followed (a source the caller
// names) or copied as the link it is (an entry inside a tree).
enum class SourceLink { Follow, Copy };

// The entry to copy: `name` in the open folder `dir`.
struct SourceEntry {
  int dir = -1;
  const char* name = "";
  SourceLink link = SourceLink::Copy;
};

// Where the copy goes: `name`, or its collision names, in the open folder
// `dir`. With `existing`, a name that matches one of them without regard to
// case counts as taken too.
struct TargetEntry {
  int dir = -1;
  std::string_view name;
  const ExistingNames* existing = nullptr;
};

// Copies the regular file `source` into `target`; anything but a regular
// file is UnsupportedType. `sourcePath` names the file for the hooks. On
// success `createdName` (when given) receives the name it got.
[[nodiscard]] EntryResult copyFileEntry(const SourceEntry& source, const TargetEntry& target, EntryContext& context,
                                        const std::string& sourcePath, std::string* createdName = nullptr);

// Copies the symbolic link `source` into `target` as a link with the same
// target text. On success `createdName` (when given) receives its name.
[[nodiscard]] EntryResult copyLinkEntry(const SourceEntry& source, const TargetEntry& target,
                                        std::string* createdName = nullptr);

// A folder that makeFolder created.
struct MadeFolder {
  std::string name;
  FolderId id;  // as it stood right after it was made
};

// Creates a folder for a copy in `target`, with owner-only access until its
// copy is done; `made` receives its name and identity.
[[nodiscard]] EntryResult makeFolder(const TargetEntry& target, MadeFolder& made);

// The process's file creation mask, read without changing it.
[[nodiscard]] mode_t currentUmask();

}  // namespace devcollect::shell
