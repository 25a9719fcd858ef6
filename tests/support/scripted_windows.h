#pragma once
// Shell windows that answer from a script instead of a person: a test double
// for tests, the benchmark and fileop-probe. They keep a log line for every
// window they would have shown.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_windows.h"

namespace devcollect::shell {

// The answers, taken in order by the windows that ask: "yes"/"no" for the
// question, "retry"/"skip"/"cancel" for item errors, and "skip-rest" for Skip
// with "the same for the rest" ticked. When they run out, the question is
// answered yes and every item error skip.
struct AnswerScript {
  std::vector<std::string> answers;

  // Parses "yes,skip,cancel"; empty on an unknown word.
  [[nodiscard]] static std::optional<AnswerScript> parse(std::string_view answers);
};

class ScriptedWindows : public ShellWindows {
 public:
  explicit ScriptedWindows(AnswerScript script = {});

  // Executes the operation on a thread of its own (where none can be
  // started, on the calling one) and, like a progress window, samples its
  // progress every 100 ms until it ends; raises the operation's error again
  // once that thread has ended.
  void performWithProgress(RunningOperation& operation) override;
  [[nodiscard]] bool confirmCreateFolder(const std::string& folder) override;
  [[nodiscard]] ItemAnswer itemFailed(const ItemError& error) override;
  void showError(const std::string& message) override;

  // One line per window shown: "question: ...", "item error: ...", "error: ...".
  [[nodiscard]] std::vector<std::string> log() const;
  [[nodiscard]] unsigned progressSamples() const { return samples_; }

 private:
  std::optional<std::string> nextAnswer();

  mutable std::mutex mutex_;
  AnswerScript script_;
  std::size_t next_ = 0;
  std::vector<std::string> log_;
  unsigned samples_ = 0;
};

// Windows for one operation that pass everything on to `windows`, which the
// caller keeps (so its log outlives the operation).
[[nodiscard]] std::unique_ptr<ShellWindows> borrowWindows(ShellWindows& windows);

}  // namespace devcollect::shell
