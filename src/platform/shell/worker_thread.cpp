#include "shell/worker_thread.h"

#include <system_error>

namespace devcollect::shell {

WorkerThread::WorkerThread(std::function<void()> work, std::function<void()> ended, WithoutThread without)
    : work_(std::move(work)), onEnded_(std::move(ended)) {
  // Started last, once every member it uses exists.
  try {
    thread_ = std::thread([this] { finish(); });
  } catch (const std::system_error&) {
    if (without == WithoutThread::Skip) {
      started_ = false;
      return;
    }
    // No thread to be had: the work waits for none, it is done here.
    ranHere_ = true;
    finish();
  }
}

void WorkerThread::finish() {
  try {
    work_();
  } catch (...) {
    capture();
  }
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  endedSignal_.notify_all();
  if (onEnded_) onEnded_();
}

WorkerThread::~WorkerThread() {
  if (thread_.joinable()) thread_.join();
}

bool WorkerThread::waitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return endedSignal_.wait_for(lock, timeout, [this] { return ended_; });
}

bool WorkerThread::capture() noexcept { return error_.capture(); }

void WorkerThread::join() {
  if (thread_.joinable()) thread_.join();
  error_.rethrowIfAny();
}

}  // namespace devcollect::shell
