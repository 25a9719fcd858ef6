#include "shell/space_gate.h"

#include <cerrno>
#include <system_error>

namespace devcollect::shell {
namespace {

bool outOfSpace(const EntryResult& result) {
  return result.status == EntryResult::Status::Failed &&
         (result.code == std::errc::no_space_on_device ||
          result.code == std::error_condition(EDQUOT, std::generic_category()));
}

}  // namespace

// The atomics are sequentially consistent: a shared write counts itself and
// then looks for exclusive ones, an exclusive write counts itself and then
// looks at the shared ones, so at least one of the two sees the other.
SpaceGate::SharedWrite::SharedWrite(SpaceGate& gate) : gate_(gate) {
  for (;;) {
    if (gate_.exclusive_.load() == 0) {
      othersAtStart_ = gate_.shared_.fetch_add(1) > 0;
      if (gate_.exclusive_.load() == 0) break;
      // An exclusive write came in between: let it go first.
      if (gate_.shared_.fetch_sub(1) == 1) {
        const std::lock_guard lock(gate_.mutex_);
        gate_.changed_.notify_all();
      }
    }
    std::unique_lock lock(gate_.mutex_);
    gate_.changed_.wait(lock, [&] { return gate_.exclusive_.load() == 0; });
  }
  startNumber_ = gate_.sharedStarted_.fetch_add(1) + 1;
}

SpaceGate::SharedWrite::~SharedWrite() {
  if (gate_.shared_.fetch_sub(1) == 1 && gate_.exclusive_.load() != 0) {
    const std::lock_guard lock(gate_.mutex_);
    gate_.changed_.notify_all();
  }
}

bool SpaceGate::SharedWrite::overlapped() const {
  return othersAtStart_ || gate_.sharedStarted_.load() != startNumber_;
}

SpaceGate::ExclusiveWrite::ExclusiveWrite(SpaceGate& gate) : gate_(gate) {
  std::unique_lock lock(gate_.mutex_);
  gate_.exclusive_.fetch_add(1);
  gate_.changed_.wait(lock, [&] { return gate_.shared_.load() == 0 && !gate_.exclusiveRunning_; });
  gate_.exclusiveRunning_ = true;
}

SpaceGate::ExclusiveWrite::~ExclusiveWrite() {
  {
    const std::lock_guard lock(gate_.mutex_);
    gate_.exclusiveRunning_ = false;
    gate_.exclusive_.fetch_sub(1);
  }
  gate_.changed_.notify_all();
}

EntryResult copyFileEntrySharingSpace(SpaceGate& gate, const SourceEntry& source, const TargetEntry& target,
                                      EntryContext& context, std::string* createdName) {
  {
    const SpaceGate::SharedWrite write(gate);
    EntryResult result = copyFileEntry(source, target, context, createdName);
    if (!outOfSpace(result) || !write.overlapped()) return result;
  }
  // The failed copy has freed its space. The others finish the files they are
  // writing, start no new ones, and this copy gets what is left.
  const SpaceGate::ExclusiveWrite alone(gate);
  if (context.cancel.load(std::memory_order_relaxed)) return EntryResult::cancelled();
  return copyFileEntry(source, target, context, createdName);
}

}  // namespace devcollect::shell
