#pragma once
// The copy engine: copies files and folders into a destination folder with a
// pool of worker threads. It knows nothing of windows; it reports progress
// through counters and asks its delegate what to do about an entry that
// cannot be copied.
//
// One copy, in order:
//   1. Open the destination folder, found once by the path layer; from here
//      on nothing is looked up by a full path (tree_copy.h says how).
//   2. Start the scan (its own thread, on idle cores), which adds up the
//      totals while the copy already runs; they are final when it ends.
//   3. Take the sources in order on the calling thread: a folder gets its new
//      folder in the destination (renamed on collision, where a name that
//      differs only in case is taken too) and goes to the workers; a file is
//      copied at once.
//   4. Workers take a folder, list it, create its sub-folders (which go back
//      to the pool), and copy its files and links. A large folder is handed
//      out in batches, so several workers share it. The calling thread is
//      one of them once the sources are out; the others start as work comes
//      that would wait for a free one.
//   5. When everything under a folder is done, the folder gets its source's
//      permission bits (& 0777 & ~umask) and modification time.
//
// Errors, the one policy of this layer:
//   - An entry that cannot be copied is an ItemError for the delegate, one
//     question at a time, and no worker starts another entry while it is
//     up: Try Again repeats the entry, Skip leaves it out, Cancel stops every
//     thread. Nothing is thrown for it.
//   - An exception on any thread of the copy (a worker, the scan, or the
//     calling thread: bad_alloc, or whatever a hook or the delegate throws)
//     is caught on that thread. The first one is kept (FirstError), the
//     cancel flag stops the others, every thread is joined, and copy() raises
//     it again on its caller's thread. What was begun is cleaned up as for a
//     cancel: no half-written file stays under a real name.
//   - Above this layer, the shell's windows carry such an exception to the
//     thread that called SHFileOperationA (shell_windows.h).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "paths/windows_path.h"
#include "shell/copy_errors.h"
#include "shell/copy_progress.h"
#include "shell/entry_copy.h"

namespace devcollect::shell {

// Decides about entries that cannot be copied. Called from the engine's
// threads, never two calls at once.
class CopyDelegate {
 public:
  virtual ~CopyDelegate() = default;
  [[nodiscard]] virtual ItemAnswer itemFailed(const ItemError& error) = 0;
};

struct CopyOptions {
  unsigned threads = 0;  // workers; 0: as many as there are cores, at most 16
  CopyHooks hooks;
  // How the user knows a Linux path (the drive letter form); identity when unset.
  std::function<std::string(const std::string& linuxPath)> displayPath;
};

struct CopyOutcome {
  bool cancelled = false;
  std::uint64_t skipped = 0;  // entries left out after the user chose Skip
};

class CopyEngine {
 public:
  explicit CopyEngine(CopyOptions options = {});
  ~CopyEngine();
  CopyEngine(const CopyEngine&) = delete;
  CopyEngine& operator=(const CopyEngine&) = delete;

  // Copies each of `sources` (entries the path layer found, each named in
  // its open folder; a symbolic link is followed, one that leads nowhere is
  // copied as a link) into the open folder `destination` (O_PATH will do),
  // whose Linux path `destinationPath` names it in messages. Returns when
  // everything has been copied, skipped or cancelled; raises the first
  // exception of any of its threads after all have ended (see above). One
  // copy per engine at a time.
  [[nodiscard]] CopyOutcome copy(const std::vector<paths::NamedEntry>& sources, int destination,
                                 const std::string& destinationPath, CopyDelegate& delegate);

  // Asks the running copy to stop; safe from any thread at any time. The copy
  // looks at it before every entry and every 16 MiB. A copy started after it
  // stops at once.
  void requestCancel();
  [[nodiscard]] bool cancelRequested() const;

  [[nodiscard]] CopyProgress& progress();

 private:
  CopyOptions options_;
  CopyProgress progress_;
  std::atomic<bool> cancel_{false};
};

// The number of workers for `requested` (0: the cores this process may run
// on, at most 16).
[[nodiscard]] unsigned workerCount(unsigned requested);

}  // namespace devcollect::shell
