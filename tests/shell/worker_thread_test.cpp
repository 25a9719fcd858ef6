// Work on a thread of its own: its error reaches the thread that joins it,
// after the work has ended, and never terminates the program.

#include "shell/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>

#include "shell_fixture.h"

namespace {

using devcollect::shell::WorkerThread;
using namespace std::chrono_literals;

TEST(WorkerThread, ErrorOfTheWorkIsRaisedOnTheJoiningThreadOnceTheWorkHasEnded) {
  std::atomic<bool> ended{false};
  std::thread::id thrownOn;
  // The first callable is the work, the second is told of its end, even when the work throws.
  WorkerThread worker(
      [&] {
        thrownOn = std::this_thread::get_id();
        throw std::runtime_error("disk gone");
      },
      [&] { ended = true; });
  try {
    worker.join();
    FAIL() << "join() raised nothing";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk gone");
    EXPECT_TRUE(ended) << "raised before the work's thread had ended";
    EXPECT_NE(thrownOn, std::this_thread::get_id());
  }
  // join() keeps the error, so each of the two calls raises it.
  EXPECT_THROW(worker.join(), std::runtime_error) << "a second join forgets the error";
}

TEST(WorkerThread, AnErrorOfAnyTypeIsCarried) {
  // An int is no std::exception, so a handler for that type alone would let it escape.
  WorkerThread worker([] { throw 42; });
  EXPECT_THROW(worker.join(), int);
}

TEST(WorkerThread, WorkThatReturnsRaisesNothing) {
  int done = 0;
  WorkerThread worker([&] { ++done; });
  EXPECT_TRUE(worker.waitFor(10s));
  EXPECT_NO_THROW(worker.join());
  // `done` is a plain int; reading it is sound because join() comes after the worker's write.
  EXPECT_EQ(done, 1);
}

TEST(WorkerThread, WaitForTellsWhetherTheWorkHasEnded) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The work cannot end before `release` is set, so the 20 ms wait times out however slow or fast
  // the machine is.
  WorkerThread worker([released] { released.wait(); });
  EXPECT_FALSE(worker.waitFor(20ms));
  release.set_value();
  EXPECT_TRUE(worker.waitFor(10s));
  EXPECT_TRUE(worker.waitFor(0ms)) << "an ended work stays ended";
  worker.join();
}

TEST(WorkerThread, TheFirstErrorWinsWhoeverCapturesIt) {
  std::promise<void> watcherFailed;
  std::shared_future<void> failed = watcherFailed.get_future().share();
  // The work throws only after the other error has been captured, which fixes the order of the
  // two.
  WorkerThread worker([failed] {
    failed.wait();
    throw std::runtime_error("the work's own, later");
  });
  try {
    throw std::logic_error("the watching window's, first");
  } catch (...) {
    // capture() takes the exception being handled, so it has to be called inside the catch block.
    EXPECT_TRUE(worker.capture());
  }
  watcherFailed.set_value();
  try {
    worker.join();
    FAIL() << "join() raised nothing";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "the watching window's, first");
  }
  try {
    throw std::runtime_error("too late");
  } catch (...) {
    // The first error still holds its place after join() has raised it.
    EXPECT_FALSE(worker.capture()) << "a later error replaced the first";
  }
}

TEST(WorkerThread, CaptureOutsideACatchKeepsNothing) {
  WorkerThread worker([] {});
  // With no exception being handled there is nothing to keep, and the join below must not raise an
  // empty one.
  EXPECT_FALSE(worker.capture());
  EXPECT_NO_THROW(worker.join());
}

TEST(WorkerThread, LeftWithoutJoinItWaitsForTheWorkAndRaisesNothing) {
  std::atomic<bool> ended{false};
  {
    // The inner scope runs the destructor while the work is most likely still asleep; `ended`
    // lives outside so that it can be checked afterwards.
    WorkerThread worker(
        [] {
          std::this_thread::sleep_for(50ms);
          throw std::runtime_error("nobody asks");
        },
        [&] { ended = true; });
  }
  EXPECT_TRUE(ended);
}

TEST(WorkerThread, WhereNoThreadCanBeStartedTheWorkRunsHereBeforeTheConstructorReturns) {
  devcollect::testing::TempDir own;
  // The body runs in a forked child, where a failed EXPECT would not reach this process, so each
  // finding goes back as text.
  const auto problems = devcollect::testing::problemsWithoutThreads(
      [] {
        std::string found;
        std::thread::id ranOn;
        // A plain bool is enough, as the work is expected on this very thread, which the
        // comparison of thread ids checks.
        bool ended = false;
        WorkerThread worker(
            [&] {
              ranOn = std::this_thread::get_id();
              throw std::runtime_error("disk gone");
            },
            [&] { ended = true; });
        if (!worker.ranHere()) found += "ranHere() is false\n";
        if (ranOn != std::this_thread::get_id()) found += "the work did not run on the calling thread\n";
        if (!ended) found += "the end was not told before the constructor returned\n";
        if (!worker.waitFor(0ms)) found += "waitFor() says the work still runs\n";
        try {
          worker.join();
          found += "join() raised nothing\n";
        } catch (const std::runtime_error& e) {
          if (std::string(e.what()) != "disk gone") found += std::string("join() raised ") + e.what() + "\n";
        }
        return found;
      },
      own.path());
  // No value means that the body never ran; an empty string means that it ran and found nothing.
  if (!problems) GTEST_SKIP() << "no process could be made in which no thread can be started";
  EXPECT_EQ(*problems, "");
}

}  // namespace
