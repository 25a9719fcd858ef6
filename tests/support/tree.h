#pragma once
// Whole trees for comparison: every entry under a folder with its kind,
// mode, modification time and content (a file's bytes, a link's target).

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace devcollect::testing {

struct TreeEntry {
  char kind = '?';  // 'd' folder, 'f' file, 'l' link, 'o' anything else
  mode_t mode = 0;  // permission bits
  timespec mtime{};
  std::string content;
};

using Tree = std::map<std::string, TreeEntry>;  // path relative to the root

// The tree under `root` (the root itself not included); links are not followed.
[[nodiscard]] Tree snapshot(const std::filesystem::path& root);

// "" when equal; otherwise one line per difference. Link times are not compared.
[[nodiscard]] std::string treeDiff(const Tree& expected, const Tree& actual);

// The entries of a tree whose relative path starts with `prefix/`, re-rooted there.
[[nodiscard]] Tree subtree(const Tree& tree, const std::string& prefix);

// Builds entries under `root`: "dir/" a folder, "name" a file with `content`,
// "name@" a link to `content`.
struct Make {
  std::string path;
  std::string content;
  mode_t mode = 0;  // 0: the default of its kind
};
void build(const std::filesystem::path& root, const std::vector<Make>& entries);

// Sets a file's or folder's modification time to `seconds` after the epoch.
void setTime(const std::filesystem::path& path, long seconds);

}  // namespace devcollect::testing
