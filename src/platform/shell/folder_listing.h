#pragma once
// Reading a folder's entries from its open descriptor, as the scan and the
// copy both do.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace devcollect::shell {

// The buffer for one getdents64 call: many entries per call.
inline constexpr std::size_t kListingBuffer = 65536;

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

// The path of the entry `name` of `folder`, for messages and hooks only: the
// copy itself opens entries by name in their open folder.
[[nodiscard]] std::string childPath(const std::string& folder, std::string_view name);

// The kind of a listed entry of the open folder `dir` (DT_DIR, DT_LNK,
// DT_REG, else DT_UNKNOWN). Where the listing does not tell, or `status` is
// wanted, the entry's own status (not following a link) tells and is stored
// there; an entry that cannot be looked at is DT_UNKNOWN.
[[nodiscard]] unsigned char entryType(int dir, const dirent64& entry, struct stat* status = nullptr);

}  // namespace devcollect::shell
