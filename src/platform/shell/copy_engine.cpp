#include "shell/copy_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace devcollect::shell {
namespace {

// Files handed to another worker at a time; small enough to share a large
// folder out, large enough that handing out costs nothing.
constexpr std::size_t kBatchFiles = 1000;
constexpr unsigned kMaxWorkers = 8;

std::string childPath(const std::string& folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder of the copy: alive until everything under it is done, when it gets
// its source's mode and time.
struct FolderNode {
  std::string srcPath;
  std::string dstPath;
  std::shared_ptr<FolderNode> parent;
  bool followLink = false;      // a source given by the caller: a link to it is followed
  std::atomic<int> pending{1};  // the listing, its handed-out batches, its sub-folders
  bool haveMetadata = false;
  mode_t mode = 0;
  timespec mtime{};
};

// The open source and destination folders, shared by the listing worker and
// the workers it handed batches to.
struct FolderHandles {
  int src = -1;
  int dst = -1;
  std::shared_ptr<FolderNode> node;
  FolderHandles(int s, int d, std::shared_ptr<FolderNode> n) : src(s), dst(d), node(std::move(n)) {}
  ~FolderHandles() {
    ::close(src);
    ::close(dst);
  }
  FolderHandles(const FolderHandles&) = delete;
  FolderHandles& operator=(const FolderHandles&) = delete;
};

struct Entry {
  std::string name;
  unsigned char type = DT_UNKNOWN;
};

// A folder to list (handles empty) or a batch of entries of a listed folder.
struct Task {
  std::shared_ptr<FolderNode> folder;
  std::shared_ptr<FolderHandles> handles;
  std::vector<Entry> entries;
};

class WorkQueue {
 public:
  void push(Task task) {
    std::lock_guard lock(mutex_);
    if (task.handles) ++batches_;
    tasks_.push_back(std::move(task));
    ready_.notify_one();
  }

  // The next task, or nothing once the queue is closed and every task is done.
  std::optional<Task> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !tasks_.empty() || (closed_ && running_ == 0); });
    if (tasks_.empty()) return std::nullopt;
    // Newest first: the walk goes deep before wide, so few folders wait.
    Task task = std::move(tasks_.back());
    tasks_.pop_back();
    if (task.handles) --batches_;
    ++running_;
    return task;
  }

  void taskDone() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0 && closed_ && tasks_.empty()) ready_.notify_all();
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }

  [[nodiscard]] std::size_t waitingBatches() {
    std::lock_guard lock(mutex_);
    return batches_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Task> tasks_;
  std::size_t batches_ = 0;
  int running_ = 0;
  bool closed_ = false;
};

enum class Outcome { Done, Skipped, Cancelled };

// Calls `visit(entry, name)` for each entry of a getdents64 result but "."
// and "..".
template <typename Visit>
void forEachEntry(const char* buffer, ssize_t length, Visit visit) {
  for (ssize_t offset = 0; offset < length;) {
    const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
    offset += entry->d_reclen;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(*entry, name);
  }
}

