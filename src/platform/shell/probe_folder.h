#pragma once
// A hidden folder of the copy's own in the destination
// (".devcollect-<16 hex digits>.tmp"), where the copy tries what the drive
// takes before it writes a file's bytes: made at the first probe, emptied by
// each probe at once, removed at the end of the copy.

#include <mutex>
#include <string>

#include "paths/file_descriptor.h"

namespace devcollect::shell {

class ProbeFolder {
 public:
  ProbeFolder() = default;
  ~ProbeFolder();
  ProbeFolder(const ProbeFolder&) = delete;
  ProbeFolder& operator=(const ProbeFolder&) = delete;

  // The folder will be made in the open folder `destination` (which may be
  // closed before this ends).
  void learn(int destination);

  // Runs `probe(folder)` with the probe folder open, made now if need be, one
  // probe at a time; returns what it returns, or `otherwise` when the folder
  // cannot be made (a full or read-only drive: the copy itself will tell).
  template <typename Probe, typename Result>
  Result run(Probe probe, Result otherwise) {
    const std::lock_guard lock(mutex_);
    if (!open()) return otherwise;
    return probe(folder_.get());
  }

 private:
  [[nodiscard]] bool open();

  std::mutex mutex_;
  int destination_ = -1;
  Fd folder_;
  std::string name_;
  bool failed_ = false;
};

}  // namespace devcollect::shell
