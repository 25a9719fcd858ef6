/*
 * Stands in for a person at the shell's windows: each question or item error takes the next
 * scripted word, turns it into a decision and leaves a log line. Both kinds of window draw on one
 * queue, so a script must follow the order in which they ask. The operation runs on a worker
 * thread while the caller samples its progress; one mutex guards the queue position and the log.
 */
#include "support/scripted_windows.h"

#include <chrono>

#include "shell/worker_thread.h"

namespace devcollect::shell {

// Words must match exactly: "yes, no" fails on the space before "no", and "yes,,no" on the empty
// word. "yes," passes, as nothing is left to read after the comma.
std::optional<AnswerScript> AnswerScript::parse(std::string_view answers) {
  AnswerScript script;
  while (!answers.empty()) {
    const std::size_t comma = answers.find(',');
    const std::string word(answers.substr(0, comma));
    if (word != "yes" && word != "no" && word != "retry" && word != "skip" && word != "skip-rest" && word != "cancel") {
      return std::nullopt;
    }
    script.answers.push_back(word);
    answers = comma == std::string_view::npos ? std::string_view{} : answers.substr(comma + 1);
  }
  return script;
}

ScriptedWindows::ScriptedWindows(AnswerScript script) : script_(std::move(script)) {}

void ScriptedWindows::performWithProgress(RunningOperation& operation) {
  WorkerThread worker([&] { operation.execute(); });
  // The end wakes the sampler at once instead of it sleeping out its period.
  while (!worker.waitFor(std::chrono::milliseconds(100))) {
    (void)operation.progress().bytesDone.load();
    (void)operation.progress().current();
    ++samples_;
  }
  worker.join();
}

// Call with mutex_ held: the callers lock it already, and it is not recursive.
std::optional<std::string> ScriptedWindows::nextAnswer() {
  if (next_ >= script_.answers.size()) return std::nullopt;
  return script_.answers[next_++];
}

bool ScriptedWindows::confirmCreateFolder(const std::string& folder) {
  std::lock_guard lock(mutex_);
  const std::string answer = nextAnswer().value_or("yes");
  log_.push_back("question: create folder " + folder + "? " + answer);
  return answer != "no";
}

ItemAnswer ScriptedWindows::itemFailed(const ItemError& error) {
  std::lock_guard lock(mutex_);
  const std::string answer = nextAnswer().value_or("skip");
  log_.push_back("item error: " + error.path + ": " + describeStep(error.step) + " " + describeCause(error) + " -> " +
                 answer);
  // The question's words work here too: "yes" retries and "no" cancels.
  if (answer == "retry" || answer == "yes") return Decision::TryAgain;
  if (answer == "cancel" || answer == "no") return Decision::Cancel;
  return {Decision::Skip, answer == "skip-rest"};
}

void ScriptedWindows::showError(const std::string& message) {
  std::lock_guard lock(mutex_);
  log_.push_back("error: " + message);
}

namespace {

// Can be owned and destroyed per operation while the real windows live on; those must outlive it.
class BorrowedWindows : public ShellWindows {
 public:
  explicit BorrowedWindows(ShellWindows& windows) : windows_(windows) {}
  void performWithProgress(RunningOperation& operation) override { windows_.performWithProgress(operation); }
  bool confirmCreateFolder(const std::string& folder) override { return windows_.confirmCreateFolder(folder); }
  ItemAnswer itemFailed(const ItemError& error) override { return windows_.itemFailed(error); }
  void showError(const std::string& message) override { windows_.showError(message); }

 private:
  ShellWindows& windows_;
};

}  // namespace

std::unique_ptr<ShellWindows> borrowWindows(ShellWindows& windows) {
  return std::make_unique<BorrowedWindows>(windows);
}

std::vector<std::string> ScriptedWindows::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

}  // namespace devcollect::shell
