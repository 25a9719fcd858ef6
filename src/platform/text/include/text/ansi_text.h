#pragma once
// Conversions between the program's ANSI text (Korean code page 949) and
// UTF-8, the encoding of Linux file names and of Qt. (UTF-16 and UTF-8
// checks: text/unicode.h.) The conversions are glibc's iconv on Linux
// (cp949_iconv.cpp) and the system's table on Windows (cp949_win32.cpp), with
// the same results.

#include <optional>
#include <string>
#include <string_view>

namespace devcollect::text {

// True for a byte that starts a double-byte character of code page 949.
[[nodiscard]] constexpr bool isCp949LeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Byte length (1 or 2) of the code page 949 character starting at `pos`.
// A lead byte with no byte after it counts as a character of one byte.
[[nodiscard]] std::size_t cp949CharLength(std::string_view bytes, std::size_t pos);

// CP949 to UTF-8. Empty when a byte sequence has no CP949 decoding.
[[nodiscard]] std::optional<std::string> cp949ToUtf8(std::string_view cp949);

// CP949 to UTF-8 for display: undecodable bytes become U+FFFD.
[[nodiscard]] std::string cp949ToUtf8Lossy(std::string_view cp949);

// UTF-8 to CP949. A character with no CP949 form, and each byte of an invalid
// UTF-8 sequence, becomes '?'.
[[nodiscard]] std::string utf8ToCp949(std::string_view utf8);

// A text the program writes in its source as UTF-8 and uses as CP949 bytes.
// Each literal is converted once, where it is defined:
//   static const std::string kDone = ansi("복사를 완료하였습니다.");
[[nodiscard]] inline std::string ansi(std::string_view utf8) { return utf8ToCp949(utf8); }

}  // namespace devcollect::text
