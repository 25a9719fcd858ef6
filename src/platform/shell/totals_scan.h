#pragma once
// The scan that adds up what the sources hold, beside the copy, so that the
// copy need not wait for it: the progress window's totals and time left.

#include <atomic>
#include <string>
#include <vector>

#include "paths/windows_path.h"
#include "shell/copy_progress.h"
#include "shell/entry_copy.h"
#include "shell/folder_id.h"

namespace devcollect::shell {

// What the scan must not count: the destination and the folders the copy
// makes, which a mount inside a source could show it.
struct ScanBounds {
  FolderId destination;
  const FolderSet& created;
};

// Adds the entries and bytes under `sources` (each named in its open folder;
// a link given as a source is followed, links inside are not) to `progress`, one folder at
// a time, walking by directory descriptors. Folders that cannot be read are
// left out. Sets `progress.totalsFinal` when it has seen everything; returns
// early, totals not final, once `stop` is set. Calls `hooks.beforeScanFolder`
// before each folder; what that throws passes through.
void scanTotals(const std::vector<paths::NamedEntry>& sources, const ScanBounds& bounds, CopyProgress& progress,
                const std::atomic<bool>& stop, const CopyHooks& hooks);

}  // namespace devcollect::shell
