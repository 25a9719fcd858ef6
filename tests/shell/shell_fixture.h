#pragma once
// A temporary drive C with an empty result folder and a drive D for sources,
// and SHFileOperationA runs answered by a script.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "paths/windows_path.h"
#include "shell/file_operation.h"
#include "shell/shell_api.h"
#include "support/scripted_windows.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace devcollect::testing {

// Scripted windows whose item errors a test can answer itself.
class TestWindows : public shell::ScriptedWindows {
 public:
  using ScriptedWindows::ScriptedWindows;
  std::function<shell::ItemAnswer(const shell::ItemError&)> onItemError;
  std::vector<shell::ItemError> errors;

  shell::ItemAnswer itemFailed(const shell::ItemError& error) override {
    errors.push_back(error);  // the engine asks one question at a time
    const shell::ItemAnswer scripted = ScriptedWindows::itemFailed(error);
    return onItemError ? onItemError(error) : scripted;
  }
};

struct RunResult {
  int result = -1;
  bool aborted = false;
  std::vector<std::string> log;
  unsigned windowsMade = 0;
};

class ShellTest : public ::testing::Test {
 protected:
  ShellTest();
  ~ShellTest() override;

  [[nodiscard]] std::filesystem::path drive(char letter) const { return temp_ / "drives" / std::string(1, letter); }
  [[nodiscard]] std::filesystem::path result() const { return drive('c') / "Result"; }

  // SHFileOperationA as the program calls it, with one source and one destination (CP949).
  RunResult shellCopy(const std::string& from, const std::string& to = "C:\\\\Result\\",
                      shell::AnswerScript answers = {}, WORD flags = FOF_ALLOWUNDO | FOF_RENAMEONCOLLISION,
                      UINT function = FO_COPY);

  // The same operation with engine options, through windows the test keeps.
  RunResult operationCopy(const std::vector<std::string>& from, const std::string& to, TestWindows& windows,
                          shell::CopyOptions options);

  TempDir temp_;
};

// Runs `copy` in a child process with a hook in `options` that holds the
// worker half-way through the first file whose path holds `file` (of `size`
// bytes), and kills the child with SIGKILL there. False when the copy never
// got half-way.
[[nodiscard]] bool killedHalfWayThrough(const std::string& file, std::uint64_t size,
                                        const std::function<void(shell::CopyOptions options)>& copy,
                                        shell::CopyOptions options = {});

// Runs `body` in a child process in which no thread can be started: the
// user's process limit (RLIMIT_NPROC) is 1, below what the user runs. Root
// is not held to that limit, so as root the child first gives `own` (a
// temporary folder) to the user nobody and becomes that user. Gives what
// `body` returns (problems found, "" for none), or a problem when the child
// ends otherwise (an escaped exception aborts it). Empty (nothing run) where
// no such child can be made, or a thread still starts in it: skip then.
[[nodiscard]] std::optional<std::string> problemsWithoutThreads(const std::function<std::string()>& body,
                                                                const std::filesystem::path& own);

// Runs `body` as problemsWithoutThreads does, as an ordinary user (as root:
// nobody, owning `own`), with threads as usual.
[[nodiscard]] std::optional<std::string> problemsAsOrdinaryUser(const std::function<std::string()>& body,
                                                                const std::filesystem::path& own);

// Names in the tree that a copy's temporary files would have.
[[nodiscard]] std::vector<std::string> temporaryNames(const Tree& tree);

// Every file and link of `copy` stands in `source` with the same content, mode and time.
[[nodiscard]] std::string partialCopyProblems(const Tree& source, const Tree& copy);

}  // namespace devcollect::testing
