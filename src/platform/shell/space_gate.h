#pragma once
// Parallel file copies of one operation share the destination's free space,
// so on an almost-full disk they can fail together where one at a time would
// fit. A copy that ran out of space while another ran beside it is tried once
// more alone before its error counts; one that was alone all along is not.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "shell/entry_copy.h"

namespace devcollect::shell {

class SpaceGate {
 public:
  // One of the writes that may run side by side. Waits while an exclusive
  // write runs or waits.
  class SharedWrite {
   public:
    explicit SharedWrite(SpaceGate& gate);
    ~SharedWrite();
    SharedWrite(const SharedWrite&) = delete;
    SharedWrite& operator=(const SharedWrite&) = delete;

    // True when another shared write was running as this one started, or
    // started since; false when this one has been alone so far.
    [[nodiscard]] bool overlapped() const;

   private:
    SpaceGate& gate_;
    bool othersAtStart_ = false;
    std::uint64_t startNumber_ = 0;
  };

  // A write that runs alone: waits until no shared write runs and no other
  // exclusive one, and holds new shared writes back until it ends.
  class ExclusiveWrite {
   public:
    explicit ExclusiveWrite(SpaceGate& gate);
    ~ExclusiveWrite();
    ExclusiveWrite(const ExclusiveWrite&) = delete;
    ExclusiveWrite& operator=(const ExclusiveWrite&) = delete;

   private:
    SpaceGate& gate_;
  };

 private:
  // Not std::shared_mutex: glibc's rwlock prefers readers, so the lone write
  // could wait for ever behind a stream of shared ones. While no exclusive
  // write is waiting or running (a disk that is not full), a shared write
  // takes no lock at all: each file copy passes the gate twice.
  std::atomic<unsigned> shared_{0};              // shared writes running
  std::atomic<std::uint64_t> sharedStarted_{0};  // shared writes started so far
  std::atomic<unsigned> exclusive_{0};           // exclusive writes waiting or running
  std::mutex mutex_;                             // for the waits
  std::condition_variable changed_;
  bool exclusiveRunning_ = false;  // under mutex_
};

// Copies like copyFileEntry, as a shared write of `gate`. When that copy
// fails for lack of space (ENOSPC or EDQUOT) and another shared write
// overlapped it, the copy is made once more as an exclusive write, and that
// result is returned (cancelled when the copy was cancelled meanwhile);
// otherwise the first result is. The gate is never held once this returns,
// so the question about a failure is asked with the others copying on. The
// hooks of `context` run inside the gate: they must not wait for another copy.
[[nodiscard]] EntryResult copyFileEntrySharingSpace(SpaceGate& gate, const SourceEntry& source,
                                                    const TargetEntry& target, EntryContext& context,
                                                    std::string* createdName = nullptr);

}  // namespace devcollect::shell
