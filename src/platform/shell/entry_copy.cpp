#include "shell/entry_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

#include "shell/file_descriptor.h"
#include "shell/file_io.h"
#include "shell/temporary_names.h"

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
// Attempts at a temporary name that nobody else holds.
constexpr int kMaxTemporaryAttempts = 100;
// A length that reads a file to its end.
constexpr std::uint64_t kToEnd = std::numeric_limits<std::uint64_t>::max();

int errorOf(int rc) { return rc == 0 ? 0 : errno; }

bool fallbackWorthy(int error) { return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL; }

// The outcome of trying a name and its collision names: `name` is the one
// created, or on failure the one that failed.
struct NameAttempt {
  int error = 0;
  std::string name;
};

// Tries `create(candidate)` with each collision name until one is free.
// `create` returns 0 or an errno value.
template <typename Create>
NameAttempt createUnderFreeName(const TargetEntry& target, EntryKind kind, Create create) {
  for (unsigned attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string candidate = collisionName(target.name, kind, attempt);
    if (target.existing != nullptr && target.existing->taken(candidate)) continue;
    const int error = create(candidate);
    if (error != EEXIST) return {error, std::move(candidate)};
  }
  return {EEXIST, std::string(target.name)};
}

// A failure to give an entry a name, naming the name tried (a collision name
// that is too long, say).
EntryResult nameFailed(ItemStep step, const NameAttempt& attempt) {
  return EntryResult::failed(step, attempt.error, Side::Target, attempt.name);
}

// Bytes counted into the progress for a file whose copy may still fail:
// taken back out unless the copy is kept.
class CountedBytes {
 public:
  explicit CountedBytes(CopyProgress& progress) : progress_(progress) {}
  ~CountedBytes() {
    if (!kept_) progress_.bytesDone.fetch_sub(count, std::memory_order_relaxed);
  }
  CountedBytes(const CountedBytes&) = delete;
  CountedBytes& operator=(const CountedBytes&) = delete;
  void keep() { kept_ = true; }
  std::uint64_t count = 0;

 private:
  CopyProgress& progress_;
  bool kept_ = false;
};

// The moving of one file's bytes, from the current offsets of both files.
class Transfer {
 public:
  Transfer(int src, int dst, EntryContext& context, const std::string& sourcePath, CountedBytes& counted)
      : src_(src), dst_(dst), context_(context), sourcePath_(sourcePath), counted_(counted) {}

  // Counts `n` more bytes of the file as done (copied, or a hole passed).
  void advance(std::uint64_t n) {
    if (n == 0) return;
    counted_.count += n;
    context_.progress.bytesDone.fetch_add(n, std::memory_order_relaxed);
    if (context_.hooks.afterChunk) context_.hooks.afterChunk(sourcePath_, counted_.count);
  }

  // Copies `length` bytes (kToEnd: to the end of the source); `ended` is set
  // when the source ends before.
  EntryResult copyRange(std::uint64_t length, bool& ended) {
    const FileIo& io = fileIo();
    std::uint64_t done = 0;
    while (rangeCalls_ && done < length) {
      if (context_.cancel.load(std::memory_order_relaxed)) return EntryResult::cancelled();
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
      const ssize_t n = io.copyFileRange(src_, dst_, want);
      if (n > 0) {
        rangeWorked_ = true;
        done += static_cast<std::uint64_t>(n);
        advance(static_cast<std::uint64_t>(n));
        continue;
      }
      const bool firstCall = !rangeWorked_;
      if (n == 0) {
        // Nothing at the very start: a file whose size tells nothing (as in
        // /proc), which copy_file_range does not read; the reads below see
        // whether it ended. Later: it shrank.
        if (firstCall) {
          rangeCalls_ = false;
          break;
        }
        ended = true;
        return EntryResult::done();
      }
      if (errno == EINTR) continue;
      if (firstCall && fallbackWorthy(errno)) {
        rangeCalls_ = false;
        break;
      }
      const int error = errno;
      const bool readSide = error == EIO || error == EBADF;
      return EntryResult::failed(readSide ? ItemStep::ReadSource : ItemStep::WriteTarget, error,
                                 readSide ? Side::Source : Side::Target);
    }
    if (rangeCalls_) return EntryResult::done();
    return readWrite(length - done, ended);
  }

  void withoutRangeCalls() { rangeCalls_ = false; }

