#pragma once
// One FO_COPY request as the shell performs it: resolve, ask, check, copy.
// SHFileOperationA makes one and hands it to the windows of its owner.

#include <string>
#include <vector>

#include "paths/windows_path.h"
#include "shell/copy_engine.h"
#include "shell/shell_windows.h"

namespace devcollect::shell {

class CopyOperation : public RunningOperation {
 public:
  // `sources` and `destination` are Windows paths (CP949).
  CopyOperation(std::vector<std::string> sources, std::string destination, ShellWindows& windows,
                paths::DriveMap drives, CopyOptions options = {});

  void execute() override;
  CopyProgress& progress() override { return engine_.progress(); }
  void cancel() override;
  // The sources (joined by ", ") and the destination as the request names
  // them, in UTF-8, with one backslash between names ("C:\\Result\" reads
  // "C:\Result").
  [[nodiscard]] std::string sourceName() const override;
  [[nodiscard]] std::string destinationName() const override;

  // Valid once execute() has returned: a kFileOp... value of shell_api.h.
  [[nodiscard]] int result() const { return result_; }
  [[nodiscard]] bool anyAborted() const { return anyAborted_; }

 private:
  // Resolves the paths, asks and checks, then copies; the kFileOp... result.
  int resolveAndCopy();

  std::vector<std::string> sources_;
  std::string destination_;
  ShellWindows& windows_;
  paths::DriveMap drives_;
  CopyEngine engine_;  // holds the one cancel flag
  int result_ = 0;
  bool anyAborted_ = false;
};

// The number of workers that SHFileOperationA's copies use (0, the default:
// as many as there are cores, at most 16). For benchmarks.
void setCopyWorkers(unsigned workers);

}  // namespace devcollect::shell
