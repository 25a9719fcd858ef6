#pragma once
// The parsed form of a profile file, as the profile functions read it (the
// syntax is described in private_profile.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "windows_types.h"

namespace devcollect::profile {

enum class TextEncoding { Cp949, Utf8 };

struct Entry {
  std::string key;
  std::optional<std::string> value;  // none: a line without '='
};

struct Section {
  std::string name;
  std::vector<Entry> entries;
  bool headed = true;  // false for the lines before the first heading
};

struct ProfileText {
  TextEncoding encoding = TextEncoding::Cp949;  // of the names and values below
  std::vector<Section> sections;                // in file order, duplicates kept
};

// Parses the bytes of a file: decodes a byte-order mark or plain UTF-8 to
// UTF-8, leaves anything else as code page 949.
[[nodiscard]] ProfileText parseProfile(std::string_view fileBytes);

// True when two names are equal without regard to the case of ASCII letters,
// in the encoding given (code page 949: trail bytes are compared exactly).
[[nodiscard]] bool namesEqual(std::string_view a, std::string_view b, TextEncoding encoding);

// Removes the profile blanks (TAB, LF, VT, FF, CR, 0x1A, space) at both ends.
[[nodiscard]] std::string_view trimBlanks(std::string_view s);

// GetPrivateProfileStringA on the bytes of a file already read (none: the
// file could not be read).
DWORD profileString(const std::optional<std::string>& fileBytes, LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                    LPSTR buffer, DWORD size);

}  // namespace devcollect::profile
