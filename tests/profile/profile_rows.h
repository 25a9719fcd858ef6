/*
 * Builds one table of lookups with their exact answers, on the first call, and hands every caller
 * a reference to that same table. Small builders make most rows: one for single values, one for
 * values cut by the buffer, one for lists, with two helpers for Hangul and UTF-16 input. Whether
 * section and key are present decides what a row asks for. Texts are held as std::string because
 * files and answers may contain zero bytes. Arguments and answers are in CP949 whatever the file's
 * encoding, so non-ASCII ones pass through text::ansi.
 */
#pragma once
// Lookups of GetPrivateProfileStringA as plain data: the file's bytes, the
// arguments, and what Windows gives back. The same rows run against our
// reader and, in the Windows build, against kernel32's; rows that depend on
// the Linux side (drive mapping, FIFOs, permissions, file sizes, files
// without a byte-order mark saved as UTF-8) are in profile_test.cpp.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "text/ansi_text.h"

namespace devcollect::testing {

// Filled by position in the builders and in one row of the table, so a field that is added or
// moved changes the meaning of all of them.
struct ProfileRow {
  // Only the pointer is kept; pass a string literal, which outlives the table.
  const char* name;
  std::optional<std::string> file;     // none: no file at the path
  std::optional<std::string> section;  // none: a null section (the list of section names)
  std::optional<std::string> key;      // none: a null key (the list of the section's keys)
  std::string defaultValue;
  std::uint32_t size;   // the buffer size handed over
  // Leaves out the closing zero: 5,000 bytes in a buffer of 2,048 give 2047, and a buffer of one
  // byte gives 0. In a list the zero after each name is counted and the one that ends the list is
  // not, so k1 and k2 give 6.
  std::uint32_t count;  // the count returned
  std::string bytes;    // the first `count` bytes of the buffer; a zero byte follows them
};

namespace rows {

// A lookup of one value with the 2,048-byte buffer the program uses.
inline ProfileRow value(const char* name, std::optional<std::string> file, std::string section, std::string key,
                        std::string defaultValue, std::string expected) {
  // Taken before `expected` is moved into the row. A row that should fall back to the default
  // simply names the default as its expected text.
  const auto count = static_cast<std::uint32_t>(expected.size());
  return {name, std::move(file), std::move(section), std::move(key), std::move(defaultValue),
          2048, count,           std::move(expected)};
}

// The value of k in section S, `value` as written, through a buffer of
// `size` bytes: its first `count` bytes come back.
inline ProfileRow cut(const char* name, const std::string& value, std::uint32_t size, std::uint32_t count) {
  // The count is given by hand because it is the point of these rows. "ab" and 1,023 syllables
  // make 2,048 bytes, one more than fits; the byte at index 2046 would be a lead byte without its
  // partner, so the count is 2046, not 2047. The value goes into the file as it is, so it must
  // hold no line end, outer blanks or outer quotes, which the reader would treat specially.
  return {name, "[S]\nk=" + value + "\n", "S", "k", "", size, count, value.substr(0, count)};
}

// `expected` includes the zero after each complete name but not the zero that ends the list. Write
// it with an explicit length, as in std::string("k1\0k2\0", 6), because a plain literal would stop
// at its first zero. When a list is too long the count is the size less two: the list k1, k2 needs
// 7 bytes, so size 5 gives "k1" and its zero (3), and size 6 also the 'k' of the next name (4).
inline ProfileRow listing(const char* name, std::string file, std::optional<std::string> section,
                          std::optional<std::string> key, std::uint32_t size, std::string expected) {
  const auto count = static_cast<std::uint32_t>(expected.size());
  return {name, std::move(file), std::move(section), std::move(key), "", size, count, std::move(expected)};
}

// Each syllable takes two bytes in CP949, so hangul(1023) is 2,046 bytes long. One ASCII letter in
// front moves every lead byte to an odd index, which decides whether a cut at 2,047 bytes falls
// between syllables or inside one.
inline std::string hangul(int syllables) {
  std::string s;
  for (int i = 0; i < syllables; ++i) s += text::ansi("한");
  return s;
}

// A file in UTF-16 with its byte-order mark. The texts are BMP-only: each
// UTF-8 character becomes one UTF-16 unit.
inline std::string utf16(const std::string& utf8, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    // Plain char may be signed; without the cast the bytes from 0x80 up would be negative and pass
    // for ASCII in the comparisons below.
    const auto b = static_cast<unsigned char>(utf8[i]);
    unsigned cp = b;
    std::size_t n = 1;
    // Tested before 0xC0, since a three-byte lead satisfies that comparison too.
    if (b >= 0xE0) {
      // Joins 4, 6 and 6 bits: EA B2 BD gives 0xA000 + 0xC80 + 0x3D = 0xACBD. The following bytes
      // are read without a check, so the text must be well-formed UTF-8.
      cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
      n = 3;
    } else if (b >= 0xC0) {
      cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      n = 2;
    }
    const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
    // Built from a list of two chars so that zero bytes survive: '[' becomes 5B 00 in
    // little-endian order, and appending it as a C string would lose the 00.
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    i += n;
  }
  return out;
}

}  // namespace rows