 private:
  EntryResult readWrite(std::uint64_t length, bool& ended) {
    const FileIo& io = fileIo();
    thread_local std::vector<char> buffer(kBuffer);
    std::uint64_t done = 0;
    while (done < length) {
      if (context_.cancel.load(std::memory_order_relaxed)) return EntryResult::cancelled();
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - done));
      const ssize_t got = io.read(src_, buffer.data(), want);
      if (got == 0) {
        ended = true;
        return EntryResult::done();
      }
      if (got < 0) {
        if (errno == EINTR) continue;
        return EntryResult::failed(ItemStep::ReadSource, errno, Side::Source);
      }
      std::size_t written = 0;
      while (written < static_cast<std::size_t>(got)) {
        const ssize_t put = io.write(dst_, buffer.data() + written, static_cast<std::size_t>(got) - written);
        if (put < 0) {
          if (errno == EINTR) continue;
          return EntryResult::failed(ItemStep::WriteTarget, errno, Side::Target);
        }
        written += static_cast<std::size_t>(put);
      }
      done += static_cast<std::uint64_t>(got);
      advance(static_cast<std::uint64_t>(got));
    }
    return EntryResult::done();
  }

  int src_;
  int dst_;
  EntryContext& context_;
  const std::string& sourcePath_;
  CountedBytes& counted_;
  bool rangeCalls_ = true;    // copy_file_range is used for this pair of files
  bool rangeWorked_ = false;  // it has moved bytes for them
};

// Fewer blocks than the size needs: the file has holes (cp's own test).
bool hasHoles(const struct stat& st) { return st.st_blocks * 512 < st.st_size; }

// Copies only the data of the sparse file `src` (size `size`); its holes
// stay holes in `dst`.
EntryResult copyExtents(int src, int dst, std::uint64_t size, Transfer& transfer) {
  std::uint64_t position = 0;
  std::uint64_t end = size;
  while (position < size) {
    off_t data = lseek(src, static_cast<off_t>(position), SEEK_DATA);
    off_t hole = static_cast<off_t>(size);
    if (data < 0) {
      if (errno == ENXIO) break;            // a hole from here to the end
      data = static_cast<off_t>(position);  // no map of the extents: all of it is data
    } else {
      hole = lseek(src, data, SEEK_HOLE);
      if (hole < 0) hole = static_cast<off_t>(size);
    }
    const auto dataStart = std::min<std::uint64_t>(static_cast<std::uint64_t>(data), size);
    const auto dataEnd = std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), size);
    if (dataStart >= size) break;
    transfer.advance(dataStart - position);
    if (lseek(src, data, SEEK_SET) < 0) return EntryResult::failed(ItemStep::ReadSource, errno, Side::Source);
    if (lseek(dst, data, SEEK_SET) < 0) return EntryResult::failed(ItemStep::WriteTarget, errno, Side::Target);
    bool ended = false;
    EntryResult result = transfer.copyRange(dataEnd - dataStart, ended);
    if (!result.isDone()) return result;
    if (ended) {
      // It shrank meanwhile: the copy ends where the source did.
      const off_t reached = lseek(src, 0, SEEK_CUR);
      end = reached < 0 ? dataEnd : static_cast<std::uint64_t>(reached);
      position = size;
      break;
    }
    position = dataEnd;
  }
  transfer.advance(size > position ? size - position : 0);
  // The hole at the end, which no write makes.
  if (ftruncate(dst, static_cast<off_t>(end)) != 0) {
    return EntryResult::failed(ItemStep::WriteTarget, errno, Side::Target);
  }
  return EntryResult::done();
}

// Moves the bytes of the regular file `src` (status `st`) into `dst`.
EntryResult copyBytes(int src, int dst, const struct stat& st, EntryContext& context, const std::string& sourcePath,
                      CountedBytes& counted) {
  const auto size = static_cast<std::uint64_t>(st.st_size);
  Transfer transfer(src, dst, context, sourcePath, counted);

  if (context.target.clone.load(std::memory_order_relaxed) != Support::No && size > 0) {
    if (fileIo().cloneFile(src, dst) == 0) {
      context.target.clone.store(Support::Yes, std::memory_order_relaxed);
      transfer.advance(size);
      return EntryResult::done();
    }
    // One failure tells for the whole file system; ext4 and tmpfs never clone.
    Support expected = Support::Unknown;
    context.target.clone.compare_exchange_strong(expected, Support::No);
  }

  bool ended = false;
  if (size == 0) {
    // A size of 0 for a file with content (as in /proc) tells nothing: read to its end.
    transfer.withoutRangeCalls();
    return transfer.copyRange(kToEnd, ended);
  }
  if (hasHoles(st)) return copyExtents(src, dst, size, transfer);
  return transfer.copyRange(size, ended);
}

