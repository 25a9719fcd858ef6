/*
 * One mutex guards the tasks and counters; after close(), pop() still waits while a task runs,
 * since that task may push more.
 */
#include "shell/work_queue.h"

namespace devcollect::shell {

bool WorkQueue::push(Task task) {
  std::lock_guard lock(mutex_);
  if (task.isBatch()) ++batches_;
  tasks_.push_back(std::move(task));
  ready_.notify_one();
  // A woken worker counts in idle_ until it regains the lock; one idle and two tasks give true.
  return idle_ < tasks_.size();
}

std::optional<Task> WorkQueue::pop() {
  std::unique_lock lock(mutex_);
  ++idle_;
  ready_.wait(lock, [&] { return !tasks_.empty() || (closed_ && running_ == 0); });
  --idle_;
  if (tasks_.empty()) return std::nullopt;
  // Newest first: the walk goes deep before wide, so few folders wait.
  Task task = std::move(tasks_.back());
  tasks_.pop_back();
  if (task.isBatch()) --batches_;
  ++running_;
  return task;
}

void WorkQueue::taskDone() {
  std::lock_guard lock(mutex_);
  if (--running_ == 0 && closed_ && tasks_.empty()) ready_.notify_all();
}

void WorkQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  ready_.notify_all();
}

std::size_t WorkQueue::waitingBatches() {
  std::lock_guard lock(mutex_);
  return batches_;
}

std::size_t WorkQueue::idleWorkers() {
  std::lock_guard lock(mutex_);
  // Queued tasks claim idle workers first: three idle and one task give two; the test prevents
  // unsigned wraparound.
  return idle_ > tasks_.size() ? idle_ - tasks_.size() : 0;
}

}  // namespace devcollect::shell
