// A slow drive for the end-to-end rows that need a copy still running when a
// person answers its progress window: preloaded into the real program
// (LD_PRELOAD), it lets copy_file_range move at most 1 MiB per call and all
// calls of the process together at most DEVCOLLECT_SLOW_DRIVE_MB_PER_S
// megabytes a second (default 100), as a USB stick or a busy network share
// does. A copy on this machine's own disk ends before a person has read the
// window.

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using CopyFileRange = ssize_t (*)(int, off64_t*, int, off64_t*, std::size_t, unsigned int);

constexpr std::size_t kMostPerCall = std::size_t{1} << 20;
constexpr double kDefaultMegabytesPerSecond = 100.0;

double bytesPerSecond() {
  const char* value = std::getenv("DEVCOLLECT_SLOW_DRIVE_MB_PER_S");
  const double megabytes = value != nullptr ? std::atof(value) : 0.0;
  return (megabytes > 0.0 ? megabytes : kDefaultMegabytesPerSecond) * 1024.0 * 1024.0;
}

// The moment at which a call of `bytes` may go, one after the other at the
// drive's rate.
Clock::time_point turnFor(std::size_t bytes) {
  static std::mutex mutex;
  static Clock::time_point next;
  static const double rate = bytesPerSecond();
  const std::lock_guard<std::mutex> lock(mutex);
  const Clock::time_point now = Clock::now();
  next = std::max(next, now);
  const Clock::time_point turn = next;
  next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(static_cast<double>(bytes) / rate));
  return turn;
}

}  // namespace

extern "C" ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, std::size_t length,
                                   unsigned int flags) {
  static const auto real = reinterpret_cast<CopyFileRange>(dlsym(RTLD_NEXT, "copy_file_range"));
  length = std::min(length, kMostPerCall);
  std::this_thread::sleep_until(turnFor(length));
  return real(in, inOffset, out, outOffset, length, flags);
}
