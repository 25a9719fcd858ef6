#pragma once
// What the copy reads of a folder's entries besides their names
// (paths/folder_reader.h lists them).

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "paths/folder_reader.h"

namespace devcollect::shell {

// The path of the entry `name` of `folder`, for messages and hooks only: the
// copy itself opens entries by name in their open folder.
[[nodiscard]] std::string childPath(const std::string& folder, std::string_view name);

// The kind of a listed entry of the open folder `dir` (DT_DIR, DT_LNK,
// DT_REG, else DT_UNKNOWN). Where the listing does not tell, or `status` is
// wanted, the entry's own status (not following a link) tells and is stored
// there; an entry that cannot be looked at is DT_UNKNOWN.
[[nodiscard]] unsigned char entryType(int dir, const paths::FolderEntry& entry, struct stat* status = nullptr);

}  // namespace devcollect::shell
