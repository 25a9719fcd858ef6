#include "shell/copy_engine.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/first_error.h"
#include "shell/totals_scan.h"
#include "shell/tree_copy.h"
#include "shell/worker_thread.h"

namespace devcollect::shell {
namespace {

// Beyond this the file system's own locks, not the cores, set the pace.
constexpr unsigned kMaxWorkers = 16;

// Every folder on the way down holds two descriptors until everything under
// it is done, so a deep tree needs twice its depth: allow what the system
// allows rather than the customary soft limit of 1,024.
void allowAllDescriptors() {
  static std::once_flag once;
  std::call_once(once, [] {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_NOFILE, &limit);
    }
  });
}

}  // namespace

unsigned workerCount(unsigned requested) {
  if (requested != 0) return requested;
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  if (cores <= 0) cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::min(kMaxWorkers, static_cast<unsigned>(cores));
}

CopyEngine::CopyEngine(CopyOptions options) : options_(std::move(options)) {}
CopyEngine::~CopyEngine() = default;

CopyOutcome CopyEngine::copy(const std::vector<paths::NamedEntry>& sources, int destination,
                             const std::string& destinationPath, CopyDelegate& delegate) {
  allowAllDescriptors();
  FirstError errors;
  TreeCopy tree(options_, progress_, cancel_, delegate, errors, workerCount(options_.threads));
  bool opened = false;
  try {
    opened = tree.openDestination(destination, destinationPath, sources.size());
  } catch (...) {
    tree.fail();
  }
  if (opened) {
    TotalsScan totals(sources, progress_);
    std::atomic<bool> copyEnded{false};
    std::optional<WorkerThread> scanner;
    // The folders are scanned once the copy finds something in one, so that
    // a copy of empty folders starts no thread for it. Only on idle cores:
    // on few cores the totals may come late, the copy not. Where no thread
    // can be started, they come at the end.
    if (totals.hasFolders()) {
      tree.onFirstEntry([&] {
        scanner.emplace(
            [&] {
              try {
                const sched_param idle{};
                pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
                totals.run(ScanBounds{tree.destination(), tree.createdFolders()}, copyEnded, options_.hooks);
              } catch (...) {
                tree.fail();
              }
            },
            std::function<void()>{}, WithoutThread::Skip);
      });
    }
    try {
      tree.copySources(sources);
    } catch (...) {
      tree.fail();
    }
    tree.finishSources();
    tree.work();
    tree.joinWorkers();
    copyEnded = true;
  }
  progress_.itemsTotal = std::max(progress_.itemsTotal.load(), progress_.itemsDone.load());
  progress_.bytesTotal = std::max(progress_.bytesTotal.load(), progress_.bytesDone.load());
  progress_.totalsFinal = true;
  errors.rethrowIfAny();
  return CopyOutcome{cancel_.load(), tree.skipped()};
}

void CopyEngine::requestCancel() { cancel_ = true; }
bool CopyEngine::cancelRequested() const { return cancel_.load(); }
CopyProgress& CopyEngine::progress() { return progress_; }

}  // namespace devcollect::shell