// gtest names a row by this, found next to the row's type.
inline void PrintTo(const ProfileRow& row, std::ostream* os) { *os << row.name; }

// A static inside the function is built on first use, so the table is ready even when test
// registration in another source file asks for it during start-up. The reference stays valid until
// the program ends.
inline const std::vector<ProfileRow>& profileRows() {
  using rows::cut;
  using rows::hangul;
  using rows::listing;
  using rows::utf16;
  using rows::value;
  using text::ansi;
  // Explicit lengths in the NUL rows count the zero byte: "[S]\nk=ab\0cd\n" is 12 bytes. In the
  // CP949 rows 0x41 is the second half of a character, not the letter A, so 81 41 and 81 61 are
  // different keys although A and a are equal elsewhere. Several rows use "dflt" to tell an entry
  // that is found empty, which returns the empty text, from one that is not found.
  static const std::vector<ProfileRow> table = {
      value("plain entry", "[S]\nk=v\n", "S", "k", "", "v"),
      value("section name in other case", "[device name]\nk=v\n", "Device Name", "k", "", "v"),
      value("key in other case", "[S]\nnetwork card=LAN\n", "S", "NetWork Card", "", "LAN"),
      value("blank inside a key matters", "[S]\nMain Board=x\n", "S", "MainBoard", "", ""),
      value("double quotes removed", "[S]\nk=\"Audio B\"\n", "S", "k", "", "Audio B"),
      value("single quotes removed", "[S]\nk='Audio B'\n", "S", "k", "", "Audio B"),
      value("quotes removed once", "[S]\nk=\"\"a\"\"\n", "S", "k", "", "\"a\""),
      value("inner quotes kept", "[S]\nk=\"a\"b\"\n", "S", "k", "", "a\"b"),
      value("different quotes kept", "[S]\nk='a\"\n", "S", "k", "", "'a\""),
      value("lone quote kept", "[S]\nk=\"\n", "S", "k", "", "\""),
      value("two quotes give the empty text", "[S]\nk=''\n", "S", "k", "dflt", ""),
      value("empty value is found, not the default", "[S]\nk=\n", "S", "k", "dflt", ""),
      value("key without '=' gives the default", "[S]\nk\n", "S", "k", "dflt", "dflt"),
      value("key without '=' hides a later entry", "[S]\nk\nk=v\n", "S", "k", "dflt", "dflt"),
      value("first of two equal keys wins", "[S]\nk=1\nK=2\n", "S", "k", "", "1"),
      value("only the first section of a name is searched", "[S]\na=1\n[s]\nb=2\n", "S", "b", "", ""),
      value("lines before the first heading: the empty section", "k=v\n[S]\nk=w\n", "", "k", "", "v"),
      value("the empty section searched only once", "k=v\n[]\nj=w\n", "", "j", "dflt", "dflt"),
      value("blank lines before the first heading make no section", "\n \n[]\nj=w\n", "", "j", "", "w"),
      value("entry of the empty key", "[S]\n=v\n", "S", "", "", "v"),
      value("empty key without such entry gives the default", "[S]\nk=v\n", "S", "", "", ""),
      value("CR line ends", "[S]\rk=v\r", "S", "k", "", "v"),
      value("CRLF line ends", "[S]\r\nk=v\r\n", "S", "k", "", "v"),
      value("runs of line ends", "[S]\r\r\n\n\rk=v", "S", "k", "", "v"),
      value("last line without line end", "[S]\nk=v", "S", "k", "", "v"),
      value("blanks trimmed everywhere", "\t [ S ] \f\n \v k \t= \x1a v \r\n", "S", "k", "", "v"),
      value("blank lines ignored", "\n\n[S]\n \t \nk=v\n", "S", "k", "", "v"),
      value("text after the heading's ']' ignored", "[S] rest\nk=v\n", "S", "k", "", "v"),
      value("heading name runs to the last ']'", "[a]b]\nk=v\n", "a]b", "k", "", "v"),
      value("'[' without ']' is an ordinary line", "[S]\n[T\nk=v\n", "S", "k", "", "v"),
      value("'[' inside a line opens no section", "x[S]\nk=1\na=[S]\nk=2\n[S]\nk=3\n", "S", "k", "", "3"),
      value("headings that begin like the section name others", "[Se]\nk=1\n[Sec x]\nk=2\n[SECT]\nk=3\n[ sec ]\nk=4\n",
            "Sec", "k", "", "4"),
      value("';' starts no comment", "[S]\n;k=v\n", "S", ";k", "", "v"),
      value("'#' and ';' in a value kept", "[S]\nk=v ;c #d\n", "S", "k", "", "v ;c #d"),
      value("value runs past a second '='", "[S]\nk=a=b\n", "S", "k", "", "a=b"),
      value("backslashes kept", "[S]\nk=D:\\\\Drivers\\Video\\\n", "S", "k", "", "D:\\\\Drivers\\Video\\"),
      value("NUL ends a value", std::string("[S]\nk=ab\0cd\n", 12), "S", "k", "", "ab"),
      value("NUL ends a key", std::string("[S]\nk\0x=v\n", 10), "S", "k", "", "v"),
      value("NUL ends neither line nor file", std::string("[S]\na=1\0\nb=2\n", 13), "S", "b", "", "2"),
      value("section and key arguments trimmed", "[S]\nk=v\n", " \tS ", "\tk ", "", "v"),
      value("default loses its trailing spaces", "[S]\n", "S", "k", "d  ", "d"),
      value("no such section", "[S]\nk=v\n", "T", "k", "dflt", "dflt"),
      value("no file", std::nullopt, "S", "k", "dflt", "dflt"),
      value("empty file", "", "S", "k", "dflt", "dflt"),
      value("CP949 value as it stands", "[S]\nk=" + ansi("그래픽 카드") + "\n", "S", "k", "", ansi("그래픽 카드")),
      value("CP949 key matched with ASCII folded", "[S]\n" + ansi("한") + "A=v\n", "S", ansi("한") + "a", "", "v"),
      value("CP949 second byte never folded", "[S]\n\x81\x41=v\n", "S", "\x81\x61", "dflt", "dflt"),
      value("CP949 second byte as written", "[S]\n\x81\x41=v\n", "S", "\x81\x41", "dflt", "v"),
      value("CP949 Hangul that is also two-byte UTF-8", "[S]\nk=" + ansi("타") + "\n", "S", "k", "", ansi("타")),
      value("UTF-8 with mark: value in CP949", "\xEF\xBB\xBF[S]\nk=그래픽\n", "S", "k", "", ansi("그래픽")),
      value("UTF-8 with mark: Hangul names", "\xEF\xBB\xBF[경로]\n비디오=D:\\v\n", ansi("경로"), ansi("비디오"), "",
            "D:\\v"),
      value("UTF-8 with mark: character without CP949 form", "\xEF\xBB\xBF[S]\nk=a\xF0\x9F\x98\x80z\n", "S", "k", "",
            "a?z"),
      value("UTF-16 LE with mark", utf16("[경로]\r\nk=소리\r\n", false), ansi("경로"), "K", "", ansi("소리")),
      value("UTF-16 BE with mark", utf16("[S]\nk=소리", true), "s", "k", "", ansi("소리")),
      value("quotes removed in a Unicode file", "\xEF\xBB\xBF[S]\nk='소리'\n", "S", "k", "", ansi("소리")),
      cut("2047 bytes come back whole", std::string(2047, 'x'), 2048, 2047),
      cut("2048 bytes are cut to 2047", std::string(2048, 'x'), 2048, 2047),
      cut("a long value is cut to 2047", std::string(5000, 'x'), 2048, 2047),
      cut("Hangul that fits exactly", "a" + hangul(1023), 2048, 2047),
      cut("cut inside a Hangul syllable drops its lead byte", "ab" + hangul(1023), 2048, 2046),
      cut("cut between two syllables", hangul(1100), 2048, 2046),
      cut("buffer of one byte", "value", 1, 0),
      cut("small buffer", "value", 4, 3),
      {"a default is cut like a value", std::nullopt, "S", "k", "a" + hangul(1100), 2048, 2047,
       ("a" + hangul(1100)).substr(0, 2047)},
      listing("section names: every heading in the file's order", "x=1\n[A]\nk1=v\nk2=\n[B]\n[a]\nk3=w\n", std::nullopt,
              "ignored", 64, std::string("A\0B\0a\0", 6)),
      listing("keys of the first section of a name", "x=1\n[A]\nk1=v\nk2=\n[B]\n[a]\nk3=w\n", "a", std::nullopt, 64,
              std::string("k1\0k2\0", 6)),
      listing("a line without '=' is not listed", "[A]\nk1=v\nk2\nk3=w\n", "A", std::nullopt, 64,
              std::string("k1\0k3\0", 6)),
      listing("an empty key is not listed", "[A]\n=v\nk=w\n", "A", std::nullopt, 64, std::string("k\0", 2)),
      listing("an empty section name is not listed", "[A]\n[]\n[ ]\n[B]\n", std::nullopt, std::nullopt, 64,
              std::string("A\0B\0", 4)),
      listing("a list that does not fit ends in two zeros", "[A]\nk1=v\nk2=w\n", "A", std::nullopt, 5,
              std::string("k1\0", 3)),
      listing("a list cut inside a name", "[A]\nk1=v\nk2=w\n", "A", std::nullopt, 6, std::string("k1\0k", 4)),
      listing("section names of a Unicode file in CP949", "\xEF\xBB\xBF[경로]\n[소리]\n", std::nullopt, std::nullopt,
              64, ansi("경로") + '\0' + ansi("소리") + '\0'),
  };
  return table;
}

}  // namespace devcollect::testing
