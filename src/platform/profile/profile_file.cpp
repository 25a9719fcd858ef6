/*
 * Resolves a Windows path to an open regular file, then hands out its bytes in order. `fd_` is set
 * only after the last check, so every early return leaves opened() false and read() without a
 * result.
 */
#include "profile/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "paths/windows_path.h"

namespace devcollect::profile {

ProfileFile::ProfileFile(LPCSTR windowsPath) {
  const auto lookup = paths::resolveExisting(windowsPath, paths::activeDriveMap(), paths::Wildcards::Literal);
  if (!lookup.ok()) return;
  // Opened in the folder the path layer found it in, by its name there.
  const paths::NamedEntry& entry = lookup.entries.front();
  Fd file(openat(entry.folder.get(), entry.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  // The type and size come from the open descriptor, so they belong to the file that is read even
  // if its name is replaced meanwhile.
  if (!file.valid() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  fd_ = std::move(file);
  left_ = static_cast<std::uint64_t>(st.st_size);
  (void)posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);  // a hint only
}

std::optional<std::size_t> ProfileFile::read(std::span<char> out) {
  if (!fd_.valid()) return std::nullopt;
  // With 262,144-byte chunks, a 300,000-byte file gives 262,144, then 37,856, then 0, the end.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), left_));
  if (want == 0) return 0;
  for (;;) {
    const ssize_t n = ::read(fd_.get(), out.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    left_ -= static_cast<std::uint64_t>(n);
    return static_cast<std::size_t>(n);
  }
}

}  // namespace devcollect::profile
