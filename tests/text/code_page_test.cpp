// Code page 949 <-> UTF-8, the same on Linux (iconv) and on Windows (the
// system's table): what decodes, what is replaced, and what has no CP949 form.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/row_name.h"
#include "text/ansi_text.h"

namespace {

using devcollect::text::cp949ToUtf8;
using devcollect::text::cp949ToUtf8Lossy;
using devcollect::text::utf8ToCp949;

// One input for both decoders: a single bad byte leaves the strict one with no result at all,
// while the lossy one keeps the good text around it.
struct DecodeRow {
  const char* name;
  std::string cp949;
  std::optional<std::string> utf8;  // none: no decoding
  std::string lossy;
};

// A bad pair is replaced as a whole: C7 41 gives one U+FFFD, and its 41 does not come back as the
// letter A. The Z after it is kept.
const DecodeRow kDecodeRows[] = {
    {"empty", "", "", ""},
    {"ascii", "Button1 = C:\\Result", "Button1 = C:\\Result", "Button1 = C:\\Result"},
    {"hangul of KS X 1001", "\xC7\xD1\xB1\xB9\xBE\xEE", "한국어", "한국어"},
    {"hangul only in the extended code page", "\x8C\x63", "똠", "똠"},
    {"hanja and symbols", "\xF9\xD3\xA1\xD8\xA2\xE6", "漢※€", "漢※€"},
    {"lone lead byte at the end", "A\xB0", std::nullopt, "A\xEF\xBF\xBD"},
    {"lead byte with a trail that is no character", "\xC7\x41Z", std::nullopt, "\xEF\xBF\xBDZ"},
    {"bad pair between good text", "\xC7\xD1\xC7\x41\xB1\xB9", std::nullopt, "한\xEF\xBF\xBD국"},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures, not
// its raw bytes.
void PrintTo(const DecodeRow& row, std::ostream* os) { *os << row.name; }

class Cp949Decode : public ::testing::TestWithParam<DecodeRow> {};

TEST_P(Cp949Decode, GivesTheTextOrTheReplacements) {
  const DecodeRow& row = GetParam();
  EXPECT_EQ(cp949ToUtf8(row.cp949), row.utf8);
  EXPECT_EQ(cp949ToUtf8Lossy(row.cp949), row.lossy);
}

INSTANTIATE_TEST_SUITE_P(Rows, Cp949Decode, ::testing::ValuesIn(kDecodeRows), devcollect::testing::RowName());

struct EncodeRow {
  const char* name;
  std::string utf8;
  std::string cp949;
};

// The count of question marks tells how the input was read: a valid four-byte character gives one,
// but the three bytes of an encoded surrogate give three. C0 AF must not turn into a slash.
const EncodeRow kEncodeRows[] = {
    {"empty", "", ""},
    {"ascii", "MainBoard Card = ", "MainBoard Card = "},
    {"korean line", "모든 폴더의 복사를 완료하였습니다.",
     "\xB8\xF0\xB5\xE7 \xC6\xFA\xB4\xF5\xC0\xC7 \xBA\xB9\xBB\xE7\xB8\xA6 \xBF\xCF\xB7\xE1\xC7\xCF\xBF\xB4\xBD\xC0"
     "\xB4\xCF\xB4\xD9."},
    {"extended syllable", "똠", "\x8C\x63"},
    // No look-alike is chosen for a letter the code page lacks: é is not e.
    {"letter without a cp949 form", "caf\xC3\xA9", "caf?"},
    {"character beyond the basic plane", "a\xF0\x9F\x98\x80z", "a?z"},
    {"each byte of broken utf8", "a\xFF\xC3z", "a??z"},
    {"encoded surrogate", "\xED\xA0\x80", "???"},
    {"overlong slash", "\xC0\xAF", "??"},
};

void PrintTo(const EncodeRow& row, std::ostream* os) { *os << row.name; }

class Cp949Encode : public ::testing::TestWithParam<EncodeRow> {};

TEST_P(Cp949Encode, GivesTheBytesOrQuestionMarks) {
  const EncodeRow& row = GetParam();
  EXPECT_EQ(utf8ToCp949(row.utf8), row.cp949);
}

INSTANTIATE_TEST_SUITE_P(Rows, Cp949Encode, ::testing::ValuesIn(kEncodeRows), devcollect::testing::RowName());

TEST(Cp949RoundTrip, EveryKsX1001HangulSyllableComesBackAsItsBytes) {
  // The 2,350 syllables of KS X 1001: lead bytes B0-C8, trail bytes A1-FE.
  for (int lead = 0xB0; lead <= 0xC8; ++lead) {
    // 25 lead bytes times 94 trail bytes make the 2,350 pairs, with no gap among them.
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      const auto utf8 = cp949ToUtf8(bytes);
      // Stops the test here, because the lines below dereference the result.
      ASSERT_TRUE(utf8.has_value()) << std::hex << lead << trail;
      // Hangul syllables lie in U+AC00 to U+D7A3, which UTF-8 writes in three bytes.
      EXPECT_EQ(utf8->size(), 3u) << std::hex << lead << trail;
      EXPECT_EQ(utf8ToCp949(*utf8), bytes) << std::hex << lead << trail;
    }
  }
}

}  // namespace
