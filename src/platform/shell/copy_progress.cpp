/*
 * Keeps the path of the entry being copied behind a mutex, with a lock-free check that tells when
 * 50 ms have passed since the last one was set.
 */
#include "shell/copy_progress.h"

namespace devcollect::shell {
namespace {

constexpr std::int64_t kCurrentIntervalNs = 50'000'000;

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool CopyProgress::wantsCurrent() const {
  return nowNs() - lastUpdateNs_.load(std::memory_order_relaxed) >= kCurrentIntervalNs;
}

void CopyProgress::setCurrent(const std::string& displayPath) {
  // Stamped before taking the lock, so that other threads can see early that the interval has
  // restarted.
  lastUpdateNs_.store(nowNs(), std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  current_ = displayPath;
}

std::string CopyProgress::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

}  // namespace devcollect::shell
