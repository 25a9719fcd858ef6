#include "shell/entry_copy.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "paths/file_descriptor.h"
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

// The answers a drive without a way of naming gives for it.
bool wayMissing(int error) { return error == EINVAL || error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

// A failure to open a source entry: ELOOP where links are not followed
// means that the entry is a link now, which the listing did not show.
EntryResult sourceOpenFailed(int error, SourceLink link) {
  ErrorDetail detail;
  if (error == ELOOP && link == SourceLink::Copy) detail.cause = ItemCause::BecameLink;
  return EntryResult::failed(ItemStep::OpenSource, error, Side::Source, {}, std::move(detail));
}

// A failure to make or name `name` in the open folder `dir`, with the cause
// as the user understands it: a name the drive refuses, a drive that can make
// no further entry although it has space, or what the code says.
EntryResult targetFailed(ItemStep step, int error, int dir, const std::string& name, TargetDrive& drive) {
  ErrorDetail detail;
  if (error == EINVAL || error == EPERM || error == ENOENT || error == EILSEQ || error == EIO) {
    // The probes tell whether the name was at fault (fusefat 0.3 answers EIO).
    if (auto refusal = drive.names.check(name)) {
      detail.cause = ItemCause::NameRefused;
      detail.what = std::move(refusal->what);
    }
  } else if (error == ENOSPC && step == ItemStep::CreateTarget) {
    struct statvfs vfs {};
    if (fstatvfs(dir, &vfs) == 0 && vfs.f_files > 0 && vfs.f_favail == 0) detail.cause = ItemCause::NoEntriesLeft;
  }
  return EntryResult::failed(step, error, Side::Target, name, std::move(detail));
}

// The outcome of trying a name and its collision names: `name` is the one
// created, or on failure the one that failed.
struct NameAttempt {
  int error = 0;
  std::string name;
};

// The naming lock of target_drive.h, where making an entry in the target's
// folder must not come between another worker's lookup and its rename.
std::unique_lock<std::mutex> namingFor(const TargetEntry& target, TargetDrive& drive) {
  if (target.folder != TargetFolder::MadeByCopy || !drive.namesByLookup()) return {};
  return std::unique_lock(drive.naming);
}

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
EntryResult nameFailed(ItemStep step, const NameAttempt& attempt, const TargetEntry& target, TargetDrive& drive) {
  return targetFailed(step, attempt.error, target.dir, attempt.name, drive);
}

// One regular file being copied: its open source and status, the permission
// bits its copy gets, and where the copy goes.
struct FileCopy {
  int src;
  const struct stat& st;
  mode_t mode;  // source & 0777 & ~umask
  const TargetEntry& target;
  EntryContext& context;
  const std::string& shownPath;  // the source as the hooks get it
  std::string* createdName;      // receives the name the copy got, when given

  void created(const std::string& name) const {
    if (createdName != nullptr) *createdName = name;
  }
};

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
  Transfer(const FileCopy& file, int dst, CountedBytes& counted)
      : src_(file.src), dst_(dst), context_(file.context), shownPath_(file.shownPath), counted_(counted) {}

  // Counts `n` more bytes of the file as done (copied, or a hole passed).
  void advance(std::uint64_t n) {
    if (n == 0) return;
    counted_.count += n;
    context_.progress.bytesDone.fetch_add(n, std::memory_order_relaxed);
    if (context_.hooks.afterChunk) context_.hooks.afterChunk(shownPath_, counted_.count);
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
      return EntryResult::failed(readSide ? ItemStep::ReadSource : ItemStep::WriteTarget,
                                 readSide ? error : context_.target.writeError(error),
                                 readSide ? Side::Source : Side::Target);
    }
    if (rangeCalls_) return EntryResult::done();
    return readWrite(length - done, ended);
  }

  void withoutRangeCalls() { rangeCalls_ = false; }

  // Copies the rest of the source, to its end, by reads; each block of
  // `holeBlock` bytes that holds only zeros is passed over in `dst`, which
  // leaves a hole there. The file ends as long as the source was.
  EntryResult copyMakingHoles(std::size_t holeBlock) {
    holeBlock_ = holeBlock;
    bool ended = false;
    EntryResult result = readWrite(kToEnd, ended);
    if (!result.isDone() || pendingHole_ == 0) return result;
    const off_t end = lseek(dst_, static_cast<off_t>(pendingHole_), SEEK_CUR);
    if (end < 0) return EntryResult::failed(ItemStep::WriteTarget, errno, Side::Target);
    return extendTo(static_cast<std::uint64_t>(end));
  }

  // Makes `dst` `length` bytes long, the rest a hole where the drive has
  // holes; where it cannot lengthen a file that way (fusefat), by writing
  // its last byte.
  EntryResult extendTo(std::uint64_t length) {
    struct stat st {};
    const bool known = fstat(dst_, &st) == 0;
    if (known && static_cast<std::uint64_t>(st.st_size) == length) return EntryResult::done();
    if (ftruncate(dst_, static_cast<off_t>(length)) == 0) return EntryResult::done();
    const int error = errno;
    if (length == 0 || !wayMissing(error) || !known || static_cast<std::uint64_t>(st.st_size) > length) {
      return EntryResult::failed(ItemStep::WriteTarget, error, Side::Target);
    }
    const char zero = 0;
    if (lseek(dst_, static_cast<off_t>(length - 1), SEEK_SET) < 0 || fileIo().write(dst_, &zero, 1) != 1) {
      return EntryResult::failed(ItemStep::WriteTarget, errno, Side::Target);
    }
    return EntryResult::done();
  }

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
      EntryResult written = holeBlock_ == 0 ? writeAll(buffer.data(), static_cast<std::size_t>(got))
                                            : writeAroundZeros(buffer.data(), static_cast<std::size_t>(got));
      if (!written.isDone()) return written;
      done += static_cast<std::uint64_t>(got);
      advance(static_cast<std::uint64_t>(got));
    }
    return EntryResult::done();
  }

  EntryResult writeAll(const char* data, std::size_t length) {
    if (pendingHole_ != 0) {
      if (lseek(dst_, static_cast<off_t>(pendingHole_), SEEK_CUR) < 0) {
        return EntryResult::failed(ItemStep::WriteTarget, errno, Side::Target);
      }
      pendingHole_ = 0;
    }
    std::size_t written = 0;
    while (written < length) {
      const ssize_t put = fileIo().write(dst_, data + written, length - written);
      if (put < 0) {
        if (errno == EINTR) continue;
        return EntryResult::failed(ItemStep::WriteTarget, context_.target.writeError(errno), Side::Target);
      }
      written += static_cast<std::size_t>(put);
    }
    return EntryResult::done();
  }

  // Writes the runs of `data` that are not whole blocks of zeros; the reads
  // start at the file's start and are whole blocks but for the last, so the
  // blocks here are the file's own.
  EntryResult writeAroundZeros(const char* data, std::size_t length) {
    std::size_t run = 0;  // start of the run of data blocks not yet written
    for (std::size_t at = 0; at < length; at += holeBlock_) {
      const std::size_t block = std::min(holeBlock_, length - at);
      if (data[at] != 0 || std::memcmp(data + at, data + at + 1, block - 1) != 0) continue;
      if (at > run) {
        if (EntryResult result = writeAll(data + run, at - run); !result.isDone()) return result;
      }
      pendingHole_ += block;
      run = at + block;
    }
    if (run < length) return writeAll(data + run, length - run);
    return EntryResult::done();
  }

  int src_;
  int dst_;
  EntryContext& context_;
  const std::string& shownPath_;
  CountedBytes& counted_;
  bool rangeCalls_ = true;         // copy_file_range is used for this pair of files
  bool rangeWorked_ = false;       // it has moved bytes for them
  std::size_t holeBlock_ = 0;      // 0: every byte read is written
  std::uint64_t pendingHole_ = 0;  // zeros read and not written: the offset in `dst` lags by this
};

