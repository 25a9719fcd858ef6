#include "profile/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "paths/windows_path.h"
#include "profile/profile_text.h"
#include "text/ansi_text.h"

namespace {

using devcollect::profile::ProfileText;
using devcollect::profile::TextEncoding;

// The whole file, or nothing when it cannot be opened as a regular file. The
// open does not block on a FIFO and never creates anything.
std::optional<std::string> readProfileFile(LPCSTR windowsPath) {
  const auto lookup = devcollect::paths::resolveExisting(windowsPath, devcollect::paths::activeDriveMap(),
                                                         devcollect::paths::Wildcards::Literal);
  if (!lookup.ok()) return std::nullopt;
  const int fd = open(lookup.linuxPaths.front().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string bytes;
    char chunk[65536];
    for (;;) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) content = std::move(bytes);
        break;
      }
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return content;
}

// An argument in the file's encoding, trimmed as names are.
std::string argumentIn(LPCSTR cp949, TextEncoding encoding) {
  const std::string trimmed(devcollect::profile::trimBlanks(cp949));
  return encoding == TextEncoding::Utf8 ? devcollect::text::cp949ToUtf8Lossy(trimmed) : trimmed;
}

const devcollect::profile::Section* findSection(const ProfileText& profile, const std::string& name) {
  for (const auto& section : profile.sections) {
    if (devcollect::profile::namesEqual(section.name, name, profile.encoding)) return &section;
  }
  return nullptr;
}

// The value found, in code page 949, or nothing when the default applies.
std::optional<std::string> lookUp(const ProfileText& profile, LPCSTR section, LPCSTR key) {
  const auto* found = findSection(profile, argumentIn(section, profile.encoding));
  if (found == nullptr) return std::nullopt;
  const std::string wanted = argumentIn(key, profile.encoding);
  for (const auto& entry : found->entries) {
    if (!devcollect::profile::namesEqual(entry.key, wanted, profile.encoding)) continue;
    if (!entry.value) return std::nullopt;
    std::string value = *entry.value;
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return profile.encoding == TextEncoding::Utf8 ? devcollect::text::utf8ToCp949(value) : value;
  }
  return std::nullopt;
}

// Copies `value` cut to the buffer, never splitting a double-byte character.
DWORD placeValue(const std::string& value, LPSTR buffer, DWORD size) {
  std::size_t keep = 0;
  while (keep < value.size()) {
    const std::size_t next = keep + devcollect::text::cp949CharLength(value, keep);
    if (next > size - 1) break;
    keep = next;
  }
  std::memcpy(buffer, value.data(), keep);
  buffer[keep] = '\0';
  return static_cast<DWORD>(keep);
}

// Copies a list of zero-ended names and the list's closing zero.
DWORD placeList(const std::string& list, LPSTR buffer, DWORD size) {
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

std::string listOf(const ProfileText& profile, LPCSTR section) {
  std::string list;
  auto add = [&](const std::string& name) {
    const std::string cp949 = profile.encoding == TextEncoding::Utf8 ? devcollect::text::utf8ToCp949(name) : name;
    list += cp949;
    list += '\0';
  };
  if (section == nullptr) {
    for (std::size_t i = 0; i < profile.sections.size(); ++i) {
      const auto& name = profile.sections[i].name;
      if (profile.sections[i].headed && findSection(profile, name) == &profile.sections[i]) add(name);
    }
  } else if (const auto* found = findSection(profile, argumentIn(section, profile.encoding))) {
    for (const auto& entry : found->entries) add(entry.key);
  }
  return list;
}

}  // namespace

DWORD devcollect::profile::profileString(const std::optional<std::string>& fileBytes, LPCSTR section, LPCSTR key,
                                         LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  const ProfileText profile = fileBytes ? parseProfile(*fileBytes) : ProfileText{};
  if (section == nullptr || key == nullptr) return placeList(listOf(profile, section), buffer, size);
  if (auto value = lookUp(profile, section, key)) return placeValue(*value, buffer, size);

  std::string fallback = defaultValue != nullptr ? defaultValue : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
  return placeValue(fallback, buffer, size);
}

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
  if (lpReturnedString == nullptr || nSize == 0) return 0;
  const auto bytes = lpFileName != nullptr ? readProfileFile(lpFileName) : std::nullopt;
  return devcollect::profile::profileString(bytes, lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize);
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  (void)lpFileName;
  return lpAppName == nullptr && lpKeyName == nullptr && lpString == nullptr ? 1 : 0;
}
