#pragma once
// A hidden folder of the copy's own in the destination
// (".devcollect-<16 hex digits>.tmp", owner-only), where the copy tries what
// the drive takes before it writes a file's bytes, and, on FAT and exFAT,
// where a file is written under a hidden name before it is renamed into its
// folder (target_drive.h says why). Made when first needed, removed at the
// end of the copy once empty.

#include <atomic>
#include <mutex>
#include <string>

#include "paths/file_descriptor.h"

namespace devcollect::shell {

class WorkFolder {
 public:
  WorkFolder() = default;
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // The folder will be made in the open folder `destination` (which may be
  // closed before this ends).
  void learn(int destination);

  // Runs `probe(folder)` with the folder open, made now if need be, one probe
  // at a time; returns what it returns, or `otherwise` when the folder cannot
  // be made (a full or read-only drive: the copy itself will tell).
  template <typename Probe, typename Result>
  Result run(Probe probe, Result otherwise) {
    const std::lock_guard lock(mutex_);
    if (!open()) return otherwise;
    return probe(folder_.get());
  }

  // The folder, open, made now if need be; -1 when it cannot be made.
  [[nodiscard]] int folder() {
    if (ready_.load(std::memory_order_acquire)) return folder_.get();
    const std::lock_guard lock(mutex_);
    return open() ? folder_.get() : -1;
  }

 private:
  [[nodiscard]] bool open();

  std::mutex mutex_;
  int destination_ = -1;
  Fd folder_;
  std::string name_;
  bool failed_ = false;
  std::atomic<bool> ready_{false};  // folder_ is open for good
};

}  // namespace devcollect::shell
