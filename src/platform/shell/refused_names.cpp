#include "shell/refused_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "paths/shown_text.h"
#include "shell/file_systems.h"
#include "text/unicode.h"

namespace devcollect::shell {
namespace {

// Characters that the Windows file systems never take.
bool windowsRefuses(unsigned char c) {
  switch (c) {
    case '"':
    case '*':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      return c < 0x20;
  }
}

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case, with or without an
// extension: Windows keeps these names for its devices.
bool isDeviceName(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  for (char& c : base) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9';
}

std::string shownCharacter(unsigned char c) {
  char shown[16];
  if (c < 0x20) {
    std::snprintf(shown, sizeof shown, "U+%04X", c);
  } else {
    std::snprintf(shown, sizeof shown, "'%c'", c);
  }
  return shown;
}

// A character beyond ASCII as the message shows it: itself between quotes,
// or its code where a window would lay it out as something else than a
// character of the name (a direction control, a line separator).
std::string shownSequence(std::string_view sequence) {
  if (paths::shownText(sequence) == sequence) return "'" + std::string(sequence) + "'";
  char shown[16];
  std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(text::codePointAt(sequence, 0, sequence.size())));
  return shown;
}

void addPart(std::string& what, const std::string& part) {
  if (!what.empty()) what += ", ";
  what += part;
}

// Whether a probe that failed in the copy's own fresh folder says that the
// drive does not take the name: drivers answer so as they please (EINVAL
// from the kernel's and ntfs-3g, EPERM from fusefat 0.1, EIO and ENOENT from
// fusefat 0.3, ENOENT from exfat-fuse, EILSEQ for bytes that do not
// convert). Only a drive that is full, read-only, out of resources or gone
// tells nothing of the name.
bool isRefusal(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case EINTR:
    case EAGAIN:
    case ENOTCONN:
    case ENOMEDIUM:
    case ECONNABORTED:
      return false;
    default:
      return true;
  }
}

}  // namespace

void RefusedNames::learn(int destination, WorkFolder& probes) {
  takesEverything_ = takesEveryName(destination);
  work_ = &probes;
}

std::optional<NameRefusal> RefusedNames::check(std::string_view name) {
  if (takesEverything_ || name.empty()) return std::nullopt;
  std::string what;
  if (!text::isValidUtf8(name)) {
    if (refuses(kNotUtf8, "\xff")) return NameRefusal{"UTF-8로 읽을 수 없는 이름"};
  }
  std::string refusedCharacters;
  bool seen[128] = {};
  bool beyondAsciiShown = false;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) {
      const std::size_t length = text::utf8SequenceAt(name, i);
      if (length == 0) {
        ++i;
        continue;
      }
      if (!beyondAsciiShown && refuses(kBeyondAscii, name.substr(i, length))) {
        addPart(what, "ASCII 밖의 문자(한글 등) " + shownSequence(name.substr(i, length)));
        beyondAsciiShown = true;
      }
      i += length;
      continue;
    }
    if (windowsRefuses(c) && !seen[c]) {
      seen[c] = true;
      if (refuses(c, std::string(1, static_cast<char>(c)))) addPart(refusedCharacters, shownCharacter(c));
    }
    ++i;
  }
  if (!refusedCharacters.empty()) addPart(what, "쓸 수 없는 문자 " + refusedCharacters);
  if (name != "." && name != "..") {
    if (name.back() == '.' && refuses(kTrailingDot, ".")) addPart(what, "이름 끝의 점");
    if (name.back() == ' ' && refuses(kTrailingSpace, " ")) addPart(what, "이름 끝의 공백");
  }
  if (isDeviceName(name) && text::isValidUtf8(name) && refuses(kDeviceName, name)) {
    addPart(what, "Windows의 장치 이름 " + std::string(name.substr(0, name.find('.'))));
  }
  if (what.empty()) return std::nullopt;
  return NameRefusal{what};
}

bool RefusedNames::refuses(std::size_t kind, std::string_view sample) {
  Answer answer = answers_[kind].load();
  if (answer == Answer::Unknown) answer = probe(kind, sample);
  return answer == Answer::Refused;
}

RefusedNames::Answer RefusedNames::probe(std::size_t kind, std::string_view sample) {
  // A device name is tried as it is, a final dot or space at the end, any
  // other character inside a name of its own kind: fusefat 0.3 reads a
  // backslash as a separator, drops one at the end and refuses one inside.
  // Names of their own keep probes apart also where the drive folds case.
  const bool atEnd = kind == kTrailingDot || kind == kTrailingSpace;
  std::string name = std::string(sample);
  if (kind != kDeviceName) name = "x" + std::to_string(kind) + name + (atEnd ? "" : "y");
  const Answer answer = work_->run(
      [&](int folder) {
        if (const Answer known = answers_[kind].load(); known != Answer::Unknown) return known;
        const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return isRefusal(errno) ? Answer::Refused : Answer::Unknown;
        close(fd);
        Answer made = Answer::Taken;
        if (kind == kTrailingDot || kind == kTrailingSpace) {
          // The kernel's vfat and exfat drop a final dot or space and keep
          // the rest: the name would not be the one copied.
          const std::string shortened = name.substr(0, name.size() - 1);
          struct stat st {};
          if (fstatat(folder, shortened.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            made = Answer::Refused;
            unlinkat(folder, shortened.c_str(), 0);
          }
        }
        unlinkat(folder, name.c_str(), 0);
        return made;
      },
      Answer::Unknown);
  // Unknown: full, read-only, gone; the creation itself will tell.
  if (answer != Answer::Unknown) answers_[kind].store(answer);
  return answer;
}

}  // namespace devcollect::shell
