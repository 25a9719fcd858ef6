#include "shell/entry_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "shell/collision_names.h"
#include "shell/file_io.h"

namespace devcollect::shell {
namespace {

// copy_file_range moves this much per call: few calls, and still progress and
// cancel are looked at every 16 MiB within a large file.
constexpr std::size_t kChunk = 16u << 20;
// The read/write fallback's buffer: large enough for few calls, small enough
// to stay in the CPU's L2 cache.
constexpr std::size_t kBuffer = 128u << 10;
// Enough attempts for any real folder; beyond it something is wrong.
constexpr unsigned kMaxNameAttempts = 100000;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  void reset(int fd = -1) {
    // Not retried on EINTR: Linux has closed the descriptor even then.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Tries `create(candidate)` with each collision name until one is free.
// `create` returns 0 or an errno value.
template <typename Create>
int createUnderFreeName(std::string_view name, bool isFolder, Create create, std::string* createdName = nullptr) {
  for (unsigned attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const std::string candidate = collisionName(name, isFolder, attempt);
    const int error = create(candidate);
    if (error != EEXIST) {
      if (error == 0 && createdName != nullptr) *createdName = candidate;
      return error;
    }
  }
  return EEXIST;
}

int errorOf(int rc) { return rc == 0 ? 0 : errno; }

bool fallbackWorthy(int error) { return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL; }

// Moves the bytes of `src` to `dst` (both at their current offsets).
EntryResult copyBytes(int src, int dst, std::uint64_t size, EntryContext& context, const std::string& sourcePath,
                      std::uint64_t& copied) {
  const FileIo& io = fileIo();
  auto afterChunk = [&](std::uint64_t n) {
    copied += n;
    context.progress.bytesDone.fetch_add(n, std::memory_order_relaxed);
    if (context.hooks.afterChunk) context.hooks.afterChunk(sourcePath, copied);
  };

  if (context.target.clone.load(std::memory_order_relaxed) != TargetCapabilities::No && size > 0) {
    if (io.cloneFile(src, dst) == 0) {
      context.target.clone.store(TargetCapabilities::Yes, std::memory_order_relaxed);
      afterChunk(size);
      return EntryResult::done();
    }
    // One failure tells for the whole file system; ext4 and tmpfs never clone.
    int expected = TargetCapabilities::Unknown;
    context.target.clone.compare_exchange_strong(expected, TargetCapabilities::No);
  }

  // A size of 0 for a file with content (as in /proc) tells nothing: read to its end.
  bool useRange = size > 0;
  while (useRange && copied < size) {
    if (context.cancel.load(std::memory_order_relaxed)) return EntryResult::cancelled();
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - copied));
    const ssize_t n = io.copyFileRange(src, dst, want);
    if (n > 0) {
      afterChunk(static_cast<std::uint64_t>(n));
      continue;
    }
    if (n == 0) {
      // The file ended early: it shrank, or it is a file whose size tells
      // nothing (as in /proc), which copy_file_range does not read.
      if (copied == 0) {
        useRange = false;
        break;
      }
      return EntryResult::done();
    }
    if (errno == EINTR) continue;
    if (copied == 0 && fallbackWorthy(errno)) {
      useRange = false;
      break;
    }
    const int error = errno;
    const bool readSide = error == EIO || error == EBADF;
    return EntryResult::failed(readSide ? ItemStep::ReadSource : ItemStep::WriteTarget, error, !readSide);
  }
  if (useRange) return EntryResult::done();

