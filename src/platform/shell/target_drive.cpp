#include "shell/target_drive.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "shell/file_io.h"
#include "shell/file_systems.h"

namespace devcollect::shell {
namespace {

constexpr std::uint64_t kFatLargestFile = 0xFFFFFFFFull;
// fusefat counts a file's length in a signed 32-bit number.
constexpr std::uint64_t kFusefatLargestFile = 0x7FFFFFFFull;

// The file system type that /proc/self/mountinfo gives for the mount of
// device `device` ("fuse.fusefat", "fuseblk", ...); empty when not found.
std::string mountType(dev_t device) {
  std::ifstream mounts("/proc/self/mountinfo");
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers;
    fields >> id >> parent >> numbers;
    if (numbers != wanted) continue;
    const std::size_t separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream tail(line.substr(separator + 3));
    std::string type;
    tail >> type;
    return type;
  }
  return {};
}

// FAT drivers through FUSE name themselves so: "fuse.fusefat", say.
bool isFuseFat(const std::string& type) {
  return type.starts_with("fuse.") && type.find("fat") != std::string::npos && type.find("exfat") == std::string::npos;
}

}  // namespace

bool notHeldByDrive(int error) { return error == ENOSYS || error == EPERM || error == EOPNOTSUPP; }

void TargetDrive::learn(int destination) {
  work_.learn(destination);
  names.learn(destination, work_);
  linuxDisk_ = takesEveryName(destination);
  struct statfs fs {};
  if (fstatfs(destination, &fs) == 0 && fs.f_namelen > 0) nameMax_ = static_cast<std::size_t>(fs.f_namelen);
  struct stat st {};
  const unsigned long type = fileSystemType(destination);
  // btrfs makes each unnamed file in a transaction of its own, which costs
  // more than the rename of a hidden one.
  if (type == BTRFS_SUPER_MAGIC) unnamedFiles = Support::No;
  if (type == MSDOS_SUPER_MAGIC) {
    largestFile_ = kFatLargestFile;
    holes_ = Support::No;
  } else if (type == kExfatMagic) {
    holes_ = Support::No;
  } else if (type == kFuseMagic && fstat(destination, &st) == 0) {
    const std::string mount = mountType(st.st_dev);
    if (isFuseFat(mount)) {
      fuseFat_ = true;
      largestFile_ = kFusefatLargestFile;
      holes_ = Support::No;
    } else if (mount == "fuseblk") {
      // A driver of a disk's own (exfat-fuse, ntfs-3g) gives true sizes: a
      // probe tells. Network drives (sshfs) give none to trust.
      holes_ = Support::Unknown;
    }
  }
}

std::optional<std::string> TargetDrive::nameTooLong(std::string_view name) const {
  if (linuxDisk_) {
    if (name.size() <= nameMax_) return std::nullopt;
    return "이 드라이브는 이름을 " + std::to_string(nameMax_) + "바이트까지 씁니다";
  }
  std::size_t units = 0;  // UTF-16: one per character, two beyond U+FFFF (4 bytes in UTF-8)
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if ((byte & 0xF8) == 0xF0) ++units;
  }
  if (units <= nameMax_) return std::nullopt;
  return "이 드라이브는 이름을 " + std::to_string(nameMax_) + "자까지 씁니다";
}

bool TargetDrive::namesByLookup() {
  if (linuxDisk_) return false;
  if (const Support known = byLookup_.load(); known != Support::Unknown) return known == Support::Yes;
  const Support found = work_.run(
      [&](int folder) {
        if (const Support known = byLookup_.load(); known != Support::Unknown) return known;
        const int fd = openat(folder, "named", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return Support::Unknown;
        close(fd);
        const char* name = "named";
        if (fileIo().renameNoReplace(folder, name, folder, "renamed") == 0) {
          renameNoReplace = Support::Yes;
          name = "renamed";
        } else if (errno == EINVAL) {
          renameNoReplace = Support::No;
        }
        if (fileIo().linkName(folder, name, folder, "linked") == 0) {
          hardLinks = Support::Yes;
          unlinkat(folder, "linked", 0);
        } else if (notHeldByDrive(errno)) {
          hardLinks = Support::No;
        }
        unlinkat(folder, name, 0);
        return renameNoReplace == Support::No && hardLinks == Support::No ? Support::Yes : Support::No;
      },
      Support::Unknown);
  if (found == Support::Unknown) return false;  // the files' own ways then decide as they go
  byLookup_ = found;
  return found == Support::Yes;
}

int TargetDrive::temporaryFolder(int dir) {
  if (keepsHoles()) return dir;
  const int work = work_.folder();
  return work >= 0 ? work : dir;
}

bool TargetDrive::keepsHoles() {
  if (holes_.load() != Support::Unknown) return holes_.load() == Support::Yes;
  constexpr off_t kProbeSize = 1 << 20;
  const Support found = work_.run(
      [&](int folder) {
        if (holes_.load() != Support::Unknown) return holes_.load();
        const char* name = "holes";
        const int fd = openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return Support::Unknown;
        struct stat st {};
        Support answer = Support::Unknown;
        if (ftruncate(fd, kProbeSize) != 0) {
          answer = Support::No;
        } else if (fstat(fd, &st) == 0) {
          answer = st.st_blocks * 512 < kProbeSize ? Support::Yes : Support::No;
        }
        close(fd);
        unlinkat(folder, name, 0);
        return answer;
      },
      Support::Unknown);
  if (found == Support::Unknown) return true;  // as far as anyone can tell
  holes_ = found;
  return found == Support::Yes;
}

std::optional<std::uint64_t> TargetDrive::lacksRoomFor(std::uint64_t bytes, int dir) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::int64_t left = roomLeft_.load(std::memory_order_relaxed);
  if (left >= 0 && static_cast<std::uint64_t>(left) >= bytes) {
    roomLeft_.fetch_sub(static_cast<std::int64_t>(bytes), std::memory_order_relaxed);
    return std::nullopt;
  }
  struct statvfs vfs {};
  // A drive that gives no sizes (some network and FUSE drives) tells nothing.
  if (fstatvfs(dir, &vfs) != 0 || vfs.f_blocks == 0) return std::nullopt;
  // Root may fill the blocks kept back for it, as cp -r does for root.
  const auto blocks = static_cast<std::uint64_t>(geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail);
  const std::uint64_t free = std::min<std::uint64_t>(blocks * vfs.f_frsize, kMax);
  if (free < bytes) {
    roomLeft_.store(-1, std::memory_order_relaxed);
    return free;
  }
  roomLeft_.store(static_cast<std::int64_t>(free - bytes), std::memory_order_relaxed);
  return std::nullopt;
}

}  // namespace devcollect::shell
