/*
 * Gives shell tests their temporary drives and their ways to run a copy. A test runs it through
 * SHFileOperationA with scripted answers or through a CopyOperation with engine options, and
 * either way gets a RunResult holding the result, the abort flag and the windows' log. The helpers
 * that fork do what the test process cannot do to itself: be killed in mid-copy, give up root, or
 * lose the ability to start threads. A child reports through a pipe, and the parent reads that
 * pipe before it collects the exit status. The tree helpers then judge what a copy left behind.
 */
#include "shell_fixture.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "shell/temporary_names.h"

namespace devcollect::testing {

ShellTest::ShellTest() {
  // The result folder lies on drive C, so this call makes C as well; D needs a call of its own.
  std::filesystem::create_directories(result());
  std::filesystem::create_directories(drive('d'));
  paths::setActiveDriveMap(paths::DriveMap(temp_ / "drives"));
}

// shellCopy leaves its factory set, and that factory refers to locals of the call, so it must not
// reach the next test.
ShellTest::~ShellTest() { shell::setShellWindowsFactory(nullptr); }

RunResult ShellTest::shellCopy(const std::string& from, const std::string& to, shell::AnswerScript answers, WORD flags,
                               UINT function) {
  TestWindows windows(std::move(answers));
  RunResult run;
  // The factory holds `windows` and `run` by reference and only lends the windows out, so their
  // log can still be read after the call.
  shell::setShellWindowsFactory([&](HWND) {
    ++run.windowsMade;
    return shell::borrowWindows(windows);
  });
  // The shell reads a list of names, each ended by a null, with one more null after the last. One
  // is added here and c_str() supplies the other, so an empty `from` becomes an empty list.
  const std::string fromList = from.empty() ? std::string(1, '\0') : from + '\0';
  const std::string toList = to + '\0';
  SHFILEOPSTRUCTA op{};
  op.wFunc = function;
  op.pFrom = fromList.c_str();
  op.pTo = toList.c_str();
  op.fFlags = flags;
  // Starts non-zero, so a call that never writes the field shows up as aborted.
  op.fAnyOperationsAborted = 7;
  run.result = SHFileOperationA(&op);
  run.aborted = op.fAnyOperationsAborted != 0;
  run.log = windows.log();
  return run;
}

// `windowsMade` stays 0 in this result, since the caller brings the windows and no factory counts
// them.
RunResult ShellTest::operationCopy(const std::vector<std::string>& from, const std::string& to, TestWindows& windows,
                                   shell::CopyOptions options) {
  shell::CopyOperation operation(from, to, windows, paths::DriveMap(temp_ / "drives"), std::move(options));
  windows.performWithProgress(operation);
  RunResult run;
  run.result = operation.result();
  run.aborted = operation.anyAborted();
  run.log = windows.log();
  return run;
}

bool killedHalfWayThrough(const std::string& file, std::uint64_t size,
                          const std::function<void(shell::CopyOptions options)>& copy, shell::CopyOptions options) {
  int signal[2];
  if (pipe(signal) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(signal[0]);
    std::atomic<bool> told{false};
    // A chunk that completes the file does not count: with a size of 100, the hook fires at 40 but
    // not at 100. The exchange lets one worker report and stop while others go on.
    options.hooks.afterChunk = [&](const std::string& path, std::uint64_t copied) {
      if (path.find(file) != std::string::npos && copied < size && !told.exchange(true)) {
        (void)!write(signal[1], "x", 1);
        pause();  // this worker waits here, half-way through its file, for the kill
      }
    };
    copy(std::move(options));
    _exit(0);
  }
  // Without this the read below would never see the end of the pipe when the child exits without
  // writing.
  close(signal[1]);
  char byte = 0;
  const bool halfWay = read(signal[0], &byte, 1) == 1;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(signal[0]);
  // The byte shows that the file was half done, the signal that the child did not end by itself.
  return halfWay && WIFSIGNALED(status);
}

namespace {

// Exit statuses of the child of problemsInChild beside 0 (problems written
// to the pipe).
constexpr int kCannotLimit = 3;
constexpr int kThreadStillStarts = 4;
constexpr uid_t kNobody = 65534;

// In the child: as root, gives `own` to the user nobody and becomes that user.
void becomeOrdinaryUser(const std::filesystem::path& own) {
  if (geteuid() != 0) return;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(own, ec)) {
    (void)lchown(entry.path().c_str(), kNobody, kNobody);
  }
  // The user id goes last, because a process that is no longer root may not change its groups.
  if (lchown(own.c_str(), kNobody, kNobody) != 0 || setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
      setuid(kNobody) != 0) {
    _exit(kCannotLimit);
  }
}

// In the child: no thread can be started from here on, or it exits.
void limitThreads() {
  const rlimit one{1, 1};
  if (setrlimit(RLIMIT_NPROC, &one) != 0) _exit(kCannotLimit);
  try {
    // Probes whether the limit holds; a thread that starts ends the child with a status the parent
    // turns into nullopt.
    std::thread([] {}).join();
    _exit(kThreadStillStarts);
  } catch (const std::system_error&) {
    // As wanted.
  }
}

// Runs `body` in a child process, as an ordinary user (see
// becomeOrdinaryUser) and, with `noThreads`, where no thread can be started.
std::optional<std::string> problemsInChild(const std::function<std::string()>& body, const std::filesystem::path& own,
                                           bool noThreads) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    // Must come before limitThreads, whose probe would otherwise still start a thread as root.
    becomeOrdinaryUser(own);
    if (noThreads) limitThreads();
    std::string problems;
    try {
      problems = body();
    } catch (const std::exception& e) {
      problems = std::string("raised: ") + e.what() + "\n";
    } catch (...) {
      problems = "raised something that is no std::exception\n";
    }
    // Never back into the test runner, which belongs to the parent.
    _exit(write(pipeFds[1], problems.data(), problems.size()) == static_cast<ssize_t>(problems.size()) ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string problems;
  char chunk[256];
  // Reads to the end before waiting: a child with more text than the pipe holds would block in
  // write, and a parent already in waitpid would wait for ever.
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) problems.append(chunk, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return "the child process could not be made or waited for";
  if (WIFSIGNALED(status)) return problems + "the child was ended by signal " + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) == kCannotLimit || WEXITSTATUS(status) == kThreadStillStarts) return std::nullopt;
  if (WEXITSTATUS(status) != 0) return problems + "the child exited with status " + std::to_string(WEXITSTATUS(status));
  return problems;
}

}  // namespace

