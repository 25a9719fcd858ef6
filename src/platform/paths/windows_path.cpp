#include "paths/windows_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "paths/case_fold.h"
#include "paths/folder_reader.h"
#include "paths/shown_text.h"
#include "paths/wildcard.h"
#include "text/ansi_text.h"

namespace devcollect::paths {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string joinPath(const std::string& base, const std::vector<std::string>& parts) {
  std::string out = base;
  for (const auto& part : parts) {
    if (out.empty() || out.back() != '/') out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

// Opens `name` in the open folder `dir` as a folder to walk through (links
// followed, as a path is); not valid when it is no folder.
Fd openFolder(int dir, const std::string& name) {
  return Fd(openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// A second descriptor of the open `fd`, for an entry that outlives the walk.
Fd duplicate(int fd) { return Fd(fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

// Names in the open folder `dir` (not "." or "..") for which `accept` holds.
template <typename Accept>
std::vector<std::string> listMatching(int dir, Accept accept) {
  std::vector<std::string> names;
  const Fd listing(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.valid()) return names;
  FolderReader reader(listing.get());
  (void)reader.each([&](const FolderEntry& entry) {
    if (accept(entry.view())) names.emplace_back(entry.view());
  });
  std::sort(names.begin(), names.end());
  return names;
}

enum class Match { Found, Missing, Ambiguous, Unreachable };

// Answers that say the drive itself cannot be reached now (a stick pulled, a
// FUSE driver or a network gone), not that a name is missing.
bool driveGone(int error) {
  return error == ENOTCONN || error == EIO || error == ENOMEDIUM || error == ECONNABORTED || error == ESTALE ||
         error == ENODEV || error == ENXIO;
}

// Finds `component` in the open folder `dir`: as written, else the one entry
// equal to it without regard to case.
Match findComponent(int dir, const std::string& component, std::string& found) {
  struct stat st {};
  if (fstatat(dir, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    found = component;
    return Match::Found;
  }
  if (driveGone(errno)) return Match::Unreachable;
  const std::u32string folded = foldCase(component);
  const auto names = listMatching(dir, [&](std::string_view name) { return foldCase(name) == folded; });
  if (names.empty()) return Match::Missing;
  if (names.size() > 1) return Match::Ambiguous;
  found = names.front();
  return Match::Found;
}

PathError makeError(std::string_view windowsPath, PathProblem problem) {
  return PathError{std::string(windowsPath), problem};
}

// A path on its way from the Windows form to a Linux one, holding open each
// folder it went through.
struct Walk {
  std::string floor = "/";         // or a drive's folder: ".." never climbs above it
  Fd floorFolder;                  // the floor, open
  std::vector<std::string> parts;  // the components below the floor resolved so far
  // folders[i] is parts[i] open, while the parts are existing folders: fewer
  // than parts once the walk has gone past what exists or into a file.
  std::vector<Fd> folders;
  bool windowsNames = true;  // false for a Linux path: names keep trailing dots and spaces
  [[nodiscard]] std::string path() const { return joinPath(floor, parts); }
  // The open folder the next component is looked up in; -1 past what exists.
  [[nodiscard]] int here() const {
    if (folders.size() < parts.size()) return -1;
    return folders.empty() ? floorFolder.get() : folders.back().get();
  }
  // The folder that holds the last part, open; -1 past what exists.
  [[nodiscard]] int aboveLast() const {
    if (parts.empty() || folders.size() + 1 < parts.size()) return -1;
    return parts.size() == 1 ? floorFolder.get() : folders[parts.size() - 2].get();
  }
  void push(std::string name) {
    const int dir = here();
    if (dir >= 0) {
      Fd folder = openFolder(dir, name);
      if (folder.valid()) folders.push_back(std::move(folder));
    }
    parts.push_back(std::move(name));
  }
  void pop() {
    parts.pop_back();
    if (folders.size() > parts.size()) folders.pop_back();
  }
};

// One component as the walk hands it on.
struct Component {
  std::string_view written;  // as in the path
  std::string_view name;     // as Windows looks it up: trailing dots and spaces dropped
  bool last = false;
};

std::string_view withoutTrailingDotsAndSpaces(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

// Looks `name` up in the folder the walk has reached and, when found,
// appends the entry's name to walk.parts.
Match descend(Walk& walk, std::string_view name) {
  const int dir = walk.here();
  if (dir < 0) return Match::Missing;
  std::string found;
  const Match match = findComponent(dir, std::string(name), found);
  if (match == Match::Found) walk.push(std::move(found));
  return match;
}

std::optional<PathProblem> problemOf(Match match) {
  switch (match) {
    case Match::Found:
      return std::nullopt;
    case Match::Ambiguous:
      return PathProblem::Ambiguous;
    case Match::Unreachable:
      return PathProblem::Unreachable;
    case Match::Missing:
      break;
  }
  return PathProblem::NotFound;
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where `path` (UTF-8) starts: the floor and, for a relative path, the
// current folder's components. A drive is taken off the front of `path`.
std::optional<PathProblem> start(std::string_view& path, const DriveMap& drives, Walk& walk) {
  if (path.size() >= 4 && path[0] == '\\' && isSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
      isSeparator(path[3])) {
    return PathProblem::LocalDevicePrefix;
  }
  if (path.size() >= 2 && path[0] == '\\' && isSeparator(path[1])) return PathProblem::Unc;
  if (path.size() >= 2 && path[1] == ':' && isDriveLetter(path[0])) {
    const auto folder = drives.findDrive(path[0]);
    if (!folder) return PathProblem::NoSuchDrive;
    walk.floor = folder->string();
    walk.floorFolder = openFolder(AT_FDCWD, walk.floor);
    if (!walk.floorFolder.valid()) return PathProblem::NoSuchDrive;
    path.remove_prefix(2);
    return std::nullopt;
  }
  walk.floorFolder = openFolder(AT_FDCWD, "/");
  if (!path.empty() && path[0] == '/') {
    walk.windowsNames = false;
    return std::nullopt;
  }
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  if (ec) return PathProblem::NotFound;
  for (const auto& part : cwd.relative_path()) {
    if (!part.empty()) walk.push(part.string());
  }
  return std::nullopt;
}

// Decodes `windowsPath` and walks it: "." and ".." are applied to
// walk.parts here, and each other component is handed to `step`, which
// appends what it resolves to walk.parts or names the problem that ends the
// walk. Returns that problem, or the one of decoding or starting the path.
template <typename OnComponent>
std::optional<PathError> walkPath(std::string_view windowsPath, const DriveMap& drives, Walk& walk, OnComponent step) {
  const auto decoded = text::cp949ToUtf8(windowsPath);
  if (!decoded) return makeError(windowsPath, PathProblem::NotDecodable);
  std::string_view rest = *decoded;
  if (auto problem = start(rest, drives, walk)) return makeError(windowsPath, *problem);

  std::vector<std::string_view> components;
  for (std::size_t i = 0; i < rest.size();) {
    while (i < rest.size() && isSeparator(rest[i])) ++i;
    const std::size_t begin = i;
    while (i < rest.size() && !isSeparator(rest[i])) ++i;
    if (i > begin) components.push_back(rest.substr(begin, i - begin));
  }
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view written = components[i];
    if (written == ".") continue;
    if (written == "..") {
      if (!walk.parts.empty()) walk.pop();
      continue;
    }
    const std::string_view name = walk.windowsNames ? withoutTrailingDotsAndSpaces(written) : written;
    if (name.empty()) continue;
    if (auto problem = step(walk, Component{written, name, i + 1 == components.size()})) {
      return makeError(windowsPath, *problem);
    }
  }
  return std::nullopt;
}

std::mutex activeMutex;
std::optional<DriveMap> activeMap;

}  // namespace

DriveMap DriveMap::fromEnvironment() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : "/") / ".local" / "share";
  }
  return DriveMap(base / "devcollect" / "drives");
}

std::optional<std::filesystem::path> DriveMap::findDrive(char letter) const {
  const char small = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  const char capital = (small >= 'a' && small <= 'z') ? static_cast<char>(small - 'a' + 'A') : small;
  for (const char spelling : {small, capital}) {
    auto folder = root_ / std::string(1, spelling);
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return folder;
  }
  return std::nullopt;
}

DriveMap activeDriveMap() {
  std::lock_guard lock(activeMutex);
  if (!activeMap) activeMap = DriveMap::fromEnvironment();
  return *activeMap;
}

void setActiveDriveMap(DriveMap map) {
  std::lock_guard lock(activeMutex);
  activeMap = std::move(map);
}

std::string describe(const PathError& error) {
  const std::string path = shownText(text::cp949ToUtf8Lossy(error.windowsPath));
  switch (error.problem) {
    case PathProblem::NoSuchDrive:
      return "'" + path + "': 드라이브를 찾을 수 없습니다.";
    case PathProblem::Unc:
      return "'" + path + "': 네트워크 경로는 찾을 수 없습니다.";
    case PathProblem::LocalDevicePrefix:
      return "'" + path +
             "': \\\\?\\ 나 \\\\.\\ 로 시작하는 경로(긴 로컬 경로, 장치 경로)는 셸의 복사에서 쓸 수 "
             "없습니다. 'C:\\Result'처럼 드라이브 문자로 시작하게 쓰십시오.";
    case PathProblem::NotDecodable:
      return "'" + path + "': 이름을 읽을 수 없어 찾을 수 없습니다.";
    case PathProblem::Ambiguous:
      return "'" + path + "': 대소문자만 다른 항목이 여럿 있어 찾을 수 없습니다.";
    case PathProblem::Unreachable:
      return "'" + path + "': 드라이브에 닿을 수 없습니다 (분리되었거나 드라이버나 네트워크가 멈췄습니다).";
    case PathProblem::Wildcard:
      return "'" + path + "': 와일드카드를 쓸 수 없는 경로입니다.";
    case PathProblem::NotFound:
      break;
  }
  return "'" + path + "'을(를) 찾을 수 없습니다.";
}

std::string displayPath(const std::string& linuxPath, const DriveMap& drives) {
  std::string root = drives.root().string();
  if (!root.empty() && root.back() != '/') root += '/';
  if (linuxPath.size() < root.size() + 1 || linuxPath.compare(0, root.size(), root) != 0) {
    return shownText(linuxPath);
  }
  const char letter = linuxPath[root.size()];
  if (!isDriveLetter(letter)) return shownText(linuxPath);
  if (linuxPath.size() > root.size() + 1 && linuxPath[root.size() + 1] != '/') return shownText(linuxPath);
  std::string out(1, letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter);
  out += ":\\";
  for (std::size_t i = root.size() + 2; i < linuxPath.size(); ++i) out += linuxPath[i] == '/' ? '\\' : linuxPath[i];
  return shownText(out);
}

Lookup resolveExisting(std::string_view windowsPath, const DriveMap& drives, Wildcards wildcards) {
  Lookup lookup;
  Walk walk;
  lookup.error = walkPath(windowsPath, drives, walk, [&](Walk& at, const Component& c) -> std::optional<PathProblem> {
    if (c.last && wildcards == Wildcards::Expand && hasWildcard(c.written)) {
      // A pattern keeps its trailing dots: "*." means names without one.
      const WildcardPattern pattern(c.written);
      const int dir = at.here();
      if (dir < 0) return PathProblem::NotFound;
      const std::string folder = at.path();
      for (auto& name : listMatching(dir, [&](std::string_view n) { return pattern.matches(n); })) {
        std::string linuxPath = joinPath(folder, {name});
        lookup.entries.push_back(NamedEntry{duplicate(dir), std::move(name), linuxPath});
        lookup.linuxPaths.push_back(std::move(linuxPath));
      }
      return lookup.linuxPaths.empty() ? std::optional(PathProblem::NotFound) : std::nullopt;
    }
    return problemOf(descend(at, c.name));
  });
  if (!lookup.error && lookup.entries.empty()) {
    const int above = walk.aboveLast();
    if (above >= 0) {
      lookup.entries.push_back(NamedEntry{duplicate(above), walk.parts.back(), walk.path()});
    } else {
      // The floor itself ("D:\", "/"): named in the folder above it.
      const std::filesystem::path floor(walk.floor);
      const std::string name = floor.filename().empty() ? "." : floor.filename().string();
      lookup.entries.push_back(NamedEntry{openFolder(AT_FDCWD, floor.parent_path().string()), name, walk.path()});
    }
    lookup.linuxPaths.push_back(walk.path());
  }
  if (lookup.error) {
    lookup.linuxPaths.clear();
    lookup.entries.clear();
  }
  return lookup;
}

Target resolveTarget(std::string_view windowsPath, const DriveMap& drives) {
  Target target;
  Walk walk;
  // Components from this depth of walk.parts on are taken as written; a ".."
  // that climbs back above it returns to existing folders.
  constexpr std::size_t kAllExist = std::numeric_limits<std::size_t>::max();
  std::size_t missingFrom = kAllExist;
  target.error = walkPath(windowsPath, drives, walk, [&](Walk& at, const Component& c) -> std::optional<PathProblem> {
    if (hasWildcard(c.written)) return PathProblem::Wildcard;
    if (at.parts.size() <= missingFrom) missingFrom = kAllExist;
    if (missingFrom == kAllExist) {
      const Match match = descend(at, c.name);
      if (match != Match::Missing) return problemOf(match);
      missingFrom = at.parts.size();
    }
    at.parts.emplace_back(c.name);
    return std::nullopt;
  });
  if (!target.error) {
    target.linuxPath = walk.path();
    target.exists = walk.parts.size() <= missingFrom;
    // The deepest existing folder: where the open folders end, unless a
    // component that exists is no folder (then nothing can be made below it).
    const std::size_t opened = walk.folders.size();
    const std::size_t existing = std::min(walk.parts.size(), missingFrom);
    if (opened >= existing) {
      target.deepest = duplicate(opened == 0 ? walk.floorFolder.get() : walk.folders[opened - 1].get());
      target.missing.assign(walk.parts.begin() + static_cast<std::ptrdiff_t>(opened), walk.parts.end());
    }
  }
  return target;
}

}  // namespace devcollect::paths
