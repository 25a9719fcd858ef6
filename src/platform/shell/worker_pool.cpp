/*
 * Starts threads one by one under a mutex and joins them outside it, so a worker can call grow()
 * while join() waits.
 */
#include "shell/worker_pool.h"

namespace devcollect::shell {

WorkerPool::WorkerPool(unsigned limit, std::function<void()> body) : limit_(limit), body_(std::move(body)) {}

WorkerPool::~WorkerPool() { join(); }

void WorkerPool::grow() noexcept {
  std::lock_guard lock(mutex_);
  if (started_ >= limit_) return;
  try {
    auto worker = std::make_unique<WorkerThread>(body_, std::function<void()>{}, WithoutThread::Skip);
    if (worker->started()) {
      threads_.push_back(std::move(worker));
      ++started_;
      return;
    }
  } catch (...) {
    // No memory for another: as without a thread.
  }
  // Later calls then return at once: with a limit of 8 and 3 started, unstarted() gives 0.
  limit_ = started_;
}

unsigned WorkerPool::unstarted() {
  std::lock_guard lock(mutex_);
  return limit_ - started_;
}

unsigned WorkerPool::join() {
  for (;;) {
    std::unique_ptr<WorkerThread> next;
    {
      std::lock_guard lock(mutex_);
      if (threads_.empty()) return started_;
      next = std::move(threads_.back());
      threads_.pop_back();
    }
    // The lock is released by now; the next pass finds workers added meanwhile.
    next.reset();  // joins it
  }
}

}  // namespace devcollect::shell