std::optional<std::string> problemsWithoutThreads(const std::function<std::string()>& body,
                                                  const std::filesystem::path& own) {
  return problemsInChild(body, own, true);
}

std::optional<std::string> problemsAsOrdinaryUser(const std::function<std::string()>& body,
                                                  const std::filesystem::path& own) {
  return problemsInChild(body, own, false);
}

std::vector<std::string> temporaryNames(const Tree& tree) {
  std::vector<std::string> names;
  for (const auto& [path, entry] : tree) {
    // For a path without '/', npos + 1 wraps to 0 and the whole path is taken as the name.
    if (shell::isTemporaryName(path.substr(path.find_last_of('/') + 1))) names.push_back(path);
  }
  return names;
}

std::string partialCopyProblems(const Tree& source, const Tree& copy) {
  std::string problems;
  // Walks the copy alone, so source entries that are absent from the copy are no problem.
  for (const auto& [path, entry] : copy) {
    const auto it = source.find(path);
    if (it == source.end()) {
      problems += "not in the source: " + path + "\n";
      continue;
    }
    if (entry.kind != it->second.kind) problems += "kind differs: " + path + "\n";
    if (entry.kind == 'f' || entry.kind == 'l') {
      if (entry.content != it->second.content) problems += "content differs: " + path + "\n";
    }
    // Mode and time are compared for kind 'f' only; a link is held to its kind and content, other
    // entries to their kind.
    if (entry.kind == 'f') {
      if (entry.mode != it->second.mode) problems += "mode differs: " + path + "\n";
      if (entry.mtime.tv_sec != it->second.mtime.tv_sec || entry.mtime.tv_nsec != it->second.mtime.tv_nsec) {
        problems += "time differs: " + path + "\n";
      }
    }
  }
  return problems;
}

}  // namespace devcollect::testing
