/*
 * Joins entry paths and settles an entry's kind, calling fstatat only when the listing leaves it
 * open or the caller wants the status.
 */
#include "shell/folder_listing.h"

#include <fcntl.h>

namespace devcollect::shell {

std::string childPath(const std::string& folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  // "/" and "a" give "/a", not "//a"; an empty folder also gives "/a".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

unsigned char entryType(int dir, const paths::FolderEntry& entry, struct stat* status) {
  if (entry.type != DT_UNKNOWN && status == nullptr) return entry.type;
  struct stat st {};
  // On failure *status stays unwritten.
  if (fstatat(dir, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (status != nullptr) *status = st;
  if (S_ISDIR(st.st_mode)) return DT_DIR;
  if (S_ISLNK(st.st_mode)) return DT_LNK;
  return S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
}

}  // namespace devcollect::shell
