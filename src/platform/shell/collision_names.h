#pragma once
// The names the Korean shell gives a copy whose name is taken, and what
// "taken" means in the folder the caller names: a name that differs only in
// case from an entry there is taken too, as on Windows.

#include <string>
#include <string_view>
#include <unordered_set>

namespace devcollect::shell {

enum class EntryKind { File, Folder };

// Try `attempt` of the name for a copy of `name` (UTF-8): 0 gives the name
// itself, 1 "NAME - 복사본", n >= 2 "NAME - 복사본 (n)". For a file the suffix
// stands before the extension ("a - 복사본.txt"); a leading dot starts no
// extension (".profile - 복사본").
[[nodiscard]] std::string collisionName(std::string_view name, EntryKind kind, unsigned attempt);

// The names of a folder's entries, compared as the path layer compares names
// (paths::foldCase), so that a name the copy picks is one the path layer can
// later tell apart from its neighbours.
class ExistingNames {
 public:
  // The entries of the open folder `dir`; none when it cannot be listed (then
  // only the exclusive creation sees collisions).
  [[nodiscard]] static ExistingNames of(int dir);

  // True when an entry's name matches `name` without regard to case.
  [[nodiscard]] bool taken(std::string_view name) const;
  // Records `name` as taken (the copy just created it).
  void add(std::string_view name);

 private:
  std::unordered_set<std::u32string> folded_;
};

}  // namespace devcollect::shell
