// The lookup rows of our profile reader, run against the real
// GetPrivateProfileStringA (kernel32 under Wine). Each row must give what our
// reader gives, or else exactly what its entry in kernelDifferences() says,
// so that a difference that appears or disappears fails the test.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile_answer.h"
#include "profile/profile_rows.h"
#include "support/row_name.h"

namespace {

using devcollect::testing::kUnwritten;
using devcollect::testing::LookupAnswer;
using devcollect::testing::ProfileRow;

// A row where kernel32 answers otherwise than our reader: what it gives, and
// why our reader keeps its own answer.
struct KernelDifference {
  const char* row;
  std::uint32_t count;
  std::string bytes;
  bool listEnds = true;
  const char* why = "";
};

const std::vector<KernelDifference>& kernelDifferences() {
  using devcollect::testing::rows::hangul;
  static const std::vector<KernelDifference> table = {
      {.row = "blank lines before the first heading make no section",
       .count = 0,
       .bytes = "",
       .why = "Wine opens a section of the empty name at the top of every file, so \"[]\" starts a second one, "
              "which is never searched. Wine's own tests record that Windows answers from \"[]\" even after "
              "lines before the first heading"},
      {.row = "UTF-8 with mark: character without CP949 form",
       .count = 4,
       .bytes = "a??z",
       .why = "Wine converts UTF-16 to code page 949 unit by unit, and a character outside the BMP is two units. "
              "Our reader gives one '?' for one character, as its text layer does everywhere"},
      {.row = "cut inside a Hangul syllable drops its lead byte",
       .count = 2047,
       .bytes = "ab" + hangul(1022) + kUnwritten,
       .why = "Wine converts into nSize - 1 bytes; when the last character does not fit, the conversion fails and "
              "Wine returns nSize - 1 for 2046 bytes written, the byte before the zero never written. Our reader "
              "drops the lead byte of a character it cannot give whole: no stale or lone byte reaches a path"},
      {.row = "cut between two syllables",
       .count = 2047,
       .bytes = hangul(1023) + kUnwritten,
       .why = "as for the cut inside a syllable: 1023 syllables are written, and the count covers one byte more"},
      {.row = "an empty key is not listed",
       .count = 0,
       .bytes = "",
       .why = "Wine lists the entry \"=v\" as an empty name; its list then begins with a zero, which Wine takes "
              "for an empty list, and it gives the default. Our reader leaves the empty key out and lists the rest"},
      {.row = "a list cut inside a name",
       .count = 4,
       .bytes = std::string("k1\0k", 4),
       .listEnds = false,
       .why = "Wine's A form converts the cut list without its second zero, so a caller walking the list runs "
              "past the buffer. Windows documents two zeros, and Wine's own tests mark this as a known difference"},
  };
  return table;
}

const KernelDifference* differenceFor(const ProfileRow& row) {
  const auto& table = kernelDifferences();
  const auto found = std::find_if(table.begin(), table.end(),
                                  [&](const KernelDifference& d) { return std::string_view(d.row) == row.name; });
  return found == table.end() ? nullptr : &*found;
}

const char* orNull(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

// Where two byte strings part, shown briefly: the long rows are 2 KB.
::testing::AssertionResult sameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  const auto parted = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first;
  const auto at = static_cast<std::size_t>(parted - got.begin());
  const std::size_t from = at < 8 ? 0 : at - 8;
  return ::testing::AssertionFailure() << "the bytes part at " << at << " (got " << got.size() << " bytes, want "
                                       << want.size() << "): got " << ::testing::PrintToString(got.substr(from, 16))
                                       << ", want " << ::testing::PrintToString(want.substr(from, 16));
}

// Each row in a folder of its own, so that no profile the system keeps
// cached for one row's file can answer for another's. The file is named as
// the program names its own, with a doubled separator after the drive.
class KernelRows : public ::testing::TestWithParam<ProfileRow> {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    ASSERT_TRUE(n > 3 && n < MAX_PATH && temp[1] == ':' && temp[2] == '\\') << "no temporary folder on a drive";
    static int serial = 0;
    folder_ =
        std::string(temp) + "devcollect-rows-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    path_ = folder_ + "\\12345678.ini";
    spelledAsTheProgram_ = path_.substr(0, 3) + "\\" + path_.substr(3);
  }
  void TearDown() override {
    DeleteFileA(path_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }

  void writeFile(const std::string& bytes) const {
    std::ofstream out(path_, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path_;
  }

  [[nodiscard]] LookupAnswer lookUp(const ProfileRow& row) const {
    return devcollect::testing::lookUpGuarded(row.size, !row.section || !row.key, [&](LPSTR buffer, DWORD size) {
      return GetPrivateProfileStringA(orNull(row.section), orNull(row.key), row.defaultValue.c_str(), buffer, size,
                                      spelledAsTheProgram_.c_str());
    });
  }

  std::string folder_;
  std::string path_;
  std::string spelledAsTheProgram_;
};

TEST_P(KernelRows, GiveOurAnswerOrTheListedDifference) {
  const ProfileRow& row = GetParam();
  if (row.file) writeFile(*row.file);
  const LookupAnswer got = lookUp(row);
  if (const KernelDifference* difference = differenceFor(row)) {
    EXPECT_EQ(got.count, difference->count) << difference->why;
    EXPECT_TRUE(sameBytes(got.bytes, difference->bytes)) << difference->why;
    EXPECT_EQ(got.listEnds, difference->listEnds) << difference->why;
  } else {
    EXPECT_EQ(got.count, row.count) << "kernel32 answers otherwise than our reader";
    EXPECT_TRUE(sameBytes(got.bytes, row.bytes)) << "kernel32 answers otherwise than our reader";
    EXPECT_TRUE(got.listEnds) << "kernel32's list does not end in two zeros inside the buffer";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, KernelRows, ::testing::ValuesIn(devcollect::testing::profileRows()),
                         devcollect::testing::RowName());

// An entry that names no row, or that gives our reader's own answer, hides
// nothing: it is a mistake in the table.
TEST(KernelDifferences, EachNamesARowAndDiffersFromIt) {
  const auto& rows = devcollect::testing::profileRows();
  for (const KernelDifference& difference : kernelDifferences()) {
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const ProfileRow& r) { return std::string_view(r.name) == difference.row; });
    ASSERT_NE(row, rows.end()) << "no row is named \"" << difference.row << "\"";
    EXPECT_FALSE(row->count == difference.count && row->bytes == difference.bytes && difference.listEnds)
        << "\"" << difference.row << "\" gives our reader's answer";
  }
}

}  // namespace
