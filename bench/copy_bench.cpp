// copy-bench: copies the folder SRC into the existing folder DST (as
// `cp -r SRC DST/` does) through SHFileOperationA and its copy engine, with
// scripted windows that sample the progress every 100 ms as the progress
// window does. Prints the time taken, the peak memory and, with
// --cancel-after-ms N, the time from a cancel request to the return.
//
//   copy-bench [--threads N] [--cancel-after-ms N] SRC DST

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "shell/file_operation.h"
#include "shell/shell_api.h"
#include "support/scripted_windows.h"
#include "text/ansi_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Scripted windows that, like a user pressing Cancel, cancel after a delay.
class CancellingWindows : public devcollect::shell::ScriptedWindows {
 public:
  explicit CancellingWindows(std::optional<int> cancelAfterMs) : cancelAfterMs_(cancelAfterMs) {}
  void performWithProgress(devcollect::shell::RunningOperation& operation) override {
    std::thread canceller;
    if (cancelAfterMs_) {
      canceller = std::thread([this, &operation] {
        std::this_thread::sleep_for(std::chrono::milliseconds(*cancelAfterMs_));
        requested = Clock::now();
        operation.cancel();
      });
    }
    ScriptedWindows::performWithProgress(operation);
    if (canceller.joinable()) canceller.join();
  }
  std::optional<Clock::time_point> requested;

 private:
  std::optional<int> cancelAfterMs_;
};

int usage() {
  std::cerr << "usage: copy-bench [--threads N] [--cancel-after-ms N] SRC DST\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<int> cancelAfterMs;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--cancel-after-ms" && i + 1 < argc) {
      cancelAfterMs = std::atoi(argv[++i]);
    } else if (arg == "--threads" && i + 1 < argc) {
      devcollect::shell::setCopyWorkers(static_cast<unsigned>(std::atoi(argv[++i])));
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 2) return usage();

  CancellingWindows windows(cancelAfterMs);
  devcollect::shell::setShellWindowsFactory([&](HWND) { return devcollect::shell::borrowWindows(windows); });
  const std::string from = devcollect::text::utf8ToCp949(operands[0]) + '\0';
  const std::string to = devcollect::text::utf8ToCp949(operands[1]) + '\0';
  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_RENAMEONCOLLISION;

  const auto start = Clock::now();
  const int result = SHFileOperationA(&op);
  const auto end = Clock::now();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("result 0x%X seconds %.6f peak_rss_kib %ld progress_samples %u", static_cast<unsigned>(result),
              std::chrono::duration<double>(end - start).count(), usage.ru_maxrss, windows.progressSamples());
  if (windows.requested) {
    std::printf(" cancel_latency_ms %.1f", std::chrono::duration<double, std::milli>(end - *windows.requested).count());
  }
  std::printf("\n");
  for (const auto& line : windows.log()) std::cerr << line << '\n';
  return result == 0 || (cancelAfterMs && result == kFileOpCancelled) ? 0 : 1;
}