// Fewer blocks than the size needs: the file has holes (cp's own test).
bool hasHoles(const struct stat& st) { return st.st_blocks * 512 < st.st_size; }

// The run of zeros that becomes a hole in `dst`: its block size where that
// divides the read buffer, else 4 KiB.
std::size_t holeBlockOf(int dst) {
  struct stat st {};
  if (fstat(dst, &st) == 0 && st.st_blksize >= 512 && kBuffer % static_cast<std::size_t>(st.st_blksize) == 0) {
    return static_cast<std::size_t>(st.st_blksize);
  }
  return 4096;
}

// Copies only the data of the sparse file `src` (size `size`); its holes
// stay holes in `dst`. Where the source's file system cannot tell the holes
// (ntfs-3g, sshfs: all of the file reads as one run of data), the zeros are
// found by reading, as cp finds them.
EntryResult copyExtents(int src, int dst, std::uint64_t size, Transfer& transfer) {
  const off_t firstData = lseek(src, 0, SEEK_DATA);
  const int mapError = errno;
  const off_t firstHole = firstData >= 0 ? lseek(src, firstData, SEEK_HOLE) : -1;
  const bool noMap = firstData < 0 ? mapError != ENXIO
                                   : firstData == 0 && (firstHole < 0 || static_cast<std::uint64_t>(firstHole) >= size);
  if (noMap) {
    if (lseek(src, 0, SEEK_SET) < 0) return EntryResult::failed(ItemStep::ReadSource, errno, Side::Source);
    transfer.withoutRangeCalls();
    return transfer.copyMakingHoles(holeBlockOf(dst));
  }
  std::uint64_t position = 0;
  std::uint64_t end = size;
  while (position < size) {
    off_t data = lseek(src, static_cast<off_t>(position), SEEK_DATA);
    off_t hole = static_cast<off_t>(size);
    if (data < 0) {
      if (errno == ENXIO) break;            // a hole from here to the end
      data = static_cast<off_t>(position);  // the map failed: the rest is data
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
  return transfer.extendTo(end);
}

// Closes the file a copy wrote: 0, or the errno value of a write that failed
// only now (a network drive tells so at the close).
int closeWritten(Fd& fd) {
  if (!fd.valid()) return 0;
  // Linux has closed it even on EINTR, and nothing of it is lost.
  return fileIo().closeFile(fd.release()) == 0 || errno == EINTR ? 0 : errno;
}

// Beyond this size a Linux drive that keeps holes may have a largest file
// below the file (ext4 with blocks of 1 KiB holds files up to 4 TiB, ext2's
// block maps 16 GiB); below it none has.
constexpr std::uint64_t kLargestFileAsked = 2ull << 30;

// Where the drive holds no file of the size of `file`, says so before any of
// its bytes is written, with the largest it holds: found by lengthening the
// empty `dst`, which costs nothing on a drive that keeps holes. The drive's
// limit is otherwise known only as a write fails past it.
std::optional<EntryResult> beyondLargestFile(const FileCopy& file, int dst) {
  const auto size = static_cast<std::uint64_t>(file.st.st_size);
  if (fileIo().resizeFile(dst, static_cast<off_t>(size)) == 0) {
    if (fileIo().resizeFile(dst, 0) == 0) return std::nullopt;
    return EntryResult::failed(ItemStep::WriteTarget, errno, Side::Target);
  }
  if (errno != EFBIG) return std::nullopt;  // the writes tell, if anything
  std::uint64_t held = 0;                   // lengths up to `held` are taken, `size` is not
  for (std::uint64_t refused = size; refused - held > 1;) {
    const std::uint64_t middle = held + (refused - held) / 2;
    if (fileIo().resizeFile(dst, static_cast<off_t>(middle)) == 0) {
      held = middle;
    } else if (errno == EFBIG) {
      refused = middle;
    } else {
      break;
    }
  }
  if (fileIo().resizeFile(dst, 0) != 0) return EntryResult::failed(ItemStep::WriteTarget, errno, Side::Target);
  return EntryResult::failed(ItemStep::CreateTarget, EFBIG, Side::Target, std::string(file.target.name),
                             ErrorDetail::sizes(ItemCause::TooLargeForDrive, size, held));
}

// Moves the bytes of the file into `dst`.
EntryResult copyBytes(const FileCopy& file, int dst, CountedBytes& counted) {
  const int src = file.src;
  const struct stat& st = file.st;
  EntryContext& context = file.context;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  Transfer transfer(file, dst, counted);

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

  if (size > kLargestFileAsked && context.target.keepsHoles()) {
    if (auto refused = beyondLargestFile(file, dst)) return std::move(*refused);
  }

  bool ended = false;
  if (size == 0) {
    // A size of 0 for a file with content (as in /proc) tells nothing: read to its end.
    transfer.withoutRangeCalls();
    return transfer.copyRange(kToEnd, ended);
  }
  // Where the drive keeps no holes (FAT, exFAT) the zeros are written: fusefat
  // leaves what a deleted file held in space that a seek passes over.
  if (hasHoles(st) && context.target.keepsHoles()) return copyExtents(src, dst, size, transfer);
  return transfer.copyRange(size, ended);
}

// Gives the complete unnamed file `fd` the name `name` in `dir`.
int linkUnnamed(int fd, int dir, const std::string& name, TargetDrive& target) {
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

// Records that the drive lacks a way of naming when `error` says so; false
// when the error is one of the name (a name the drive refuses answers as a
// missing way does on some drives) or of something else.
bool lacksWay(std::atomic<Support>& way, int error, std::string_view name, TargetDrive& target) {
  if (!wayMissing(error) || target.names.check(name)) return false;
  way.store(Support::No, std::memory_order_relaxed);
  return true;
}

// The fourth way of target_drive.h, for a drive that can neither rename
// without replacing nor link: `temp` of the folder `tempDir` becomes `name`.
int renameOntoFreeName(const TargetEntry& target, int tempDir, const std::string& temp, const std::string& name,
                       TargetDrive& drive) {
  const std::lock_guard naming(drive.naming);
  if (target.folder == TargetFolder::MadeByCopy) {
    struct stat st {};
    if (fstatat(target.dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return errorOf(renameat(tempDir, temp.c_str(), target.dir, name.c_str()));
  }
  const int placeholder = openat(target.dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (placeholder < 0) return errno;
  close(placeholder);
  if (renameat(tempDir, temp.c_str(), target.dir, name.c_str()) == 0) return 0;
  const int error = errno;
  unlinkat(target.dir, name.c_str(), 0);
  return error;
}

// Gives the complete temporary file `temp` of the folder `tempDir` the name
// `name` in the target's folder, never replacing an entry of that name: the
// second, third or fourth way of target_drive.h, whichever the drive has.
int finishTemporary(const TargetEntry& target, int tempDir, const std::string& temp, const std::string& name,
                    TargetDrive& drive) {
  const FileIo& io = fileIo();
  if (drive.renameNoReplace.load(std::memory_order_relaxed) != Support::No) {
    if (io.renameNoReplace(tempDir, temp.c_str(), target.dir, name.c_str()) == 0) return 0;
    if (!lacksWay(drive.renameNoReplace, errno, name, drive)) return errno;
  }
  if (drive.hardLinks.load(std::memory_order_relaxed) != Support::No) {
    if (io.linkName(tempDir, temp.c_str(), target.dir, name.c_str()) == 0) {
      unlinkat(tempDir, temp.c_str(), 0);
      return 0;
    }
    if (!lacksWay(drive.hardLinks, errno, name, drive)) return errno;
  }
  return renameOntoFreeName(target, tempDir, temp, name, drive);
}

// Gives `name` in `dir`, just renamed, the time `mtime` again where the
// drive's rename sets it to now (fusefat). The first renames look; once one
// is seen to keep the time, no more are looked at.
void keepTimeOverRename(int dir, const std::string& name, const timespec& mtime, TargetDrive& drive) {
  const Support keeps = drive.renameKeepsTime.load(std::memory_order_relaxed);
  if (keeps == Support::Yes || drive.times.load(std::memory_order_relaxed) == Support::No) return;
  const std::array<timespec, 2> times = {timespec{0, UTIME_NOW}, mtime};
  if (keeps == Support::No) {
    utimensat(dir, name.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
    return;
  }
  constexpr time_t kSlack = 2;  // FAT keeps times in steps of two seconds
  struct stat st {};
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (std::abs(st.st_mtim.tv_sec - mtime.tv_sec) > kSlack) {
    drive.renameKeepsTime.store(Support::No, std::memory_order_relaxed);
    utimensat(dir, name.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
  } else if (std::abs(std::time(nullptr) - mtime.tv_sec) > kSlack) {
    drive.renameKeepsTime.store(Support::Yes, std::memory_order_relaxed);  // not merely now by chance
  }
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
  // 0 or the errno value of a write that failed only now (see Fd::close).
  [[nodiscard]] int close() { return closeWritten(fd_); }
  // It has its real name now: nothing to remove.
  void renamed() { name_.clear(); }

 private:
  int dir_;
  Fd fd_;
  std::string name_;
};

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
EntryResult createEmptyFile(const FileCopy& file) {
  const TargetEntry& target = file.target;
  TargetDrive& drive = file.context.target;
  Fd out;
  std::unique_lock naming = namingFor(target, drive);
  const NameAttempt made = createUnderFreeName(target, EntryKind::File, [&](const std::string& candidate) {
    out.reset(openat(target.dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, file.mode));
    return out.valid() ? 0 : errno;
  });
  if (naming) naming.unlock();
  if (made.error != 0) return nameFailed(ItemStep::CreateTarget, made, target, drive);
  // The kernel applied the umask to the mode, which has it applied already.
  if (const int error = finishModeAndTime(out.get(), file.mode, file.mode, file.st.st_mtim, drive); error != 0) {
    unlinkat(target.dir, made.name.c_str(), 0);
    return EntryResult::failed(ItemStep::FinishTarget, error, Side::Target);
  }
  if (const int error = closeWritten(out); error != 0) {
    unlinkat(target.dir, made.name.c_str(), 0);
    return EntryResult::failed(ItemStep::WriteTarget, error, Side::Target);
  }
  file.created(made.name);
  EntryResult result = EntryResult::done();
  result.emptyFile = true;
  return result;
}

// Copies the file as an unnamed file linked in when complete. Sets
// `unsupported` when the file system has no unnamed files.
EntryResult copyAsUnnamed(const FileCopy& file, bool& unsupported) {
  const TargetEntry& target = file.target;
  TargetDrive& drive = file.context.target;
  // An unnamed file that is closed unlinked vanishes: nothing to clean up.
  Fd out(fileIo().openUnnamed(target.dir, file.mode));
  if (!out.valid()) {
    const int error = errno;
    unsupported = error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
    return targetFailed(ItemStep::CreateTarget, error, target.dir, std::string(target.name), drive);
  }
  drive.unnamedFiles.store(Support::Yes, std::memory_order_relaxed);
  CountedBytes counted(file.context.progress);
  EntryResult result = copyBytes(file, out.get(), counted);
  if (!result.isDone()) return result;
  if (const int error = finishModeAndTime(out.get(), file.mode, file.mode, file.st.st_mtim, drive); error != 0) {
    return EntryResult::failed(ItemStep::FinishTarget, error, Side::Target);
  }
  const NameAttempt linked = createUnderFreeName(target, EntryKind::File, [&](const std::string& candidate) {
    return linkUnnamed(out.get(), target.dir, candidate, drive);
  });
  if (linked.error != 0) return nameFailed(ItemStep::FinishTarget, linked, target, drive);
  if (const int error = closeWritten(out); error != 0) {
    unlinkat(target.dir, linked.name.c_str(), 0);
    return EntryResult::failed(ItemStep::WriteTarget, error, Side::Target);
  }
  counted.keep();
  file.created(linked.name);
  return EntryResult::done();
}

// Copies the file under a hidden temporary name, renamed when complete.
EntryResult copyAsTemporary(const FileCopy& file) {
  const TargetEntry& target = file.target;
  TargetDrive& drive = file.context.target;
  const int tempDir = drive.temporaryFolder(target.dir);
  TemporaryFile temp(tempDir);
  if (const int error = temp.create(); error != 0) {
    return targetFailed(ItemStep::CreateTarget, error, target.dir, std::string(target.name), drive);
  }
  CountedBytes counted(file.context.progress);
  EntryResult result = copyBytes(file, temp.fd(), counted);
  if (!result.isDone()) return result;
  const mode_t createdMode = 0600 & ~file.context.umask;
  if (const int error = finishModeAndTime(temp.fd(), file.mode, createdMode, file.st.st_mtim, drive); error != 0) {
    return EntryResult::failed(ItemStep::FinishTarget, error, Side::Target);
  }
  if (const int error = temp.close(); error != 0)
    return EntryResult::failed(ItemStep::WriteTarget, error, Side::Target);
  const NameAttempt renamed = createUnderFreeName(target, EntryKind::File, [&](const std::string& candidate) {
    return finishTemporary(target, tempDir, temp.name(), candidate, drive);
  });
  if (renamed.error != 0) return nameFailed(ItemStep::FinishTarget, renamed, target, drive);
  temp.renamed();
  keepTimeOverRename(target.dir, renamed.name, file.st.st_mtim, drive);
  counted.keep();
  file.created(renamed.name);
  return EntryResult::done();
}

// A name of `target` that the drive would refuse or cut short, found before
// anything is made: some drivers take what they refuse in other ways (fusefat
// reads a backslash as a folder separator, the kernel's vfat drops a final
// dot), and the entry would land under another name or in another folder.
std::optional<EntryResult> nameBeyondTheDrive(const TargetEntry& target, EntryKind kind, TargetDrive& drive) {
  const auto refused = [&](const std::string& name) -> std::optional<EntryResult> {
    if (auto refusal = drive.names.check(name)) {
      return EntryResult::failed(ItemStep::CreateTarget, EINVAL, Side::Target, name,
                                 ErrorDetail::because(ItemCause::NameRefused, std::move(refusal->what)));
    }
    if (auto limit = drive.nameTooLong(name)) {
      return EntryResult::failed(ItemStep::CreateTarget, ENAMETOOLONG, Side::Target, name,
                                 ErrorDetail::because(ItemCause::SystemError, std::move(*limit)));
    }
    return std::nullopt;
  };
  const std::string name(target.name);
  if (auto failed = refused(name)) return failed;
  // Where the name is taken already, the copy gets its first new name: that
  // one is checked too.
  if (target.existing != nullptr && target.existing->taken(name)) return refused(collisionName(name, kind, 1));
  return std::nullopt;
}

// What of the file `st` the drive cannot hold: said before any of its bytes
// is written.
std::optional<EntryResult> beyondTheDrive(const struct stat& st, const TargetEntry& target, TargetDrive& drive) {
  const std::string name(target.name);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (drive.largestFile() != 0 && size > drive.largestFile()) {
    return EntryResult::failed(ItemStep::CreateTarget, EFBIG, Side::Target, name,
                               ErrorDetail::sizes(ItemCause::TooLargeForDrive, size, drive.largestFile()));
  }
  // A sparse file needs room for its data where the drive keeps holes, and
  // for all of its size where it does not.
  const std::uint64_t needed =
      hasHoles(st) && drive.keepsHoles() ? static_cast<std::uint64_t>(st.st_blocks) * 512 : size;
  if (const auto free = drive.lacksRoomFor(needed, target.dir)) {
    return EntryResult::failed(ItemStep::CreateTarget, ENOSPC, Side::Target, name,
                               ErrorDetail::sizes(ItemCause::NoRoomForFile, needed, *free));
  }
  return std::nullopt;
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

// Whether the mode of `st` lets `us` read the file for certain: as its owner
// by the owner's bits, as anyone else by both the group's and the others'
// (their groups are not looked up). Only such a file is made without being
// opened, so that one we may not read fails as it does when opened. Root
// reads any.
bool readableByMode(const struct stat& st, uid_t us) {
  if (us == 0) return true;
  if (st.st_uid == us) return (st.st_mode & S_IRUSR) != 0;
  return (st.st_mode & S_IRGRP) != 0 && (st.st_mode & S_IROTH) != 0;
}

// The file `source`, asked for its size before it is opened: made as an
// empty file when it is one. Nothing when it is anything else, to be opened
// and copied as any file.
std::optional<EntryResult> copyEmptyUnopened(const SourceEntry& source, const TargetEntry& target,
                                             EntryContext& context, std::string* createdName) {
  struct stat st {};
  const int noFollow = source.link == SourceLink::Follow ? 0 : AT_SYMLINK_NOFOLLOW;
  if (fstatat(source.dir, source.name, &st, noFollow) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 ||
      !readableByMode(st, context.user)) {
    return std::nullopt;
  }
  const FileCopy file{-1, st, st.st_mode & 0777 & ~context.umask, target, context, source.shownPath, createdName};
  if (auto refused = nameBeyondTheDrive(target, EntryKind::File, context.target)) return refused;
  return createEmptyFile(file);
}

}  // namespace

EntryResult copyFileEntry(const SourceEntry& source, const TargetEntry& target, EntryContext& context,
                          std::string* createdName) {
  if (source.emptyBefore && source.emptySize == EmptySize::IsEmpty) {
    if (auto made = copyEmptyUnopened(source, target, context, createdName)) return std::move(*made);
  }
  // O_NONBLOCK: an entry that became a FIFO must not block the open.
  const int noFollow = source.link == SourceLink::Follow ? 0 : O_NOFOLLOW;
  const Fd src(openat(source.dir, source.name, O_RDONLY | noFollow | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!src.valid()) return sourceOpenFailed(errno, source.link);
  struct stat st {};
  if (fstat(src.get(), &st) != 0) return EntryResult::failed(ItemStep::OpenSource, errno, Side::Source);
  if (S_ISDIR(st.st_mode)) {
    // Listed as a file: swapped for a folder since.
    return EntryResult::failed(ItemStep::OpenSource, EISDIR, Side::Source, {},
                               ErrorDetail::because(ItemCause::BecameFolder));
  }
  if (!S_ISREG(st.st_mode)) return EntryResult::failed(ItemStep::UnsupportedType, ENODEV, Side::Source);

  const FileCopy file{src.get(),        st,         st.st_mode & 0777 & ~context.umask, target, context,
                      source.shownPath, createdName};
  if (auto refused = nameBeyondTheDrive(target, EntryKind::File, context.target)) return std::move(*refused);
  if (st.st_size == 0 && (source.emptySize == EmptySize::IsEmpty || reallyEmpty(src.get()))) {
    return createEmptyFile(file);
  }
  if (auto refused = beyondTheDrive(st, target, context.target)) return std::move(*refused);
  if (context.target.unnamedFiles.load(std::memory_order_relaxed) != Support::No) {
    bool unsupported = false;
    EntryResult result = copyAsUnnamed(file, unsupported);
    if (!unsupported) return result;
    context.target.unnamedFiles.store(Support::No, std::memory_order_relaxed);
  }
  return copyAsTemporary(file);
}

EntryResult copyLinkEntry(const SourceEntry& source, const TargetEntry& target, TargetDrive& drive,
                          std::string* createdName) {
  std::string linkTarget;
  if (const int error = readLinkTarget(source.dir, source.name, linkTarget); error != 0) {
    return EntryResult::failed(ItemStep::ReadSource, error, Side::Source);
  }
  if (auto refused = nameBeyondTheDrive(target, EntryKind::File, drive)) return std::move(*refused);
  std::unique_lock naming = namingFor(target, drive);
  const NameAttempt made = createUnderFreeName(target, EntryKind::File, [&](const std::string& candidate) {
    return errorOf(symlinkat(linkTarget.c_str(), target.dir, candidate.c_str()));
  });
  if (naming) naming.unlock();
  if (made.error != 0) {
    EntryResult failed = nameFailed(ItemStep::CreateTarget, made, target, drive);
    // FAT and exFAT have no symbolic links: ENOSYS through FUSE, EPERM from the kernel.
    if (failed.detail.cause == ItemCause::SystemError && notHeldByDrive(made.error)) {
      failed.detail.cause = ItemCause::LinksNotHeld;
    }
    return failed;
  }
  if (createdName != nullptr) *createdName = made.name;
  return EntryResult::done();
}

EntryResult makeFolder(const TargetEntry& target, TargetDrive& drive, MadeFolder& made) {
  if (auto refused = nameBeyondTheDrive(target, EntryKind::Folder, drive)) return std::move(*refused);
  std::unique_lock naming = namingFor(target, drive);
  const NameAttempt attempt = createUnderFreeName(target, EntryKind::Folder, [&](const std::string& candidate) {
    return errorOf(mkdirat(target.dir, candidate.c_str(), kMadeFolderMode));
  });
  if (naming) naming.unlock();
  if (attempt.error != 0) return nameFailed(ItemStep::CreateTarget, attempt, target, drive);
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

int finishModeAndTime(int fd, mode_t mode, mode_t createdMode, const timespec& mtime, TargetDrive& drive) {
  if (mode != createdMode && drive.modes.load(std::memory_order_relaxed) != Support::No) {
    if (fileIo().changeMode(fd, mode) != 0) {
      if (!notHeldByDrive(errno)) return errno;
      drive.modes.store(Support::No, std::memory_order_relaxed);
    } else if (drive.modes.load(std::memory_order_relaxed) == Support::Unknown) {
      // exfat-fuse takes any mode and keeps 0777: nothing to set again.
      struct stat st {};
      const bool kept = fstat(fd, &st) == 0 && (st.st_mode & 07777) == mode;
      drive.modes.store(kept ? Support::Yes : Support::No, std::memory_order_relaxed);
    }
  }
  if (drive.times.load(std::memory_order_relaxed) != Support::No) {
    // The access time is set too: exfat-fuse and fusefat drop the whole
    // change when it is left out (UTIME_OMIT), and a copy is accessed now.
    const std::array<timespec, 2> times = {timespec{0, UTIME_NOW}, mtime};
    if (futimens(fd, times.data()) != 0) {
      if (!notHeldByDrive(errno)) return errno;
      drive.times.store(Support::No, std::memory_order_relaxed);
    }
  }
  return 0;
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
