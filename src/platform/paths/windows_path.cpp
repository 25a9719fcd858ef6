#include "paths/windows_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "paths/case_fold.h"
#include "text/ansi_text.h"

namespace devcollect::paths {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

std::string joinPath(const std::string& base, const std::vector<std::string>& parts) {
  std::string out = base;
  for (const auto& part : parts) {
    if (out.empty() || out.back() != '/') out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

bool existsNoFollow(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// Names in `dir` (not "." or "..") for which `accept` holds.
template <typename Accept>
std::vector<std::string> listMatching(const std::string& dir, Accept accept) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> d(opendir(dir.c_str()));
  if (!d) return names;
  while (const dirent* e = readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (accept(name)) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

enum class Step { Found, Missing, Ambiguous };

// Finds `component` in `dir`: as written, else the one entry equal to it
// without regard to case.
Step findComponent(const std::string& dir, const std::string& component, std::string& found) {
  std::string candidate = dir;
  if (candidate.back() != '/') candidate += '/';
  if (existsNoFollow(candidate + component)) {
    found = component;
    return Step::Found;
  }
  const std::u32string folded = foldCase(component);
  const auto names = listMatching(dir, [&](std::string_view name) { return foldCase(name) == folded; });
  if (names.empty()) return Step::Missing;
  if (names.size() > 1) return Step::Ambiguous;
  found = names.front();
  return Step::Found;
}

// The parsed form of a path: the folder it starts from, the folder ".." never
// climbs above, and its components.
struct Parsed {
  std::string floor;               // "/" or a drive's folder
  std::vector<std::string> start;  // components below the floor to begin with (the current folder)
  std::vector<std::string> components;
};

std::optional<Parsed> parse(const std::string& path, const DriveMap& drives, PathProblem& problem) {
  Parsed parsed;
  std::string_view rest = path;
  if (path.size() >= 2 && path[0] == '\\' && isSeparator(path[1])) {
    problem = PathProblem::Unc;
    return std::nullopt;
  }
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    const auto folder = drives.driveFolder(path[0]);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      problem = PathProblem::NoSuchDrive;
      return std::nullopt;
    }
    parsed.floor = folder.string();
    rest.remove_prefix(2);
  } else if (!path.empty() && path[0] == '/') {
    parsed.floor = "/";
  } else {
    parsed.floor = "/";
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    if (ec) {
      problem = PathProblem::NotFound;
      return std::nullopt;
    }
    for (const auto& part : cwd.relative_path()) {
      if (!part.empty()) parsed.start.push_back(part.string());
    }
  }
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSeparator(rest[i])) ++i;
    const std::size_t begin = i;
    while (i < rest.size() && !isSeparator(rest[i])) ++i;
    if (i > begin) parsed.components.emplace_back(rest.substr(begin, i - begin));
  }
  return parsed;
}

PathError makeError(std::string_view windowsPath, PathProblem problem) {
  return PathError{std::string(windowsPath), problem};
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

std::filesystem::path DriveMap::driveFolder(char letter) const {
  const char small = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  return root_ / std::string(1, small);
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
  const std::string path = text::cp949ToUtf8Lossy(error.windowsPath);
  switch (error.problem) {
    case PathProblem::NoSuchDrive:
      return "'" + path + "': 드라이브를 찾을 수 없습니다.";
    case PathProblem::Unc:
      return "'" + path + "': 네트워크 경로는 찾을 수 없습니다.";
    case PathProblem::NotDecodable:
      return "'" + path + "': 이름을 읽을 수 없어 찾을 수 없습니다.";
    case PathProblem::Ambiguous:
      return "'" + path + "': 대소문자만 다른 항목이 여럿 있어 찾을 수 없습니다.";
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
  if (linuxPath.size() < root.size() + 1 || linuxPath.compare(0, root.size(), root) != 0) return linuxPath;
  const char letter = linuxPath[root.size()];
  if (letter < 'a' || letter > 'z') return linuxPath;
  if (linuxPath.size() > root.size() + 1 && linuxPath[root.size() + 1] != '/') return linuxPath;
  std::string out(1, static_cast<char>(letter - 'a' + 'A'));
  out += ":\\";
  for (std::size_t i = root.size() + 2; i < linuxPath.size(); ++i) out += linuxPath[i] == '/' ? '\\' : linuxPath[i];
  return out;
}

Lookup resolveExisting(std::string_view windowsPath, const DriveMap& drives, Wildcards wildcards) {
  Lookup lookup;
  const auto decoded = text::cp949ToUtf8(windowsPath);
  if (!decoded) {
    lookup.errors.push_back(makeError(windowsPath, PathProblem::NotDecodable));
    return lookup;
  }
  PathProblem problem = PathProblem::NotFound;
  auto parsed = parse(*decoded, drives, problem);
  if (!parsed) {
    lookup.errors.push_back(makeError(windowsPath, problem));
    return lookup;
  }
  std::vector<std::string> parts = parsed->start;
  const std::size_t count = parsed->components.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& component = parsed->components[i];
    if (component == ".") continue;
    if (component == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    const std::string dir = joinPath(parsed->floor, parts);
    if (i + 1 == count && wildcards == Wildcards::Expand && hasWildcard(component)) {
      const std::u32string pattern = foldCase(component);
      const auto names =
          listMatching(dir, [&](std::string_view name) { return wildcardMatch(pattern, foldCase(name)); });
      if (names.empty()) {
        lookup.errors.push_back(makeError(windowsPath, PathProblem::NotFound));
        return lookup;
      }
      for (const auto& name : names) {
        auto withName = parts;
        withName.push_back(name);
        lookup.linuxPaths.push_back(joinPath(parsed->floor, withName));
      }
      return lookup;
    }
    std::string found;
    const Step step = findComponent(dir, component, found);
    if (step != Step::Found) {
      lookup.errors.push_back(
          makeError(windowsPath, step == Step::Ambiguous ? PathProblem::Ambiguous : PathProblem::NotFound));
      return lookup;
    }
    parts.push_back(found);
  }
  lookup.linuxPaths.push_back(joinPath(parsed->floor, parts));
  return lookup;
}

Target resolveTarget(std::string_view windowsPath, const DriveMap& drives) {
  Target target;
  const auto decoded = text::cp949ToUtf8(windowsPath);
  if (!decoded) {
    target.errors.push_back(makeError(windowsPath, PathProblem::NotDecodable));
    return target;
  }
  PathProblem problem = PathProblem::NotFound;
  auto parsed = parse(*decoded, drives, problem);
  if (!parsed) {
    target.errors.push_back(makeError(windowsPath, problem));
    return target;
  }
  std::vector<std::string> parts = parsed->start;
  bool exists = true;
  for (const auto& component : parsed->components) {
    if (component == ".") continue;
    if (component == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    if (hasWildcard(component)) {
      target.errors.push_back(makeError(windowsPath, PathProblem::Wildcard));
      return target;
    }
    if (exists) {
      std::string found;
      const Step step = findComponent(joinPath(parsed->floor, parts), component, found);
      if (step == Step::Ambiguous) {
        target.errors.push_back(makeError(windowsPath, PathProblem::Ambiguous));
        return target;
      }
      if (step == Step::Found) {
        parts.push_back(found);
        continue;
      }
      exists = false;
    }
    parts.push_back(component);
  }
  target.linuxPath = joinPath(parsed->floor, parts);
  target.exists = exists;
  return target;
}

}  // namespace devcollect::paths
