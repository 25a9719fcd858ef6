#pragma once
// The copy's worker threads, started as work comes, up to a limit: a small
// copy does not wait for threads it never needs (starting and ending a
// thread costs more than copying a small file).

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/worker_thread.h"

namespace devcollect::shell {

class WorkerPool {
 public:
  // Each worker runs `body` once, which must catch what it raises; none is
  // started yet.
  WorkerPool(unsigned limit, std::function<void()> body);
  // Joins every worker started.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts one more worker unless `limit` have been started; safe from any
  // thread. A thread that the system cannot start lowers the limit to those
  // started, which then do all the work.
  void grow() noexcept;

  // How many more workers grow() may start.
  [[nodiscard]] unsigned unstarted();

  // Waits until every worker started, also those started meanwhile, has
  // ended. Returns how many were started in all.
  unsigned join();

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<WorkerThread>> threads_;
  unsigned limit_;
  unsigned started_ = 0;
  std::function<void()> body_;
};

}  // namespace devcollect::shell
