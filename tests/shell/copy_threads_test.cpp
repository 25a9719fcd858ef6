// The threads of one copy as its caller sees them: the scan's totals are
// final before the copy ends, and an exception on any of them reaches the
// caller's thread once all have ended, leaving no half-written file.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "shell/file_io.h"
#include "shell_fixture.h"
#include "support/row_name.h"

namespace {

namespace fs = std::filesystem;
namespace shell = devcollect::shell;
using devcollect::testing::build;
using devcollect::testing::snapshot;
using devcollect::testing::TestWindows;
using devcollect::testing::Tree;

using Clock = std::chrono::steady_clock;

std::size_t threadCount() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// Waits up to 10 s for `done`; false when it never came.
template <typename Done>
bool waitFor(Done done) {
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class CopyThreads : public devcollect::testing::ShellTest {
 protected:
  // Runs the copy of `sources` into C:\Result as the program's windows do.
  void copy(std::vector<std::string> sources, TestWindows& windows, shell::CopyOptions options) {
    operation_ = std::make_unique<shell::CopyOperation>(
        std::move(sources), "C:\\Result", windows, devcollect::paths::DriveMap(temp_ / "drives"), std::move(options));
    windows.performWithProgress(*operation_);
  }
  std::unique_ptr<shell::CopyOperation> operation_;
};

TEST_F(CopyThreads, TotalsAreFinalWhileTheCopyStillRuns) {
  build(drive('d'), {{"Tree/a.txt", std::string(10, 'a')},
                     {"Tree/b.txt", std::string(20, 'b')},
                     {"Tree/sub/c.txt", std::string(30, 'c')},
                     {"Tree/sub/deeper/d.txt", std::string(40, 'd')},
                     {"Tree/link@", "a.txt"}});
  std::atomic<bool> waited{false};
  bool finalDuringCopy = false;
  std::uint64_t items = 0, bytes = 0;
  shell::CopyOptions options;
  options.threads = 1;
  options.hooks.beforeEntry = [&](const std::string& path) {
    // The scan starts once the copy has found an entry in a folder: the source itself is not yet that.
    if (path.ends_with("/Tree") || waited.exchange(true)) return;
    // The copy stands still here; the scan beside it must end all the same.
    const shell::CopyProgress& progress = operation_->progress();
    finalDuringCopy = waitFor([&] { return progress.totalsFinal.load(); });
    items = progress.itemsTotal;
    bytes = progress.bytesTotal;
  };
  TestWindows windows;
  copy({"D:\\Tree"}, windows, options);
  EXPECT_EQ(operation_->result(), kFileOpSuccess);
  EXPECT_TRUE(finalDuringCopy) << "the totals became final only when the copy ended";
  // The source, its 4 entries, the 2 of sub and the 1 of deeper.
  EXPECT_EQ(items, 8u);
  EXPECT_EQ(bytes, 100u);
  // What was done adds up to what was counted.
  EXPECT_EQ(operation_->progress().itemsDone.load(), items);
  EXPECT_EQ(operation_->progress().bytesDone.load(), bytes);
}

// An exception that no layer of ours throws by itself: it must come through as it is.
struct InjectedFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The files whose bytes the seam fails for: those whose path holds this.
std::string faultyFile;  // set while no copy runs

std::string pathOf(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

void throwIfFaulty(int fd) {
  if (!faultyFile.empty() && pathOf(fd).find(faultyFile) != std::string::npos) {
    throw InjectedFault("injected while copying " + pathOf(fd));
  }
}

ssize_t throwingCopyFileRange(int in, int out, std::size_t length) {
  throwIfFaulty(in);
  return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
}

ssize_t throwingRead(int fd, void* buffer, std::size_t length) {
  throwIfFaulty(fd);
  return ::read(fd, buffer, length);
}

// The file seam throwing for `faultyFile`, for the time of one test.
class ThrowingIo {
 public:
  explicit ThrowingIo(std::string file) : saved_(shell::fileIo()) {
    faultyFile = std::move(file);
    shell::fileIo().cloneFile = [](int, int) {
      errno = EOPNOTSUPP;  // the bytes go through the calls below
      return -1;
    };
    shell::fileIo().copyFileRange = throwingCopyFileRange;
    shell::fileIo().read = throwingRead;
  }
  ~ThrowingIo() {
    shell::fileIo() = saved_;
    faultyFile.clear();
  }
  ThrowingIo(const ThrowingIo&) = delete;
  ThrowingIo& operator=(const ThrowingIo&) = delete;

 private:
  shell::FileIo saved_;
};

// While a question is up, the copy waits for the answer: no worker starts
// another entry behind it (those already started run to their end), and
// after the answer the rest is copied. The question is about the second
// source, a FIFO, on the calling thread; it comes once a worker has begun
// the first's listing, and every entry of the first waits at its start for
// it to be up. So the question always comes in the middle of a listing,
// whatever order the file system lists the tree in and however the threads
// are scheduled.
TEST_F(CopyThreads, NoEntryStartsWhileAQuestionIsUp) {
  constexpr unsigned kWorkers = 8;
  constexpr int kFolders = 20;
  constexpr int kFilesPerFolder = 100;
  std::vector<devcollect::testing::Make> tree;
  for (int folder = 0; folder < kFolders; ++folder) {
    for (int file = 0; file < kFilesPerFolder; ++file) {
      tree.push_back({"Tree/d" + std::to_string(folder) + "/f" + std::to_string(file), "x"});
    }
  }
  build(drive('d'), tree);
  ASSERT_EQ(mkfifo((drive('d') / "pipe").c_str(), 0644), 0);

  std::atomic<int> started{0};
  std::atomic<bool> questionUp{false};
  std::atomic<bool> questionLate{false};
  shell::CopyOptions options;
  options.threads = kWorkers;
  options.hooks.beforeEntry = [&](const std::string& path) {
    if (path.ends_with("/pipe")) {
      if (!waitFor([&] { return started.load() > 0; })) questionLate = true;
      return;
    }
    if (path.find("/Tree/") == std::string::npos) return;  // the first source itself
    ++started;
    if (!waitFor([&] { return questionUp.load(); })) questionLate = true;
  };
  TestWindows windows;
  int atTheQuestion = 0;
  int atTheAnswer = 0;
  windows.onItemError = [&](const shell::ItemError&) {
    atTheQuestion = started.load();
    questionUp = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a person reads the question
    atTheAnswer = started.load();
    return shell::Decision::Skip;
  };
  copy({"D:\\Tree", "D:\\pipe"}, windows, options);

  EXPECT_FALSE(questionLate) << "the question about the FIFO did not come while the tree was listed";
  EXPECT_LE(atTheQuestion, static_cast<int>(kWorkers)) << "entries went past their start before the question";
  // A worker that looked for a question just before it went up starts the
  // entry it was about to: at most one per worker.
  EXPECT_LE(atTheAnswer - atTheQuestion, static_cast<int>(kWorkers)) << "entries were started behind the question";
  EXPECT_EQ(operation_->result(), kFileOpItemsSkipped);
  const Tree after = snapshot(result());
  for (int folder = 0; folder < kFolders; ++folder) {
    for (int file = 0; file < kFilesPerFolder; ++file) {
      EXPECT_EQ(after.count("Tree/d" + std::to_string(folder) + "/f" + std::to_string(file)), 1u);
    }
  }
  EXPECT_EQ(after.count("pipe"), 0u);
}

struct FaultRow {
  const char* name;
  const char* source;
  const char* faultyFile;  // the file seam throws for it; "" for none
  enum class Also { Nothing, ScanThrows, WindowThrows } also = Also::Nothing;
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

const FaultRow kFaultRows[] = {
    {"file given at the top level", "D:\\big.bin", "big.bin"},
    {"file in a nested folder", "D:\\Tree", "deep.bin"},
    {"the scan of the totals", "D:\\Tree", "", FaultRow::Also::ScanThrows},
    {"the item error window", "D:\\Tree", "", FaultRow::Also::WindowThrows},
};

class ThreadFaults : public CopyThreads, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(ThreadFaults, ReachTheCallerAfterEveryThreadHasEnded) {
  const FaultRow& row = GetParam();
  std::vector<devcollect::testing::Make> tree = {{"big.bin", std::string(1u << 20, 'b')}};
  for (const char* folder : {"Tree/", "Tree/a/", "Tree/a/b/", "Tree/a/b/c/", "Tree/x/"}) {
    for (int i = 0; i < 20; ++i)
      tree.push_back({std::string(folder) + "f" + std::to_string(i), std::string(5000, 'f')});
  }
  tree.push_back({"Tree/a/b/c/deep.bin", std::string(1u << 20, 'd')});
  build(drive('d'), tree);
  ASSERT_EQ(mkfifo((drive('d') / "Tree" / "x" / "pipe").c_str(), 0644), 0);

  shell::CopyOptions options;
  std::atomic<bool> scanThrew{false};
  if (row.also == FaultRow::Also::ScanThrows) {
    options.hooks.beforeScanFolder = [&](const std::string& folder) {
      scanThrew = true;
      throw InjectedFault("injected into the scan at " + folder);
    };
    // The copy waits for it inside the source (where the scan has begun), so
    // that it surely comes while the copy runs.
    options.hooks.beforeEntry = [&](const std::string& path) {
      if (!path.ends_with("/Tree")) {
        EXPECT_TRUE(waitFor([&] { return scanThrew.load(); }));
      }
    };
  }
  TestWindows windows;
  if (row.also == FaultRow::Also::WindowThrows) {
    windows.onItemError = [](const shell::ItemError&) -> shell::Decision { throw InjectedFault("the window failed"); };
  }
  const ThrowingIo io(row.faultyFile);
  const std::size_t threadsBefore = threadCount();

  EXPECT_THROW(copy({row.source}, windows, options), InjectedFault);

  EXPECT_EQ(threadCount(), threadsBefore) << "a thread of the copy is still running";
  EXPECT_NE(operation_->result(), kFileOpSuccess);
  const Tree after = snapshot(result());
  EXPECT_EQ(devcollect::testing::temporaryNames(after), std::vector<std::string>{});
  EXPECT_EQ(devcollect::testing::partialCopyProblems(snapshot(drive('d')), after), "");
  if (*row.faultyFile != '\0') {
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [&](const auto& entry) { return entry.first.find(row.faultyFile) != std::string::npos; }),
              0)
        << "the file the fault came in stands under its name";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ThreadFaults, ::testing::ValuesIn(kFaultRows), devcollect::testing::RowName());

}  // namespace
