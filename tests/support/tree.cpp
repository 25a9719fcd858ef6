/*
 * Reads folder trees from disk into maps, compares two such maps as text, and makes the trees a
 * test starts from. build and setTime prepare the disk, snapshot records it through the recursive
 * walk, and treeDiff lists what differs between two records; subtree cuts out one part for
 * comparing it alone. A snapshot holds copies, so it can be compared after the folders have
 * changed or gone. Taking one briefly changes the modes of unreadable entries.
 */
#include "support/tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"

namespace devcollect::testing {
namespace {

void walk(const std::filesystem::path& dir, const std::string& relative, Tree& tree) {
  // A folder that cannot be opened gives an empty range through ec, not an exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name =
        relative.empty() ? entry.path().filename().string() : relative + "/" + entry.path().filename().string();
    struct stat st {};
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    TreeEntry e;
    e.mode = st.st_mode & 07777;
    e.mtime = st.st_mtim;
    if (S_ISDIR(st.st_mode)) {
      e.kind = 'd';
      tree[name] = e;
      // Give an unreadable folder a look inside, then its mode back.
      const bool closed = (st.st_mode & 0500) != 0500;
      if (closed) chmod(entry.path().c_str(), st.st_mode | 0700);
      walk(entry.path(), name, tree);
      if (closed) {
        chmod(entry.path().c_str(), st.st_mode & 07777);
        const std::array<timespec, 2> times = {timespec{0, UTIME_OMIT}, st.st_mtim};
        utimensat(AT_FDCWD, entry.path().c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
      }
    } else if (S_ISLNK(st.st_mode)) {
      e.kind = 'l';
      e.content = std::filesystem::read_symlink(entry.path(), ec).string();
      tree[name] = e;
    } else if (S_ISREG(st.st_mode)) {
      e.kind = 'f';
      const bool closed = (st.st_mode & 0400) == 0;
      if (closed) chmod(entry.path().c_str(), 0600);
      e.content = readFile(entry.path());
      if (closed) chmod(entry.path().c_str(), st.st_mode & 07777);
      tree[name] = e;
    } else {
      // Nothing is opened here: reading a named pipe, for one, would wait for a writer.
      e.kind = 'o';
      tree[name] = e;
    }
  }
}

}  // namespace

Tree snapshot(const std::filesystem::path& root) {
  Tree tree;
  walk(root, "", tree);
  return tree;
}

std::string treeDiff(const Tree& expected, const Tree& actual) {
  std::ostringstream out;
  for (const auto& [path, e] : expected) {
    const auto it = actual.find(path);
    if (it == actual.end()) {
      out << "missing: " << path << '\n';
      continue;
    }
    const TreeEntry& a = it->second;
    if (a.kind != e.kind) out << "kind of " << path << ": " << e.kind << " vs " << a.kind << '\n';
    if (a.mode != e.mode && e.kind != 'l') {
      // The switch back to decimal keeps later times in this stream from printing in octal.
      out << "mode of " << path << ": " << std::oct << e.mode << " vs " << a.mode << std::dec << '\n';
    }
    if (a.content != e.content) out << "content of " << path << " differs\n";
    // Nanoseconds count too, so a line can show the same seconds on both sides.
    if (e.kind != 'l' && (a.mtime.tv_sec != e.mtime.tv_sec || a.mtime.tv_nsec != e.mtime.tv_nsec)) {
      out << "time of " << path << ": " << e.mtime.tv_sec << " vs " << a.mtime.tv_sec << '\n';
    }
  }
  for (const auto& [path, a] : actual) {
    if (expected.find(path) == expected.end()) out << "unexpected: " << path << '\n';
  }
  return out.str();
}

Tree subtree(const Tree& tree, const std::string& prefix) {
  Tree out;
  // The slash keeps "ab/x" out of the subtree "a", and "a" itself as well; "a/b/c" becomes "b/c".
  const std::string start = prefix + "/";
  for (const auto& [path, e] : tree) {
    if (path.compare(0, start.size(), start) == 0) out[path.substr(start.size())] = e;
  }
  return out;
}

// Entries are made in the order given, so a folder that gets a mode without write permission
// belongs after its contents. Modes are set by chmod, which the umask does not cut; a link's mode
// is not used.
void build(const std::filesystem::path& root, const std::vector<Make>& entries) {
  for (const auto& m : entries) {
    if (!m.path.empty() && m.path.back() == '/') {
      const auto dir = root / m.path.substr(0, m.path.size() - 1);
      std::filesystem::create_directories(dir);
      if (m.mode != 0) chmod(dir.c_str(), m.mode);
    } else if (!m.path.empty() && m.path.back() == '@') {
      const auto link = root / m.path.substr(0, m.path.size() - 1);
      std::filesystem::create_directories(link.parent_path());
      std::filesystem::create_symlink(m.content, link);
    } else {
      writeFile(root / m.path, m.content);
      if (m.mode != 0) chmod((root / m.path).c_str(), m.mode);
    }
  }
}

void setTime(const std::filesystem::path& path, long seconds) {
  // The modification time gets a fraction, 5 becoming 5.123456789, so treeDiff notices a copy that
  // keeps whole seconds only.
  const std::array<timespec, 2> times = {timespec{seconds, 0}, timespec{seconds, 123456789}};
  if (utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("cannot set the time of " + path.string());
  }
}

}  // namespace devcollect::testing
