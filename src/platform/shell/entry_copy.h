#pragma once
// Copying one entry into an open destination folder: a regular file, a
// symbolic link, or a new folder. Every name is created exclusively; when it
// is taken, the next collision name is tried, so nothing is ever replaced.
//
// A file is written as an unnamed file in its final folder (O_TMPFILE) and
// linked in under its name once complete, so no half-written file ever
// stands under a real name, not even after a crash. Where the file system
// lacks unnamed files, it is written under a hidden temporary name and
// renamed without replacing. A failure or a cancel removes what it began.

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "shell/copy_errors.h"
#include "shell/copy_progress.h"

namespace devcollect::shell {

// Called at points of a copy, from the thread doing it: a seam for tests.
struct CopyHooks {
  std::function<void(const std::string& sourcePath)> beforeEntry;
  std::function<void(const std::string& sourcePath, std::uint64_t bytesCopied)> afterChunk;
};

// What the destination's file system was found to offer; learnt by the first
// file that needs it and shared by all workers of one copy.
struct TargetCapabilities {
  enum : int { Unknown = 0, Yes = 1, No = 2 };
  std::atomic<int> unnamedFiles{Unknown};      // O_TMPFILE
  std::atomic<int> linkByDescriptor{Unknown};  // linkat(AT_EMPTY_PATH), which needs CAP_DAC_READ_SEARCH
  std::atomic<int> clone{Unknown};             // FICLONE
  std::atomic<int> renameNoReplace{Unknown};   // renameat2(RENAME_NOREPLACE)
};

struct EntryContext {
  TargetCapabilities& target;
  CopyProgress& progress;
  const std::atomic<bool>& cancel;
  const CopyHooks& hooks;
  mode_t umask;
};

struct EntryResult {
  enum class Status { Done, Failed, Cancelled };
  Status status = Status::Done;
  ItemStep step = ItemStep::OpenSource;
  std::error_code code;
  bool atTarget = false;  // the failure concerns the destination, not the source

  [[nodiscard]] static EntryResult done() { return {}; }
  [[nodiscard]] static EntryResult cancelled() { return {Status::Cancelled, ItemStep::OpenSource, {}, false}; }
  [[nodiscard]] static EntryResult failed(ItemStep step, int error, bool atTarget) {
    return {Status::Failed, step, std::error_code(error, std::generic_category()), atTarget};
  }
};

// Copies the regular file `srcName` of the folder `srcDir` (AT_FDCWD: a
// path) into `dstDir` under `dstName` or its collision names. A symbolic link
// is followed only with `followLink`; anything but a regular file is
// UnsupportedType. `sourcePath` names the file for the hooks.
[[nodiscard]] EntryResult copyFileEntry(int srcDir, const char* srcName, int dstDir, std::string_view dstName,
                                        EntryContext& context, const std::string& sourcePath, bool followLink = false);

// Copies the symbolic link `name` of `srcDir` into `dstDir` as a link.
[[nodiscard]] EntryResult copyLinkEntry(int srcDir, const char* name, int dstDir);

// Copies the symbolic link at `linkPath` into `dstDir` as a link named `name`.
[[nodiscard]] EntryResult copyLinkAt(const std::string& linkPath, int dstDir, std::string_view name);

// Creates a folder for a copy of the folder `name` in `dstDir` (owner-only
// access until its copy is done); `createdName` receives the name it got.
[[nodiscard]] EntryResult makeFolder(int dstDir, std::string_view name, std::string& createdName);

// The process's file creation mask, read without changing it.
[[nodiscard]] mode_t currentUmask();

}  // namespace devcollect::shell