// The kind of a listed entry (DT_DIR, DT_LNK, DT_REG, else DT_UNKNOWN);
// where the file system's listing does not tell, its status does.
unsigned char entryType(int dir, const dirent64& entry, struct stat* status = nullptr) {
  struct stat st {};
  if (entry.d_type != DT_UNKNOWN && status == nullptr) return entry.d_type;
  if (fstatat(dir, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (status != nullptr) *status = st;
  return S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
}

// Adds up what the sources hold, beside the copy, so the copy need not wait.
void scanTotals(const std::vector<std::string>& sources, CopyProgress& progress, const std::atomic<bool>& stop) {
  std::vector<std::pair<std::string, bool>> folders;  // path, follow a link to it
  for (const auto& source : sources) {
    struct stat st {};
    if (stat(source.c_str(), &st) != 0) {
      progress.itemsTotal.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      folders.emplace_back(source, true);
    } else {
      progress.bytesTotal.fetch_add(static_cast<std::uint64_t>(st.st_size), std::memory_order_relaxed);
    }
    progress.itemsTotal.fetch_add(1, std::memory_order_relaxed);
  }
  std::array<char, 65536> buffer{};
  while (!folders.empty() && !stop.load(std::memory_order_relaxed)) {
    auto [path, follow] = std::move(folders.back());
    folders.pop_back();
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) continue;
    std::uint64_t items = 0, bytes = 0;
    for (;;) {
      const ssize_t n = getdents64(fd, buffer.data(), buffer.size());
      if (n <= 0) break;
      forEachEntry(buffer.data(), n, [&](const dirent64& entry, std::string_view name) {
        ++items;
        // Sizes need the status; folders are known from the listing alone.
        struct stat st {};
        const bool needStatus = entry.d_type == DT_REG || entry.d_type == DT_UNKNOWN;
        const unsigned char type = entryType(fd, entry, needStatus ? &st : nullptr);
        if (type == DT_REG) bytes += static_cast<std::uint64_t>(st.st_size);
        if (type == DT_DIR) folders.emplace_back(childPath(path, name), false);
      });
    }
    ::close(fd);
    progress.itemsTotal.fetch_add(items, std::memory_order_relaxed);
    progress.bytesTotal.fetch_add(bytes, std::memory_order_relaxed);
  }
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

// The state of one copy.
class CopyEngine::Run {
 public:
  Run(const CopyOptions& options, CopyProgress& progress, std::atomic<bool>& cancel, CopyDelegate& delegate)
      : options_(options),
        progress_(progress),
        cancel_(cancel),
        delegate_(delegate),
        context_{target_, progress_, cancel_, options_.hooks, currentUmask()},
        workers_(workerCount(options_.threads)) {
    if (!options_.unnamedFiles) target_.unnamedFiles = TargetCapabilities::No;
  }

  CopyOutcome copy(const std::vector<std::string>& sources, const std::string& destination) {
    std::atomic<bool> stopScan{false};
    std::thread scanner([&] {
      // Only on idle cores: on few cores the totals may come late, the copy not.
      const sched_param idle{};
      pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
      scanTotals(sources, progress_, stopScan);
    });
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < workers_; ++i) workers.emplace_back([this] { work(); });

    copySources(sources, destination);

    queue_.close();
    for (auto& worker : workers) worker.join();
    stopScan = true;
    scanner.join();
    progress_.itemsTotal = std::max(progress_.itemsTotal.load(), progress_.itemsDone.load());
    progress_.bytesTotal = std::max(progress_.bytesTotal.load(), progress_.bytesDone.load());
    progress_.totalsFinal = true;
    return CopyOutcome{cancel_.load(), skipped_.load()};
  }

 private:
  std::string display(const std::string& linuxPath) const {
    return options_.displayPath ? options_.displayPath(linuxPath) : linuxPath;
  }

  Decision ask(const ItemError& error) {
    std::lock_guard lock(questionMutex_);
    if (cancel_.load()) return Decision::Cancel;
    const Decision decision = delegate_.itemFailed(error);
    if (decision == Decision::Cancel) cancel_ = true;
    return decision;
  }

  // Runs `attempt` until it succeeds or the user skips it or cancels.
  template <typename Attempt>
  Outcome withRetries(const std::string& srcPath, const std::string& dstPath, Attempt attempt) {
    for (;;) {
      if (cancel_.load(std::memory_order_relaxed)) return Outcome::Cancelled;
      const EntryResult result = attempt();
      if (result.status == EntryResult::Status::Done) return Outcome::Done;
      if (result.status == EntryResult::Status::Cancelled) return Outcome::Cancelled;
      const ItemError error{result.step, display(result.atTarget ? dstPath : srcPath), result.code};
      switch (ask(error)) {
        case Decision::TryAgain:
          continue;
        case Decision::Skip:
          skipped_.fetch_add(1);
          return Outcome::Skipped;
        case Decision::Cancel:
          return Outcome::Cancelled;
      }
    }
  }

  void noteCurrent(const std::string& srcPath) {
    if (progress_.wantsCurrent()) progress_.setCurrent(display(srcPath));
  }

  void copySources(const std::vector<std::string>& sources, const std::string& destination) {
    int destinationFd = -1;
    const Outcome opened = withRetries(destination, destination, [&] {
      destinationFd = open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      return destinationFd >= 0 ? EntryResult::done() : EntryResult::failed(ItemStep::CreateTarget, errno, true);
    });
    if (opened != Outcome::Done) {
      if (opened == Outcome::Skipped) skipped_.fetch_add(sources.size() - 1);
      return;
    }
    for (const auto& source : sources) {
      if (cancel_.load()) break;
      copySource(source, destination, destinationFd);
    }
    ::close(destinationFd);
  }

  void copySource(const std::string& source, const std::string& destination, int destinationFd) {
    const std::string name = baseName(source);
    std::shared_ptr<FolderNode> folder;
    const Outcome outcome = withRetries(source, childPath(destination, name), [&]() -> EntryResult {
      if (options_.hooks.beforeEntry) options_.hooks.beforeEntry(source);
      struct stat st {};
      if (stat(source.c_str(), &st) != 0) {
        const int error = errno;
        struct stat link {};
        if (error == ENOENT && lstat(source.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
          return copyLinkAt(source, destinationFd, name);  // a link that leads nowhere
        }
        return EntryResult::failed(ItemStep::OpenSource, error, false);
      }
      if (S_ISDIR(st.st_mode)) {
        std::string created;
        EntryResult made = makeFolder(destinationFd, name, created);
        if (made.status == EntryResult::Status::Done) {
          folder = std::make_shared<FolderNode>();
          folder->srcPath = source;
          folder->dstPath = childPath(destination, created);
          folder->followLink = true;
        }
        return made;
      }
      if (!S_ISREG(st.st_mode)) return EntryResult::failed(ItemStep::UnsupportedType, ENODEV, false);
      return copyFileEntry(AT_FDCWD, source.c_str(), destinationFd, name, context_, source, true);
    });
    if (folder) {
      queue_.push(Task{folder, nullptr, {}});
    } else if (outcome == Outcome::Done) {
      progress_.itemsDone.fetch_add(1, std::memory_order_relaxed);
    }
  }

  void work() {
    while (auto task = queue_.pop()) {
      if (task->handles) {
        copyEntries(*task->handles, task->entries);
        finishPart(task->handles->node);
      } else {
        listFolder(task->folder);
      }
      task.reset();  // closes the folders before the queue can end
      queue_.taskDone();
    }
  }

  void listFolder(const std::shared_ptr<FolderNode>& node) {
    int src = -1;
    const int noFollow = node->followLink ? 0 : O_NOFOLLOW;
    const Outcome opened = withRetries(node->srcPath, node->dstPath, [&] {
      src = open(node->srcPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
      return src >= 0 ? EntryResult::done() : EntryResult::failed(ItemStep::ListFolder, errno, false);
    });
    int dst = -1;
    const Outcome target = opened != Outcome::Done ? opened : withRetries(node->srcPath, node->dstPath, [&] {
      dst = open(node->dstPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      return dst >= 0 ? EntryResult::done() : EntryResult::failed(ItemStep::CreateTarget, errno, true);
    });
    if (target != Outcome::Done) {
      if (src >= 0) ::close(src);
      // Nothing of it was copied: leave no empty stand-in behind.
      rmdir(node->dstPath.c_str());
      node->haveMetadata = false;
      finishPart(node);
      return;
    }
    struct stat st {};
    if (fstat(src, &st) == 0) {
      node->haveMetadata = true;
      node->mode = st.st_mode & 07777;
      node->mtime = st.st_mtim;
    }
    auto handles = std::make_shared<FolderHandles>(src, dst, node);

    std::vector<Entry> batch;
    std::array<char, 65536> buffer{};
    while (!cancel_.load(std::memory_order_relaxed)) {
      ssize_t n = 0;
      const Outcome listed = withRetries(node->srcPath, node->dstPath, [&] {
        n = getdents64(src, buffer.data(), buffer.size());
        return n >= 0 ? EntryResult::done() : EntryResult::failed(ItemStep::ListFolder, errno, false);
      });
      if (listed != Outcome::Done || n == 0) break;
      forEachEntry(buffer.data(), n, [&](const dirent64& entry, std::string_view name) {
        const unsigned char type = entryType(src, entry);
        if (type == DT_DIR) {
          addFolder(node, dst, name);
          return;
        }
        batch.push_back(Entry{std::string(name), type});
        if (batch.size() >= kBatchFiles) {
          // Hand the batch out while others may be idle; copy it here when
          // enough wait already, so memory stays flat on huge folders.
          if (queue_.waitingBatches() < 2 * workers_) {
            node->pending.fetch_add(1);
            queue_.push(Task{nullptr, handles, std::move(batch)});
          } else {
            copyEntries(*handles, batch);
          }
          batch.clear();
        }
      });
    }
    copyEntries(*handles, batch);
    handles.reset();
    finishPart(node);
  }

  void addFolder(const std::shared_ptr<FolderNode>& node, int dst, std::string_view name) {
    const std::string srcPath = childPath(node->srcPath, name);
    if (options_.hooks.beforeEntry) options_.hooks.beforeEntry(srcPath);
    std::string created;
    const Outcome made =
        withRetries(srcPath, childPath(node->dstPath, name), [&] { return makeFolder(dst, name, created); });
    if (made != Outcome::Done) return;
    auto child = std::make_shared<FolderNode>();
    child->srcPath = srcPath;
    child->dstPath = childPath(node->dstPath, created);
    child->parent = node;
    node->pending.fetch_add(1);
    queue_.push(Task{std::move(child), nullptr, {}});
  }

  void copyEntries(const FolderHandles& handles, const std::vector<Entry>& entries) {
    const FolderNode& node = *handles.node;
    const bool wantPaths =
        static_cast<bool>(options_.hooks.beforeEntry) || static_cast<bool>(options_.hooks.afterChunk);
    for (const Entry& entry : entries) {
      if (cancel_.load(std::memory_order_relaxed)) return;
      const std::string srcPath = wantPaths || progress_.wantsCurrent() ? childPath(node.srcPath, entry.name) : "";
      if (options_.hooks.beforeEntry) options_.hooks.beforeEntry(srcPath);
      if (!srcPath.empty()) noteCurrent(srcPath);
      const Outcome outcome = withRetries(
          srcPath.empty() ? childPath(node.srcPath, entry.name) : srcPath, childPath(node.dstPath, entry.name),
          [&]() -> EntryResult {
            unsigned char type = entry.type;
            if (type != DT_REG && type != DT_LNK) {
              // A device, FIFO or socket; look again, as Try Again may follow a change.
              struct stat st {};
              if (fstatat(handles.src, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                return EntryResult::failed(ItemStep::OpenSource, errno, false);
              }
              if (S_ISLNK(st.st_mode))
                type = DT_LNK;
              else if (S_ISREG(st.st_mode))
                type = DT_REG;
              else
                return EntryResult::failed(ItemStep::UnsupportedType, ENODEV, false);
            }
            if (type == DT_LNK) return copyLinkEntry(handles.src, entry.name.c_str(), handles.dst);
            return copyFileEntry(handles.src, entry.name.c_str(), handles.dst, entry.name, context_, srcPath);
          });
      if (outcome == Outcome::Done) progress_.itemsDone.fetch_add(1, std::memory_order_relaxed);
    }
  }

  // One part of a folder is done; the last one gives the folder its source's
  // mode and time, which must wait until nothing more is written into it.
  void finishPart(std::shared_ptr<FolderNode> node) {
    while (node && node->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      if (node->haveMetadata) {
        const std::array<timespec, 2> times = {timespec{0, UTIME_OMIT}, node->mtime};
        auto apply = [&] {
          if (fchmodat(AT_FDCWD, node->dstPath.c_str(), node->mode, 0) != 0 ||
              utimensat(AT_FDCWD, node->dstPath.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) != 0) {
            return EntryResult::failed(ItemStep::FinishTarget, errno, true);
          }
          return EntryResult::done();
        };
        // Also after a cancel: what was copied keeps its source's mode and time.
        const Outcome finished = apply().status == EntryResult::Status::Done
                                     ? Outcome::Done
                                     : withRetries(node->srcPath, node->dstPath, apply);
        if (finished == Outcome::Done) progress_.itemsDone.fetch_add(1, std::memory_order_relaxed);
      }
      node = node->parent;
    }
  }

  const CopyOptions& options_;
  CopyProgress& progress_;
  std::atomic<bool>& cancel_;
  CopyDelegate& delegate_;
  TargetCapabilities target_;
  EntryContext context_;
  const unsigned workers_;
  WorkQueue queue_;
  std::mutex questionMutex_;
  std::atomic<std::uint64_t> skipped_{0};
};

CopyEngine::CopyEngine(CopyOptions options) : options_(std::move(options)) {}
CopyEngine::~CopyEngine() = default;

CopyOutcome CopyEngine::copy(const std::vector<std::string>& sources, const std::string& destination,
                             CopyDelegate& delegate) {
  Run run(options_, progress_, cancel_, delegate);
  return run.copy(sources, destination);
}

void CopyEngine::requestCancel() { cancel_ = true; }
bool CopyEngine::cancelRequested() const { return cancel_.load(); }
CopyProgress& CopyEngine::progress() { return progress_; }

}  // namespace devcollect::shell
