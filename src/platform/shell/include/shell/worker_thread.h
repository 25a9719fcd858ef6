#pragma once
// Work on a thread of its own whose error is raised again on the thread that
// waits for it: every thread of the shell layer starts this way. The shell's
// windows run each file operation so (the operation on a worker, the windows
// on the calling thread), and the copy its scan and its workers. Who catches
// what in the program as a whole is written once, in forms/application.h.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "shell/first_error.h"

namespace devcollect::shell {

// What becomes of the work where the system can start no thread (a limit on
// the user's processes, a full process table).
enum class WithoutThread {
  RunHere,  // the work runs on the calling thread, in the constructor
  Skip,     // the work does not run: started() is false
};

class WorkerThread {
 public:
  // Starts `work` on a new thread. Whatever `work` raises is caught there and
  // kept (see capture()). Then `ended`, when given, is called on that thread:
  // the work has returned or raised and its thread is about to end. `ended`
  // must not raise.
  // Where the system can start no thread, as `without` says: with RunHere
  // the work and then `ended` run on the calling thread before the
  // constructor returns, with the same catching and keeping, and ranHere()
  // is then true; with Skip neither runs.
  explicit WorkerThread(std::function<void()> work, std::function<void()> ended = {},
                        WithoutThread without = WithoutThread::RunHere);

  // Waits for the work to end and joins its thread; raises nothing, so a
  // caller that leaves early (by an error of its own) never terminates.
  ~WorkerThread();

  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // True when the work ran on the thread that made this object, because no
  // thread could be started: it has ended by now.
  [[nodiscard]] bool ranHere() const { return ranHere_; }
  // False when no thread could be started and the work was skipped.
  [[nodiscard]] bool started() const { return started_; }

  // Waits at most `timeout` for the work to end: true once it has (at once
  // when it had already), false while it still runs.
  [[nodiscard]] bool waitFor(std::chrono::milliseconds timeout);

  // Keeps the exception being handled (call it in a catch block, on any
  // thread) as the error of this work, unless an error is kept already: the
  // first error wins, later ones are dropped. True when this one was kept.
  // For the windows that watch the work and fail themselves.
  bool capture() noexcept;

  // Waits for the work to end, joins its thread, and then raises on the
  // calling thread the error kept by capture(), if any. Once joined, further
  // calls only raise the kept error again.
  void join();

 private:
  void finish();

  std::mutex mutex_;
  std::condition_variable endedSignal_;
  bool ended_ = false;
  FirstError error_;
  std::function<void()> work_;
  std::function<void()> onEnded_;
  std::thread thread_;
  bool ranHere_ = false;
  bool started_ = true;
};

}  // namespace devcollect::shell
