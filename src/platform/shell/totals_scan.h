#pragma once
// The scan that adds up what the sources hold, beside the copy, so that the
// copy need not wait for it: the progress window's totals and time left.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "paths/file_descriptor.h"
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

class TotalsScan {
 public:
  // Counts `sources` (each named in its open folder; a link given as a
  // source is followed) into `progress` at once, one status each. Without a
  // folder among them the totals are final here; the folders are left for
  // run(), so that a copy whose folders turn out empty needs no scan.
  TotalsScan(const std::vector<paths::NamedEntry>& sources, CopyProgress& progress);

  // True while folders are left to list.
  [[nodiscard]] bool hasFolders() const { return !folders_.empty(); }

  // Adds the entries and bytes under the source folders (links inside are
  // not followed) to the progress, one folder at a time, walking by
  // directory descriptors. Folders that cannot be read are left out. Sets
  // `totalsFinal` when it has seen everything; returns early, totals not
  // final, once `stop` is set. Calls `hooks.beforeScanFolder` before each
  // folder; what that throws passes through.
  void run(const ScanBounds& bounds, const std::atomic<bool>& stop, const CopyHooks& hooks);

 private:
  // A folder still to list: `name` in the open folder `parent`; a source
  // named by the caller is followed when it is a link.
  struct PendingFolder {
    std::shared_ptr<const Fd> parent;
    std::string name;
    std::string path;  // only when there is a hook: a path per folder would weigh on a deep tree
    bool follow = false;
  };

  CopyProgress& progress_;
  std::vector<PendingFolder> folders_;
};

}  // namespace devcollect::shell
