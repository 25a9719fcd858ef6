#include "shell/worker_pool.h"

namespace devcollect::shell {

WorkerPool::WorkerPool(unsigned limit, std::function<void()> body) : limit_(limit), body_(std::move(body)) {}

WorkerPool::~WorkerPool() { join(); }

void WorkerPool::grow() noexcept {
  std::lock_guard lock(mutex_);
  if (started_ >= limit_) return;
  try {
    threads_.emplace_back(body_);
    ++started_;
  } catch (...) {
    limit_ = started_;
  }
}

unsigned WorkerPool::unstarted() {
  std::lock_guard lock(mutex_);
  return limit_ - started_;
}

unsigned WorkerPool::join() {
  for (;;) {
    std::thread next;
    {
      std::lock_guard lock(mutex_);
      if (threads_.empty()) return started_;
      next = std::move(threads_.back());
      threads_.pop_back();
    }
    next.join();
  }
}

}  // namespace devcollect::shell
