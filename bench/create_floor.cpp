// create-floor: makes in DST the folders and files of the tree SRC, every
// file empty, with no more than any copy must do: list each source folder
// once, make each folder (mkdirat) and each file (openat O_CREAT, close),
// on N threads that share the folders out. Nothing is read, no time or mode
// is set, nothing is checked: on a tree of empty files (set D) this is the
// floor under which no copy can go on the same cores.
//
// With --unnamed each file's bytes are copied as our copy promises to on a
// Linux disk, and no more: into an unnamed file (O_TMPFILE) made with the
// source's mode, by copy_file_range, its modification time set, then linked
// under its name, so that no file stands under its name before it is whole.
// On a tree of small files (set B) this is the floor of that way of copying.
//
//   create-floor [--threads N] [--unnamed] SRC DST     (DST/<name of SRC> must not exist)

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// An open folder, closed when the last folder under it is made.
using SharedFd = std::shared_ptr<const int>;
SharedFd share(int fd) {
  return SharedFd(new int(fd), [](const int* held) {
    close(*held);
    delete held;
  });
}

// A source folder to list, and the parent of its copy.
struct Folder {
  SharedFd src;
  SharedFd dstParent;
  std::string name;
};

class Floor {
 public:
  explicit Floor(bool unnamed) : unnamed_(unnamed) {}

  void push(Folder folder) {
    std::lock_guard lock(mutex_);
    ++pending_;
    folders_.push_back(std::move(folder));
    ready_.notify_one();
  }

  void work() {
    for (;;) {
      Folder folder;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !folders_.empty() || pending_ == 0; });
        if (folders_.empty()) return;
        folder = std::move(folders_.back());
        folders_.pop_back();
      }
      copy(folder);
      folder = {};  // its folders closed before the last one is counted done
      std::lock_guard lock(mutex_);
      if (--pending_ == 0) ready_.notify_all();
    }
  }

  bool failed() const { return failed_; }

 private:
  void copy(const Folder& folder) {
    if (mkdirat(*folder.dstParent, folder.name.c_str(), 0700) != 0) return fail("mkdir", folder.name);
    const int made = openat(*folder.dstParent, folder.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (made < 0) return fail("open", folder.name);
    const SharedFd dst = share(made);
    DIR* listing = fdopendir(fcntl(*folder.src, F_DUPFD_CLOEXEC, 0));
    if (listing == nullptr) return fail("list", folder.name);
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (entry->d_type == DT_DIR) {
        const int sub = openat(*folder.src, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (sub < 0) {
          fail("open", name);
          break;
        }
        push(Folder{share(sub), dst, name});
      } else if (unnamed_) {
        if (!copyUnnamed(*folder.src, *dst, entry->d_name)) break;
      } else {
        const int file = openat(*dst, entry->d_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (file < 0) {
          fail("create", name);
          break;
        }
        close(file);
      }
    }
    closedir(listing);
  }

  bool copyUnnamed(int srcFolder, int dstFolder, const char* name) {
    const int in = openat(srcFolder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || fstat(in, &st) != 0) {
      fail("open", name);
      if (in >= 0) close(in);
      return false;
    }
    const int out = openat(dstFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, st.st_mode & 07777);
    bool done = out >= 0;
    for (off_t left = st.st_size; done && left > 0;) {
      const ssize_t n = copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
      done = n > 0;
      left -= n;
    }
    const timespec times[2] = {timespec{0, UTIME_NOW}, st.st_mtim};
    done = done && futimens(out, times) == 0;
    // By the descriptor where we may (root), else through /proc as a user must.
    if (done && linkat(out, "", dstFolder, name, AT_EMPTY_PATH) != 0) {
      const std::string proc = "/proc/self/fd/" + std::to_string(out);
      done = linkat(AT_FDCWD, proc.c_str(), dstFolder, name, AT_SYMLINK_FOLLOW) == 0;
    }
    if (!done) fail("copy", name);
    if (out >= 0) close(out);
    close(in);
    return done;
  }

  void fail(const char* what, const std::string& name) {
    std::perror((std::string(what) + " " + name).c_str());
    failed_ = true;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Folder> folders_;
  int pending_ = 0;
  std::atomic<bool> failed_{false};
  const bool unnamed_;
};

}  // namespace

int main(int argc, char** argv) {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  unsigned threads = sched_getaffinity(0, sizeof cores, &cores) == 0 ? static_cast<unsigned>(CPU_COUNT(&cores)) : 1;
  std::vector<std::string> operands;
  bool unnamed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "--unnamed") {
      unnamed = true;
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 2) {
    std::fprintf(stderr, "usage: create-floor [--threads N] [--unnamed] SRC DST\n");
    return 2;
  }
  const int src = open(operands[0].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int dst = open(operands[1].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (src < 0 || dst < 0) {
    std::perror("open");
    return 1;
  }
  // Folders wait in the queue open, as the copy's do: as many descriptors
  // as the system gives, as the copy takes.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  Floor floor(unnamed);
  floor.push(Folder{share(src), share(dst), std::filesystem::path(operands[0]).filename().string()});
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < threads; ++i) workers.emplace_back([&] { floor.work(); });
  floor.work();
  for (auto& worker : workers) worker.join();
  return floor.failed() ? 1 : 0;
}
