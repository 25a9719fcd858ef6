#pragma once
// The names a drive refuses. Linux's own file systems take any byte but '/'
// and NUL. The Windows ones (FAT, exFAT, NTFS with its Windows names), through
// the kernel or through FUSE, refuse some characters (" * : < > ? \ | and
// the control characters), names that end in a dot or a space, device names
// such as CON or LPT1, bytes that are no UTF-8, or everything beyond ASCII:
// each driver its own selection, and what it answers differs too (EINVAL,
// EPERM, ENOENT, EILSEQ). A file's bytes are written before it gets its
// name, so a name the drive would refuse must be known before: each kind of
// such a character is tried once per copy, the first time a name holds it,
// by creating and at once removing a probe file in the copy's probe folder
// (work_folder.h), and the answer is kept for the rest of the copy.

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "shell/work_folder.h"

namespace devcollect::shell {

// What of a name the drive refuses, in the user's words (UTF-8, Korean).
struct NameRefusal {
  std::string what;
};

class RefusedNames {
 public:
  // Learns the drive of the open folder `destination`, where `probes` are
  // made when one is needed. On a file system known to take every name
  // (ext4, xfs, btrfs, tmpfs, overlayfs and the like) nothing is ever
  // probed. Call once, before any check().
  void learn(int destination, WorkFolder& probes);

  // What of `name` (one component) the drive refuses; nothing when it takes
  // it, or when it cannot be asked (the probe folder cannot be made: then the
  // creation itself tells). Safe from any thread.
  [[nodiscard]] std::optional<NameRefusal> check(std::string_view name);

 private:
  enum class Answer : unsigned char { Unknown, Taken, Refused };
  // The kinds of character or name that some drive refuses.
  enum Kind : std::size_t {
    kTrailingDot = 128,  // below: one per ASCII character
    kTrailingSpace,
    kDeviceName,
    kBeyondAscii,
    kNotUtf8,
    kKinds
  };

  [[nodiscard]] bool refuses(std::size_t kind, std::string_view sample);
  [[nodiscard]] Answer probe(std::size_t kind, std::string_view sample);

  bool takesEverything_ = true;
  std::array<std::atomic<Answer>, kKinds> answers_{};
  WorkFolder* work_ = nullptr;
};

}  // namespace devcollect::shell
