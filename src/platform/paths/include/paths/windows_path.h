#pragma once
// Windows paths on Linux. A Windows path (CP949 bytes) is turned into a Linux
// path (UTF-8):
//   - "X:\rest" is <drives>/x/rest; a drive is present when its folder (or a
//     symbolic link to a folder) exists under <drives>, named by its letter
//     in small or, failing that, in capital letters;
//   - '\' and '/' both separate, repeated separators count as one, a trailing
//     separator is ignored;
//   - "." and ".." resolve by name and never climb above a drive's root (or
//     above "/");
//   - every other component loses its trailing dots and spaces, as Windows
//     drops them ("A." and "A " name "A"); one left empty counts as a
//     repeated separator;
//   - each component is taken as written when it exists, else as the one entry
//     whose name matches it without regard to case;
//   - a path that begins with '/' is a Linux path: no drive, and its
//     components keep their trailing dots and spaces; any other path without
//     a drive is relative to the current folder;
//   - '*' and '?' in the last component select the matching entries, with
//     the rules of wildcard.h.
// A UNC path ("\\server\share"), a long local or device path ("\\?\C:\x",
// "\\.\x", which the shell's copy does not take), a drive with no folder and a
// name with no CP949 decoding name nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paths/file_descriptor.h"

namespace devcollect::paths {

// Where the drive letters live.
class DriveMap {
 public:
  explicit DriveMap(std::filesystem::path drivesRoot) : root_(std::move(drivesRoot)) {}

  // $XDG_DATA_HOME/devcollect/drives, or ~/.local/share/devcollect/drives when
  // XDG_DATA_HOME is unset or not absolute.
  [[nodiscard]] static DriveMap fromEnvironment();

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  // The folder of drive `letter` (either case): <root>/<small letter> when
  // that is a folder or a link to one, else <root>/<capital letter> when
  // that is; none when neither is (the drive is not present).
  [[nodiscard]] std::optional<std::filesystem::path> findDrive(char letter) const;

 private:
  std::filesystem::path root_;
};

// The drive map that the platform functions (the profile reader, the shell's
// file operation) use. Until set, DriveMap::fromEnvironment().
[[nodiscard]] DriveMap activeDriveMap();
void setActiveDriveMap(DriveMap map);

enum class PathProblem {
  NotFound,           // a component (or, with wildcards, any match) does not exist
  Ambiguous,          // more than one entry matches a component without regard to case
  Unreachable,        // the drive does not answer (pulled, its driver or network gone)
  NoSuchDrive,        // the drive letter has no folder
  Unc,                // "\\server\share" paths are not mapped
  LocalDevicePrefix,  // "\\?\C:\..." and "\\.\...": local paths the shell's copy does not take
  NotDecodable,       // the bytes are not CP949
  Wildcard,           // wildcards where the path must name one entry
};

struct PathError {
  std::string windowsPath;  // the path as given (CP949)
  PathProblem problem = PathProblem::NotFound;
};

// UTF-8 text of the error for the user, naming the path (as shownText()
// shows it).
[[nodiscard]] std::string describe(const PathError& error);

// An existing entry that a path names: its name in the folder `folder`,
// which is held open (O_PATH) since the walk went through it, and its Linux
// path for messages. Whoever works on the entry opens it by `name` in
// `folder`: nothing is looked up by the path again, so no link swapped in
// meanwhile can steer it.
struct NamedEntry {
  Fd folder;
  std::string name;
  std::string linuxPath;  // UTF-8, absolute
};

struct Lookup {
  std::vector<std::string> linuxPaths;  // UTF-8, absolute; sorted by name when a wildcard matched
  std::vector<NamedEntry> entries;      // the same entries, in the same order
  std::optional<PathError> error;       // none on success, and then linuxPaths holds one path or more
  [[nodiscard]] bool ok() const { return !error; }
};

struct Target {
  std::string linuxPath;  // UTF-8, absolute
  bool exists = false;    // false: the missing components are taken as written
  std::optional<PathError> error;
  // The deepest folder on the way that exists (the target itself when it is
  // an existing folder), open (O_PATH), and the names below it that do not
  // exist yet, in order. Not valid when the target exists and is no folder.
  Fd deepest;
  std::vector<std::string> missing;
  [[nodiscard]] bool ok() const { return !error; }
};

enum class Wildcards { Expand, Literal };

// The existing entries that `windowsPath` names: one, or with Wildcards::Expand
// every entry that the last component's pattern matches (none: NotFound).
// Each component is looked up once, by name in the folder before it, which
// is held open from there on.
[[nodiscard]] Lookup resolveExisting(std::string_view windowsPath, const DriveMap& drives,
                                     Wildcards wildcards = Wildcards::Expand);

// The entry that `windowsPath` names, which need not exist: components are
// resolved while they exist and the rest are taken as written. Wildcards are
// an error here.
[[nodiscard]] Target resolveTarget(std::string_view windowsPath, const DriveMap& drives);

// How the user knows a Linux path: "X:\rest" for a path under a drive's
// folder, the Linux path itself otherwise (UTF-8 both), as shownText() shows
// it.
[[nodiscard]] std::string displayPath(const std::string& linuxPath, const DriveMap& drives);

}  // namespace devcollect::paths
