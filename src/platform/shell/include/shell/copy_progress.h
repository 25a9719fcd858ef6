#pragma once
// What a copy has done so far. Workers add to the counters without locks; a
// window reads them on its own timer. The totals grow while a scan of the
// sources runs beside the copy, and are final once `totalsFinal` is set.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace devcollect::shell {

class CopyProgress {
 public:
  std::atomic<std::uint64_t> bytesDone{0};
  std::atomic<std::uint64_t> itemsDone{0};
  std::atomic<std::uint64_t> bytesTotal{0};
  std::atomic<std::uint64_t> itemsTotal{0};
  std::atomic<bool> totalsFinal{false};

  // The entry being copied, as the user knows its path (UTF-8). Updated at
  // most every 50 ms, so that workers do not queue on the lock.
  void setCurrent(const std::string& displayPath);
  [[nodiscard]] bool wantsCurrent() const;
  [[nodiscard]] std::string current() const;

 private:
  mutable std::mutex mutex_;
  std::string current_;
  std::atomic<std::int64_t> lastUpdateNs_{0};
};

}  // namespace devcollect::shell
