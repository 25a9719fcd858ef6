/*
 * Builds the successive names to try for a copy and keeps a set of case-folded names to test them
 * against. The set is filled by one listing of the folder and afterwards grows only through add,
 * so entries created by others later are not seen.
 */
#include "shell/collision_names.h"

#include <fcntl.h>

#include "paths/case_fold.h"
#include "paths/file_descriptor.h"
#include "paths/folder_reader.h"

namespace devcollect::shell {

std::string collisionName(std::string_view name, EntryKind kind, unsigned attempt) {
  if (attempt == 0) return std::string(name);
  std::string_view stem = name;
  std::string_view extension;
  if (kind == EntryKind::File) {
    const std::size_t dot = name.rfind('.');
    // Only the last dot counts: "a.tar.gz" at attempt 2 gives "a.tar - 복사본 (2).gz". A folder's
    // name is never split.
    if (dot != std::string_view::npos && dot > 0) {
      stem = name.substr(0, dot);
      extension = name.substr(dot);
    }
  }
  std::string out(stem);
  out += " - 복사본";
  if (attempt >= 2) out += " (" + std::to_string(attempt) + ")";
  out += extension;
  return out;
}

ExistingNames ExistingNames::of(int dir) {
  ExistingNames names;
  // A descriptor of its own: the listing moves its offset.
  const Fd listing(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.valid()) return names;
  paths::FolderReader reader(listing.get());
  (void)reader.each([&](const paths::FolderEntry& entry) { names.add(entry.view()); });
  return names;
}

bool ExistingNames::taken(std::string_view name) const { return folded_.contains(paths::foldCase(name)); }

void ExistingNames::add(std::string_view name) { folded_.insert(paths::foldCase(name)); }

}  // namespace devcollect::shell