// Gives the complete unnamed file `fd` the name `name` in `dir`.
int linkUnnamed(int fd, int dir, const std::string& name, TargetCapabilities& target) {
  if (target.linkByDescriptor.load(std::memory_order_relaxed) != Support::No) {
    if (linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) {
      target.linkByDescriptor.store(Support::Yes, std::memory_order_relaxed);
      return 0;
    }
    if (errno != ENOENT || target.linkByDescriptor.load(std::memory_order_relaxed) == Support::Yes) return errno;
    // ENOENT from AT_EMPTY_PATH: the process lacks CAP_DAC_READ_SEARCH.
    target.linkByDescriptor.store(Support::No, std::memory_order_relaxed);
  }
  std::array<char, 64> procPath{};
  std::snprintf(procPath.data(), procPath.size(), "/proc/self/fd/%d", fd);
  return errorOf(linkat(AT_FDCWD, procPath.data(), dir, name.c_str(), AT_SYMLINK_FOLLOW));
}

// Gives the complete temporary file `temp` of `dir` the name `name`, never
// replacing an entry of that name.
int renameTemporary(int dir, const std::string& temp, const std::string& name, TargetCapabilities& target) {
  if (target.renameNoReplace.load(std::memory_order_relaxed) != Support::No) {
    if (renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    target.renameNoReplace.store(Support::No, std::memory_order_relaxed);
  }
  // link() never replaces either; the temporary name is then dropped.
  if (linkat(dir, temp.c_str(), dir, name.c_str(), 0) != 0) return errno;
  unlinkat(dir, temp.c_str(), 0);
  return 0;
}

// A file under a temporary name in a folder, removed unless it got its real name.
class TemporaryFile {
 public:
  explicit TemporaryFile(int dir) : dir_(dir) {}
  ~TemporaryFile() {
    fd_.reset();
    if (!name_.empty()) unlinkat(dir_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // 0 or an errno value.
  int create() {
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
      std::string candidate = temporaryName();
      fd_.reset(openat(dir_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (fd_.valid()) {
        name_ = std::move(candidate);
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }
  [[nodiscard]] int fd() const { return fd_.get(); }
  [[nodiscard]] const std::string& name() const { return name_; }
  void close() { fd_.reset(); }
  // It has its real name now: nothing to remove.
  void renamed() { name_.clear(); }

 private:
  int dir_;
  Fd fd_;
  std::string name_;
};

// Sets what a copy keeps of the source besides the bytes: mode and time.
int finishMetadata(int fd, const struct stat& st, mode_t wanted, mode_t createdMode) {
  if (wanted != createdMode && fchmod(fd, wanted) != 0) return errno;
  const std::array<timespec, 2> times = {timespec{0, UTIME_OMIT}, st.st_mtim};
  return errorOf(futimens(fd, times.data()));
}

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
EntryResult createEmptyFile(const struct stat& st, mode_t wanted, const TargetEntry& target, std::string* createdName) {
  Fd out;
  const NameAttempt made = createUnderFreeName(target, EntryKind::File, [&](const std::string& candidate) {
    out.reset(openat(target.dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, wanted));
    return out.valid() ? 0 : errno;
  });
  if (made.error != 0) return nameFailed(ItemStep::CreateTarget, made);
  // The kernel applied the umask to `wanted`, which has it applied already.
  if (const int error = finishMetadata(out.get(), st, wanted, wanted); error != 0) {
    unlinkat(target.dir, made.name.c_str(), 0);
    return EntryResult::failed(ItemStep::FinishTarget, error, Side::Target);
  }
  if (createdName != nullptr) *createdName = made.name;
  return EntryResult::done();
}

// Copies the open regular file `src` (status `st`) as an unnamed file linked
// in when complete. Sets `unsupported` when the file system has no unnamed files.
EntryResult copyAsUnnamed(int src, const struct stat& st, mode_t wanted, const TargetEntry& target,
                          EntryContext& context, const std::string& sourcePath, std::string* createdName,
                          bool& unsupported) {
  // An unnamed file that is closed unlinked vanishes: nothing to clean up.
  Fd out(openat(target.dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, wanted));
  if (!out.valid()) {
    const int error = errno;
    unsupported = error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
    return EntryResult::failed(ItemStep::CreateTarget, error, Side::Target);
  }
  context.target.unnamedFiles.store(Support::Yes, std::memory_order_relaxed);
  CountedBytes counted(context.progress);
  EntryResult result = copyBytes(src, out.get(), st, context, sourcePath, counted);
  if (!result.isDone()) return result;
  if (const int error = finishMetadata(out.get(), st, wanted, wanted); error != 0) {
    return EntryResult::failed(ItemStep::FinishTarget, error, Side::Target);
  }
  const NameAttempt linked = createUnderFreeName(target, EntryKind::File, [&](const std::string& candidate) {
    return linkUnnamed(out.get(), target.dir, candidate, context.target);
  });
  if (linked.error != 0) return nameFailed(ItemStep::FinishTarget, linked);
  counted.keep();
  if (createdName != nullptr) *createdName = linked.name;
  return EntryResult::done();
}

// Copies the open regular file `src` under a hidden temporary name, renamed
// when complete.
EntryResult copyAsTemporary(int src, const struct stat& st, mode_t wanted, const TargetEntry& target,
                            EntryContext& context, const std::string& sourcePath, std::string* createdName) {
  TemporaryFile temp(target.dir);
  if (const int error = temp.create(); error != 0) {
    return EntryResult::failed(ItemStep::CreateTarget, error, Side::Target);
  }
  CountedBytes counted(context.progress);
  EntryResult result = copyBytes(src, temp.fd(), st, context, sourcePath, counted);
  if (!result.isDone()) return result;
  if (const int error = finishMetadata(temp.fd(), st, wanted, 0600 & ~context.umask); error != 0) {
    return EntryResult::failed(ItemStep::FinishTarget, error, Side::Target);
  }
  temp.close();
  const NameAttempt renamed = createUnderFreeName(target, EntryKind::File, [&](const std::string& candidate) {
    return renameTemporary(target.dir, temp.name(), candidate, context.target);
  });
  if (renamed.error != 0) return nameFailed(ItemStep::FinishTarget, renamed);
  temp.renamed();
  counted.keep();
  if (createdName != nullptr) *createdName = renamed.name;
  return EntryResult::done();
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

EntryResult copyFileEntry(const SourceEntry& source, const TargetEntry& target, EntryContext& context,
                          const std::string& sourcePath, std::string* createdName) {
  // O_NONBLOCK: an entry that became a FIFO must not block the open.
  const int noFollow = source.link == SourceLink::Follow ? 0 : O_NOFOLLOW;
  const Fd src(openat(source.dir, source.name, O_RDONLY | noFollow | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!src.valid()) return EntryResult::failed(ItemStep::OpenSource, errno, Side::Source);
  struct stat st {};
  if (fstat(src.get(), &st) != 0) return EntryResult::failed(ItemStep::OpenSource, errno, Side::Source);
  if (!S_ISREG(st.st_mode)) return EntryResult::failed(ItemStep::UnsupportedType, ENODEV, Side::Source);

  const mode_t wanted = st.st_mode & 0777 & ~context.umask;
  if (st.st_size == 0 && reallyEmpty(src.get())) return createEmptyFile(st, wanted, target, createdName);
  if (context.target.unnamedFiles.load(std::memory_order_relaxed) != Support::No) {
    bool unsupported = false;
    EntryResult result = copyAsUnnamed(src.get(), st, wanted, target, context, sourcePath, createdName, unsupported);
    if (!unsupported) return result;
    context.target.unnamedFiles.store(Support::No, std::memory_order_relaxed);
  }
  return copyAsTemporary(src.get(), st, wanted, target, context, sourcePath, createdName);
}

EntryResult copyLinkEntry(const SourceEntry& source, const TargetEntry& target, std::string* createdName) {
  std::string linkTarget;
  if (const int error = readLinkTarget(source.dir, source.name, linkTarget); error != 0) {
    return EntryResult::failed(ItemStep::ReadSource, error, Side::Source);
  }
  const NameAttempt made = createUnderFreeName(target, EntryKind::File, [&](const std::string& candidate) {
    return errorOf(symlinkat(linkTarget.c_str(), target.dir, candidate.c_str()));
  });
  if (made.error != 0) return nameFailed(ItemStep::CreateTarget, made);
  if (createdName != nullptr) *createdName = made.name;
  return EntryResult::done();
}

EntryResult makeFolder(const TargetEntry& target, MadeFolder& made) {
  const NameAttempt attempt = createUnderFreeName(target, EntryKind::Folder, [&](const std::string& candidate) {
    return errorOf(mkdirat(target.dir, candidate.c_str(), 0700));
  });
  if (attempt.error != 0) return nameFailed(ItemStep::CreateTarget, attempt);
  struct stat st {};
  if (fstatat(target.dir, attempt.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return EntryResult::failed(ItemStep::CreateTarget, errno, Side::Target, attempt.name);
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    // Swapped for something else at once: not ours to remove.
    return EntryResult::failed(ItemStep::TargetReplaced, ESTALE, Side::Target, attempt.name);
  }
  made.name = attempt.name;
  made.id = FolderId::of(st);
  return EntryResult::done();
}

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

}  // namespace devcollect::shell
