#pragma once
// The line syntax of a profile file, as the profile functions read it (the
// rules are listed in private_profile.h). Everything here works on one line
// of text in the file's encoding.

#include <optional>
#include <string_view>

namespace devcollect::profile {

// How a file's names and values are read: as code page 949, or as UTF-8 (a
// file with a byte-order mark, decoded from UTF-16 where needed, or plain
// UTF-8 text).
enum class TextEncoding { Cp949, Utf8 };

enum class LineKind {
  Blank,    // nothing but blanks
  Heading,  // "[name]": `name` is the section's name
  Entry,    // "key=value": `name` is the key
  KeyOnly,  // a line without '=': `name` is the whole line, a key without a value
};

// One line taken apart. The views point into the line given to parseLine.
struct ProfileLine {
  LineKind kind = LineKind::Blank;
  std::string_view name;
  std::string_view value;  // Entry only
};

// Takes one line apart (without its line end): trims blanks at both ends and
// around the key and the value, and cuts names and values at a NUL byte.
[[nodiscard]] ProfileLine parseLine(std::string_view line);

// The name of the section that `line` (trimmed) opens, when it is a heading:
// it starts with '[' and holds a ']'. None for any other line.
[[nodiscard]] std::optional<std::string_view> headingName(std::string_view trimmedLine);

// True when two names are equal without regard to the case of ASCII letters,
// in the encoding given (code page 949: trail bytes are compared exactly).
[[nodiscard]] bool namesEqual(std::string_view a, std::string_view b, TextEncoding encoding);

// False when the name that a line gives from the start of `text` on (`text`
// holds the rest of the line and maybe more) cannot be `name` in either
// encoding: within name.size() bytes, `text` ends its line or differs from
// `name` even without regard to ASCII case. True when it may be.
[[nodiscard]] bool mayStartWithName(std::string_view text, std::string_view name);

// A value of two bytes or more that begins and ends with the same quote (' or
// ") without those two bytes; any other value as it is.
[[nodiscard]] std::string_view unquote(std::string_view value);

// True for the profile blanks: TAB, LF, VT, FF, CR, 0x1A and space.
[[nodiscard]] constexpr bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1a'; }

// Removes the profile blanks at both ends.
[[nodiscard]] std::string_view trimBlanks(std::string_view s);

}  // namespace devcollect::profile
