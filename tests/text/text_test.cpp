// The text layer: conversions between CP949, UTF-8 and UTF-16, and the
// checks that tell which encoding a byte stream is in.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/row_name.h"
#include "text/ansi_text.h"
#include "text/cp949_check.h"
#include "text/unicode.h"

namespace {

using namespace devcollect::text;

enum class Conversion { Cp949ToUtf8, Cp949ToUtf8Lossy, Utf8ToCp949, Utf16LeToUtf8, Utf16BeToUtf8 };

// The input is a std::string because UTF-16 text holds zero bytes; such rows give their length, or
// the string would end at the first zero.
struct ConversionCase {
  const char* name;
  Conversion conversion;
  std::string input;
  std::optional<std::string> expected;  // none: no conversion exists
};

// These two stand above the tables that copy them: objects of one source file are initialized in
// the order of their definitions.
const std::string kHangulCp949 = "\xC7\xD1\xB1\xDB";  // 한글
const std::string kExtendedCp949 = "\x81\x41";        // 갂, of the extension beyond KS X 1001

// In the surrogate row, 3D D8 00 DE reads as D83D DE00, which is 10000 + (3D << 10) + 200 =
// U+1F600 in hexadecimal, or F0 9F 98 80 in UTF-8. Where a letter follows a hex escape, the
// literal is split in two, since "\xD8a" would take the a as another digit.
const ConversionCase kConversionCases[] = {
    {"Hangul from CP949", Conversion::Cp949ToUtf8, kHangulCp949, "한글"},
    {"Hangul to CP949", Conversion::Utf8ToCp949, "한글", kHangulCp949},
    {"extended Hangul from CP949", Conversion::Cp949ToUtf8, kExtendedCp949, "갂"},
    {"extended Hangul to CP949", Conversion::Utf8ToCp949, "갂", kExtendedCp949},
    {"ASCII passes both ways", Conversion::Cp949ToUtf8, "D:\\Drivers", "D:\\Drivers"},
    {"a lone lead byte has no decoding", Conversion::Cp949ToUtf8, "a\xB0", std::nullopt},
    {"a lone lead byte shown as U+FFFD", Conversion::Cp949ToUtf8Lossy, "a\xB0", "a\xEF\xBF\xBD"},
    {"an unassigned pair shown as U+FFFD", Conversion::Cp949ToUtf8Lossy, "\xA2\xE8z", "\xEF\xBF\xBDz"},
    {"a character without CP949 form becomes '?'", Conversion::Utf8ToCp949, "a\xF0\x9F\x98\x80z", "a?z"},
    {"each byte of broken UTF-8 becomes '?'", Conversion::Utf8ToCp949, "a\xC3z", "a?z"},
    {"UTF-16 LE Hangul", Conversion::Utf16LeToUtf8, std::string("\x5C\xD5\x00\xAE", 4), "한글"},
    {"UTF-16 BE Hangul", Conversion::Utf16BeToUtf8, std::string("\xD5\x5C\xAE\x00", 4), "한글"},
    {"UTF-16 surrogate pair", Conversion::Utf16LeToUtf8, std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
    {"UTF-16 unpaired high surrogate", Conversion::Utf16LeToUtf8,
     std::string("\x3D\xD8"
                 "a\0",
                 4),
     "\xEF\xBF\xBD"
     "a"},
    {"UTF-16 unpaired low surrogate", Conversion::Utf16LeToUtf8,
     std::string("\x00\xDE"
                 "a\0",
                 4),
     "\xEF\xBF\xBD"
     "a"},
    {"UTF-16 high surrogate at the end", Conversion::Utf16LeToUtf8, std::string("a\0\x3D\xD8", 4), "a\xEF\xBF\xBD"},
    {"UTF-16 odd final byte", Conversion::Utf16LeToUtf8, std::string("a\0b", 3), "a\xEF\xBF\xBD"},
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

// UTF-16 through the streaming decoder, in chunks of `chunk` bytes.
std::string utf16InChunks(const std::string& bytes, bool bigEndian, std::size_t chunk) {
  // One decoder serves all chunks, as it has to remember a half unit or a high surrogate from one
  // feed to the next. The chunk size must be above zero, or the loop would not advance.
  Utf16Decoder decoder(bigEndian);
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += chunk) decoder.feed(std::string_view(bytes).substr(i, chunk), out);
  // Only this call tells the decoder that nothing follows, so that an odd byte or a high surrogate
  // left at the end can be replaced.
  decoder.finish(out);
  return out;
}

class ConversionTable : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTable, ConvertsOrRefuses) {
  const ConversionCase& c = GetParam();
  switch (c.conversion) {
    case Conversion::Cp949ToUtf8:
      EXPECT_EQ(cp949ToUtf8(c.input), c.expected);
      break;
    case Conversion::Cp949ToUtf8Lossy:
      // A plain string equals an optional only when that holds a value, so a row without an
      // expected text would fail here and in the CP949 encoding case.
      EXPECT_EQ(cp949ToUtf8Lossy(c.input), c.expected);
      break;
    case Conversion::Utf8ToCp949:
      EXPECT_EQ(utf8ToCp949(c.input), c.expected);
      break;
    case Conversion::Utf16LeToUtf8:
    case Conversion::Utf16BeToUtf8: {
      const bool bigEndian = c.conversion == Conversion::Utf16BeToUtf8;
      EXPECT_EQ(utf16ToUtf8(c.input, bigEndian), c.expected);
      // Chunks of one byte split every 16-bit unit; chunks of three cut a surrogate pair inside
      // its second unit, as 3D D8 00 | DE.
      for (const std::size_t chunk : {1, 3}) EXPECT_EQ(utf16InChunks(c.input, bigEndian, chunk), c.expected) << chunk;
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ConversionTable, ::testing::ValuesIn(kConversionCases), devcollect::testing::RowName());

// The two encodings overlap: C5 B8 is valid in both, so validity alone cannot tell them apart. The
// long sequence is a further sign, which the two-byte rows lack.
struct CheckCase {
  const char* name;
  std::string bytes;
  bool utf8;          // well-formed UTF-8
  bool longSequence;  // holds a UTF-8 sequence of three or four bytes
  bool cp949;         // valid code page 949
};

const CheckCase kCheckCases[] = {
    {"ASCII is both", "[S]\nk=v\n", true, false, true},
    {"Hangul in UTF-8", "한글", true, true, false},
    {"CP949 Hangul that is also two-byte UTF-8", "\xC5\xB8", true, false, true},
    {"CP949 Hangul", kHangulCp949, false, false, true},
    {"two-byte UTF-8 that is CP949 too", "\xC3\x84", true, false, true},
    {"two-byte UTF-8 that is not CP949", "\xC5\x80", true, false, false},
    {"four-byte UTF-8", "\xF0\x9F\x98\x80", true, true, false},
    {"overlong UTF-8", "\xC0\x80", false, false, false},
    {"UTF-8 surrogate", "\xED\xA0\x80", false, false, false},
    {"UTF-8 cut short", "a\xED\x95", false, false, false},
    {"a lone CP949 lead byte at the end", "a\xB0", false, false, false},
    {"an unassigned CP949 pair", "\xA2\xE8", false, false, false},
    {"0x80 and 0xFF are neither", "\x80\xFF", false, false, false},
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTable, TellsTheEncoding) {
  const CheckCase& c = GetParam();
  // One byte at a time splits each CP949 pair, and two at a time splits a three-byte sequence, as
  // ED 95 | 9C. The answers must not depend on the cuts.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, c.bytes.size()}) {
    // Both checks carry state between feeds, so each chunk size starts with new ones.
    Utf8Check utf8;
    Cp949Check cp949;
    for (std::size_t i = 0; i < c.bytes.size(); i += chunk) {
      utf8.feed(std::string_view(c.bytes).substr(i, chunk));
      cp949.feed(std::string_view(c.bytes).substr(i, chunk));
    }
    // Asked after the last feed, so a sequence still open, as in "a" ED 95, counts as invalid.
    EXPECT_EQ(utf8.valid(), c.utf8) << "chunks of " << chunk;
    // For bytes that are not UTF-8 the row's longSequence is not compared.
    if (c.utf8) {
      EXPECT_EQ(utf8.sawLongSequence(), c.longSequence) << "chunks of " << chunk;
    }
    EXPECT_EQ(cp949.valid(), c.cp949) << "chunks of " << chunk;
  }
  // The check of a whole string must agree with the streaming one.
  EXPECT_EQ(isValidUtf8(c.bytes), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Streams, CheckTable, ::testing::ValuesIn(kCheckCases), devcollect::testing::RowName());

// The checks skip ASCII many bytes at a time: the first byte of 0x80 or
// above is found wherever it stands in or after such a stretch.
TEST(AsciiPrefixLength, EndsAtTheFirstHighByteWhereverItStands) {
  // The sizes lie on and around multiples of 8 and 64, where a scan by blocks would change its
  // step.
  for (const std::size_t size : {0, 1, 7, 8, 9, 63, 64, 65, 130}) {
    // The last round, with high equal to size, leaves the string pure ASCII, and the expected
    // length is then the whole size.
    for (std::size_t high = 0; high <= size; ++high) {
      std::string s(size, 'a');
      if (high < size) s[high] = '\x80';
      // A second high byte at the end must not be taken for the first: with size 8 and high 3 the
      // answer stays 3. The condition also keeps back() away from the empty string.
      if (high + 1 < size) s.back() = '\xFF';
      EXPECT_EQ(asciiPrefixLength(s), high) << "size " << size;
    }
  }
}

TEST(Cp949CharLength, ALeadByteWithNothingAfterItStandsAlone) {
  EXPECT_EQ(cp949CharLength(kHangulCp949, 0), 2u);
  // Index 3 is DB, the second half of a pair but in the range of lead bytes; as the last byte it
  // counts as one.
  EXPECT_EQ(cp949CharLength(kHangulCp949, 3), 1u);
  EXPECT_EQ(cp949CharLength("a\xB0", 1), 1u);
}

}  // namespace