  thread_local std::vector<char> buffer(kBuffer);
  for (;;) {
    if (context.cancel.load(std::memory_order_relaxed)) return EntryResult::cancelled();
    const ssize_t got = io.read(src, buffer.data(), buffer.size());
    if (got == 0) return EntryResult::done();
    if (got < 0) {
      if (errno == EINTR) continue;
      return EntryResult::failed(ItemStep::ReadSource, errno, false);
    }
    std::size_t written = 0;
    while (written < static_cast<std::size_t>(got)) {
      const ssize_t put = io.write(dst, buffer.data() + written, static_cast<std::size_t>(got) - written);
      if (put < 0) {
        if (errno == EINTR) continue;
        return EntryResult::failed(ItemStep::WriteTarget, errno, true);
      }
      written += static_cast<std::size_t>(put);
    }
    afterChunk(static_cast<std::uint64_t>(got));
  }
}

// Gives the complete unnamed file `fd` a name in `dstDir`.
int linkUnnamed(int fd, int dstDir, const std::string& name, TargetCapabilities& target) {
  if (target.linkByDescriptor.load(std::memory_order_relaxed) != TargetCapabilities::No) {
    if (linkat(fd, "", dstDir, name.c_str(), AT_EMPTY_PATH) == 0) {
      target.linkByDescriptor.store(TargetCapabilities::Yes, std::memory_order_relaxed);
      return 0;
    }
    if (errno != ENOENT || target.linkByDescriptor.load(std::memory_order_relaxed) == TargetCapabilities::Yes) {
      return errno;
    }
    // ENOENT from AT_EMPTY_PATH: the process lacks CAP_DAC_READ_SEARCH.
    target.linkByDescriptor.store(TargetCapabilities::No, std::memory_order_relaxed);
  }
  std::array<char, 64> procPath{};
  std::snprintf(procPath.data(), procPath.size(), "/proc/self/fd/%d", fd);
  return errorOf(linkat(AT_FDCWD, procPath.data(), dstDir, name.c_str(), AT_SYMLINK_FOLLOW));
}

// Gives the complete temporary file `temp` of `dstDir` the name `name`,
// never replacing an entry of that name.
int renameTemporary(int dstDir, const std::string& temp, const std::string& name, TargetCapabilities& target) {
  if (target.renameNoReplace.load(std::memory_order_relaxed) != TargetCapabilities::No) {
    if (renameat2(dstDir, temp.c_str(), dstDir, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    target.renameNoReplace.store(TargetCapabilities::No, std::memory_order_relaxed);
  }
  // link() never replaces either; the temporary name is then dropped.
  if (linkat(dstDir, temp.c_str(), dstDir, name.c_str(), 0) != 0) return errno;
  unlinkat(dstDir, temp.c_str(), 0);
  return 0;
}

std::string temporaryName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::array<char, 48> name{};
  std::snprintf(name.data(), name.size(), ".devcollect-%016llx.tmp", static_cast<unsigned long long>(random()));
  return name.data();
}

// Sets what a copy keeps of the source besides the bytes: mode and time.
int finishMetadata(int fd, const struct stat& st, mode_t createdMode) {
  const mode_t wanted = st.st_mode & 07777;
  if (wanted != createdMode && fchmod(fd, wanted) != 0) return errno;
  const std::array<timespec, 2> times = {timespec{0, UTIME_OMIT}, st.st_mtim};
  return errorOf(futimens(fd, times.data()));
}

}  // namespace

mode_t currentUmask() {
  // /proc reads it without the umask() set-and-restore race between threads.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

namespace {

// True when `src`, whose size reads 0, holds no bytes indeed (files of /proc
// read 0 and still have content). Leaves the offset at the start.
bool reallyEmpty(int src) {
  char byte = 0;
  for (;;) {
    const ssize_t n = fileIo().read(src, &byte, 1);
    if (n == 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) lseek(src, 0, SEEK_SET);
    return false;
  }
}

// An empty file has no half-written state to hide, so it is created under its
// name at once: no unnamed file, no link-in (which on ext4 also spares the
// orphan list its lock).
EntryResult createEmptyFile(const struct stat& st, int dstDir, std::string_view name, mode_t umask) {
  Fd out;
  std::string createdName;
  const int error = createUnderFreeName(
      name, false,
      [&](const std::string& candidate) {
        out.reset(openat(dstDir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
        return out.get() >= 0 ? 0 : errno;
      },
      &createdName);
  if (error != 0) return EntryResult::failed(ItemStep::CreateTarget, error, true);
  if (const int finish = finishMetadata(out.get(), st, (st.st_mode & 0777) & ~umask); finish != 0) {
    unlinkat(dstDir, createdName.c_str(), 0);
    return EntryResult::failed(ItemStep::FinishTarget, finish, true);
  }
  return EntryResult::done();
}

// Copies the open regular file `src` (with its status `st`) into `dstDir`.
EntryResult copyOpenFile(int src, const struct stat& st, int dstDir, std::string_view name, EntryContext& context,
                         const std::string& sourcePath) {
  if (st.st_size == 0 && reallyEmpty(src)) return createEmptyFile(st, dstDir, name, context.umask);
  const mode_t createdMode = (st.st_mode & 0777) & ~context.umask;
  std::uint64_t copied = 0;
  auto undoProgress = [&] { context.progress.bytesDone.fetch_sub(copied, std::memory_order_relaxed); };
  const auto size = static_cast<std::uint64_t>(st.st_size);

  if (context.target.unnamedFiles.load(std::memory_order_relaxed) != TargetCapabilities::No) {
    Fd out(openat(dstDir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, st.st_mode & 0777));
    if (out.get() >= 0) {
      context.target.unnamedFiles.store(TargetCapabilities::Yes, std::memory_order_relaxed);
      EntryResult result = copyBytes(src, out.get(), size, context, sourcePath, copied);
      if (result.status == EntryResult::Status::Done) {
        if (const int error = finishMetadata(out.get(), st, createdMode); error != 0) {
          result = EntryResult::failed(ItemStep::FinishTarget, error, true);
        } else if (const int linkError = createUnderFreeName(name, false,
                                                             [&](const std::string& candidate) {
                                                               return linkUnnamed(out.get(), dstDir, candidate,
                                                                                  context.target);
                                                             });
                   linkError != 0) {
          result = EntryResult::failed(ItemStep::FinishTarget, linkError, true);
        }
      }
      // An unnamed file that is closed unlinked vanishes: nothing to clean up.
      if (result.status != EntryResult::Status::Done) undoProgress();
      return result;
    }
    const int error = errno;
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
      return EntryResult::failed(ItemStep::CreateTarget, error, true);
    }
    context.target.unnamedFiles.store(TargetCapabilities::No, std::memory_order_relaxed);
  }

  std::string temp;
  Fd out;
  for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
    temp = temporaryName();
    out.reset(openat(dstDir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0 && errno != EEXIST) return EntryResult::failed(ItemStep::CreateTarget, errno, true);
  }
  if (out.get() < 0) return EntryResult::failed(ItemStep::CreateTarget, EEXIST, true);
  EntryResult result = copyBytes(src, out.get(), size, context, sourcePath, copied);
  if (result.status == EntryResult::Status::Done) {
    if (const int error = finishMetadata(out.get(), st, 0600 & ~context.umask); error != 0) {
      result = EntryResult::failed(ItemStep::FinishTarget, error, true);
    }
  }
  out.reset();
  if (result.status == EntryResult::Status::Done) {
    if (const int error = createUnderFreeName(
            name, false,
            [&](const std::string& candidate) { return renameTemporary(dstDir, temp, candidate, context.target); });
        error != 0) {
      result = EntryResult::failed(ItemStep::FinishTarget, error, true);
    }
  }
  if (result.status != EntryResult::Status::Done) {
    unlinkat(dstDir, temp.c_str(), 0);
    undoProgress();
  }
  return result;
}

}  // namespace

EntryResult copyFileEntry(int srcDir, const char* srcName, int dstDir, std::string_view dstName, EntryContext& context,
                          const std::string& sourcePath, bool followLink) {
  // O_NONBLOCK: an entry that became a FIFO must not block the open.
  const int noFollow = followLink ? 0 : O_NOFOLLOW;
  Fd src(openat(srcDir, srcName, O_RDONLY | noFollow | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (src.get() < 0) return EntryResult::failed(ItemStep::OpenSource, errno, false);
  struct stat st {};
  if (fstat(src.get(), &st) != 0) return EntryResult::failed(ItemStep::OpenSource, errno, false);
  if (!S_ISREG(st.st_mode)) return EntryResult::failed(ItemStep::UnsupportedType, ENODEV, false);
  return copyOpenFile(src.get(), st, dstDir, dstName, context, sourcePath);
}

namespace {

EntryResult linkWithTarget(const std::string& target, int dstDir, std::string_view name) {
  const int error = createUnderFreeName(name, false, [&](const std::string& candidate) {
    return errorOf(symlinkat(target.c_str(), dstDir, candidate.c_str()));
  });
  return error == 0 ? EntryResult::done() : EntryResult::failed(ItemStep::CreateTarget, error, true);
}

// The target of a link, read whole whatever its length.
int readLinkTarget(int dir, const char* name, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlinkat(dir, name, buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return 0;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

EntryResult copyLinkEntry(int srcDir, const char* name, int dstDir) {
  std::string target;
  if (const int error = readLinkTarget(srcDir, name, target); error != 0) {
    return EntryResult::failed(ItemStep::ReadSource, error, false);
  }
  return linkWithTarget(target, dstDir, name);
}

EntryResult copyLinkAt(const std::string& linkPath, int dstDir, std::string_view name) {
  std::string target;
  if (const int error = readLinkTarget(AT_FDCWD, linkPath.c_str(), target); error != 0) {
    return EntryResult::failed(ItemStep::ReadSource, error, false);
  }
  return linkWithTarget(target, dstDir, name);
}

EntryResult makeFolder(int dstDir, std::string_view name, std::string& createdName) {
  const int error = createUnderFreeName(
      name, true, [&](const std::string& candidate) { return errorOf(mkdirat(dstDir, candidate.c_str(), 0700)); },
      &createdName);
  return error == 0 ? EntryResult::done() : EntryResult::failed(ItemStep::CreateTarget, error, true);
}

}  // namespace devcollect::shell
