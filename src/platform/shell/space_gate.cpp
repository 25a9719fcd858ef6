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

SpaceGate::SharedWrite::SharedWrite(SpaceGate& gate) : gate_(gate) {
  std::unique_lock lock(gate_.mutex_);
  gate_.changed_.wait(lock, [&] { return !gate_.exclusive_ && gate_.exclusiveWaiting_ == 0; });
  othersAtStart_ = gate_.shared_ > 0;
  ++gate_.shared_;
  startNumber_ = ++gate_.sharedStarted_;
}

SpaceGate::SharedWrite::~SharedWrite() {
  {
    std::lock_guard lock(gate_.mutex_);
    --gate_.shared_;
  }
  gate_.changed_.notify_all();
}

bool SpaceGate::SharedWrite::overlapped() const {
  std::lock_guard lock(gate_.mutex_);
  return othersAtStart_ || gate_.sharedStarted_ != startNumber_;
}

SpaceGate::ExclusiveWrite::ExclusiveWrite(SpaceGate& gate) : gate_(gate) {
  std::unique_lock lock(gate_.mutex_);
  ++gate_.exclusiveWaiting_;
  gate_.changed_.wait(lock, [&] { return gate_.shared_ == 0 && !gate_.exclusive_; });
  --gate_.exclusiveWaiting_;
  gate_.exclusive_ = true;
}

SpaceGate::ExclusiveWrite::~ExclusiveWrite() {
  {
    std::lock_guard lock(gate_.mutex_);
    gate_.exclusive_ = false;
  }
  gate_.changed_.notify_all();
}

EntryResult copyFileEntrySharingSpace(SpaceGate& gate, const SourceEntry& source, const TargetEntry& target,
                                      EntryContext& context, const std::string& sourcePath, std::string* createdName) {
  {
    const SpaceGate::SharedWrite write(gate);
    EntryResult result = copyFileEntry(source, target, context, sourcePath, createdName);
    if (!outOfSpace(result) || !write.overlapped()) return result;
  }
  // The failed copy has freed its space. The others finish the files they are
  // writing, start no new ones, and this copy gets what is left.
  const SpaceGate::ExclusiveWrite alone(gate);
  if (context.cancel.load(std::memory_order_relaxed)) return EntryResult::cancelled();
  return copyFileEntry(source, target, context, sourcePath, createdName);
}

}  // namespace devcollect::shell
