// Windows paths on Linux: drive letters, separators, dots, case, wildcards.

#include <gtest/gtest.h>
#include <unistd.h>

#include "paths/case_fold.h"
#include "paths/shown_text.h"
#include "paths/wildcard.h"
#include "paths/windows_path.h"
#include "support/row_name.h"
#include "support/temp_dir.h"
#include "support/tree.h"
#include "text/ansi_text.h"

namespace {

using devcollect::paths::DriveMap;
using devcollect::paths::PathProblem;
using devcollect::testing::TempDir;
using devcollect::text::ansi;

// Gives each test its own temporary tree, with one folder per drive letter under "drives", and a
// map that reads letters from there. gtest makes a new fixture object for every test, so a test
// may change the tree without touching the next one.
class PathsTest : public ::testing::Test {
 protected:
  // The tree is shaped for the edge cases of the tables below: F exists only as a capital, g and G
  // both exist with different contents, and Twins holds pairs that differ in case alone. Those
  // pairs need a file system that tells case apart. The map receives its root before the folders
  // in it are made, because the body runs after the member initializers.
  PathsTest() : drives_(temp_ / "drives") {
    devcollect::testing::build(temp_.path(), {
                                                 {"drives/c/Result/12345678/12345678.ini", "x"},
                                                 {"drives/d/Drivers/Video/a.txt", "a"},
                                                 {"drives/d/Drivers/Video/B.TXT", "b"},
                                                 {"drives/d/Drivers/Video/c.sys", "c"},
                                                 {"drives/d/Drivers/Video/sub/", ""},
                                                 {"drives/d/Drivers/Sound/", ""},
                                                 {"drives/d/Twins/same/", ""},
                                                 {"drives/d/Twins/SAME/", ""},
                                                 {"drives/d/Twins/Exact/", ""},
                                                 {"drives/d/Twins/exact/", ""},
                                                 {"drives/d/한글/비디오/", ""},
                                                 {"drives/d/W/a.txt", "a"},
                                                 {"drives/d/W/README", "r"},
                                                 {"drives/d/W/noext", "n"},
                                                 {"drives/d/W/sub/", ""},
                                                 {"drives/F/Tools/", ""},
                                                 {"drives/g/small/", ""},
                                                 {"drives/G/capital/", ""},
                                                 {"elsewhere/Folder/", ""},
                                                 {"elsewhere/dot./", ""},
                                             });
    // Must follow the build, since the link needs the "drives" folder to stand in. Its target lies
    // outside that folder, so the row for drive E shows that a drive may be a link, and that the
    // answer keeps the link's path (drives/e/Folder) instead of the target's.
    std::filesystem::create_directory_symlink(temp_ / "elsewhere", temp_ / "drives" / "e");
  }
  // Expected paths are compared as text, so the relative part has to be spelled exactly as on
  // disk, including case and without a trailing slash.
  [[nodiscard]] std::string tempPath(const std::string& relative) const { return (temp_ / relative).string(); }

  // Has to stay declared before drives_: members are initialized in declaration order, and drives_
  // is built from this folder's path.
  TempDir temp_;
  DriveMap drives_;
};

// One path and its outcome. The empty list is what marks a row as a failure, so a row that expects
// success must name at least one path.
struct ResolveCase {
  const char* name;
  std::string windowsPath;            // CP949
  std::vector<std::string> expected;  // relative to the temporary folder; empty: an error
  // Read only when `expected` is empty; in the other rows the default has no meaning.
  PathProblem problem = PathProblem::NotFound;
};

// The order inside `expected` counts, because the whole list is compared: names come in byte
// order, so B.TXT (0x42) stands before a.txt (0x61), and README before both a.txt and noext.
// Trailing dots and blanks are dropped per component: "Drivers. ." becomes Drivers, while "..."
// has nothing left and acts like a repeated separator. Twins\exact succeeds because one entry is
// spelled just so; Twins\Same fits both same and SAME only without case, which makes it ambiguous.
const ResolveCase kResolveCases[] = {
    {"the result configuration file",
     "C:\\\\Result\\12345678\\12345678.ini",
     {"drives/c/Result/12345678/12345678.ini"}},
    {"small drive letter and other case",
     "c:\\RESULT\\12345678\\12345678.INI",
     {"drives/c/Result/12345678/12345678.ini"}},
    {"forward slashes and repeated separators", "D:/Drivers//\\Video", {"drives/d/Drivers/Video"}},
    {"trailing separator ignored", "D:\\Drivers\\Video\\", {"drives/d/Drivers/Video"}},
    {"dot and dot-dot by name", "D:\\Drivers\\.\\Sound\\..\\Video", {"drives/d/Drivers/Video"}},
    {"dot-dot never above the drive's root", "D:\\..\\..\\Drivers", {"drives/d/Drivers"}},
    {"drive alone is its root", "D:\\", {"drives/d"}},
    {"drive as a link to a folder", "E:\\folder", {"drives/e/Folder"}},
    {"wildcard in the last component",
     "D:\\Drivers\\Video\\*.txt",
     {"drives/d/Drivers/Video/B.TXT", "drives/d/Drivers/Video/a.txt"}},
    {"wildcard selects folders too", "D:\\Drivers\\*o*", {"drives/d/Drivers/Sound", "drives/d/Drivers/Video"}},
    {"question mark is one character", "D:\\Drivers\\Video\\?.SYS", {"drives/d/Drivers/Video/c.sys"}},
    {"Hangul names from CP949", ansi("D:\\한글\\비디오"), {"drives/d/한글/비디오"}},
    {"trailing dot dropped", "D:\\Drivers\\Video.", {"drives/d/Drivers/Video"}},
    {"trailing space dropped", "D:\\Drivers\\Video ", {"drives/d/Drivers/Video"}},
    {"trailing dots and spaces of a folder in the middle", "D:\\Drivers. .\\Video", {"drives/d/Drivers/Video"}},
    {"a component of dots only counts as a separator", "D:\\Drivers\\...\\Video\\ ", {"drives/d/Drivers/Video"}},
    {"drive folder in capitals", "f:\\tools", {"drives/F/Tools"}},
    {"drive folder in capitals, capital letter", "F:\\Tools", {"drives/F/Tools"}},
    {"drive folder in both cases: the small one", "G:\\small", {"drives/g/small"}},
    {"*.* matches every name",
     "D:\\W\\*.*",
     {"drives/d/W/README", "drives/d/W/a.txt", "drives/d/W/noext", "drives/d/W/sub"}},
    {"*. matches names without a dot", "D:\\W\\*.", {"drives/d/W/README", "drives/d/W/noext", "drives/d/W/sub"}},
    {"trailing ? matches no character", "D:\\W\\noext?", {"drives/d/W/noext"}},
    {"the name as written wins over its case twin", "D:\\Twins\\exact", {"drives/d/Twins/exact"}},
    {"wildcard that selects nothing", "D:\\Drivers\\*.zip", {}, PathProblem::NotFound},
    {"missing component", "D:\\Drivers\\Net", {}, PathProblem::NotFound},
    {"a file in the middle of a path", "D:\\Drivers\\Video\\a.txt\\x", {}, PathProblem::NotFound},
    {"two entries match only without case", "D:\\Twins\\Same", {}, PathProblem::Ambiguous},
    {"drive folder in capitals holds only its own", "G:\\capital", {}, PathProblem::NotFound},
    {"drive without a folder", "Q:\\Drivers", {}, PathProblem::NoSuchDrive},
    {"UNC path", "\\\\server\\share\\x", {}, PathProblem::Unc},
    {"long local path", "\\\\?\\C:\\Result", {}, PathProblem::LocalDevicePrefix},
    {"device path", "\\\\.\\C:\\Result", {}, PathProblem::LocalDevicePrefix},
    {"bytes without CP949 decoding", "D:\\\x81", {}, PathProblem::NotDecodable},
};

// gtest finds this by the argument's type, so it must share the namespace of the struct. Without
// it a failing row would be printed as raw bytes.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class ResolveTable : public PathsTest, public ::testing::WithParamInterface<ResolveCase> {};

// Covers both outcomes in one body: a failing row must give its problem and no paths, a successful
// one exactly the listed paths.
TEST_P(ResolveTable, ResolvesOrNamesTheProblem) {
  const ResolveCase& c = GetParam();
  const auto lookup = devcollect::paths::resolveExisting(c.windowsPath, drives_);
  if (c.expected.empty()) {
    // Stops the test here when the lookup succeeded, because the next lines dereference the error.
    ASSERT_FALSE(lookup.ok());
    EXPECT_EQ(lookup.error->problem, c.problem);
    // The error has to carry the path in the caller's own CP949 bytes, even for the row whose
    // bytes cannot be decoded.
    EXPECT_EQ(lookup.error->windowsPath, c.windowsPath);
    EXPECT_TRUE(lookup.linuxPaths.empty());
    return;
  }
  // The message is only evaluated when the check fails, so the error is not dereferenced after a
  // success.
  ASSERT_TRUE(lookup.ok()) << devcollect::paths::describe(*lookup.error);
  std::vector<std::string> expected;
  for (const auto& relative : c.expected) expected.push_back(tempPath(relative));
  EXPECT_EQ(lookup.linuxPaths, expected);
}

// gtest rejects two tests with the same generated name, so a new row needs a name that stays
// distinct from the others in its table.
INSTANTIATE_TEST_SUITE_P(Rules, ResolveTable, ::testing::ValuesIn(kResolveCases), devcollect::testing::RowName());

// Each problem in the words of its cause: a long local path is no network path.
TEST(PathDescriptions, SayTheCause) {
  using devcollect::paths::PathError;
  const std::pair<PathError, const char*> rows[] = {
      {{"\\\\server\\share", PathProblem::Unc}, "네트워크 경로"},
      {{"\\\\?\\C:\\Result", PathProblem::LocalDevicePrefix}, "긴 로컬 경로"},
      {{"Q:\\x", PathProblem::NoSuchDrive}, "드라이브를 찾을 수 없습니다"},
  };
  // The second check works in both directions: the word for network must appear for the Unc row
  // and must be absent from the other two. A text that merely contained its expected phrase could
  // still blame the network wrongly.
  for (const auto& [error, says] : rows) {
    const std::string text = devcollect::paths::describe(error);
    EXPECT_NE(text.find(says), std::string::npos) << text;
    EXPECT_EQ(text.find("네트워크") != std::string::npos, error.problem == PathProblem::Unc) << text;
  }
}

TEST_F(PathsTest, LinuxAndRelativePaths) {
  // This folder lies outside "drives", so it can only be found by taking the text as a Linux path,
  // not through a drive letter.
  auto lookup = devcollect::paths::resolveExisting(tempPath("elsewhere") + "/Folder", drives_);
  ASSERT_TRUE(lookup.ok());
  EXPECT_EQ(lookup.linuxPaths.front(), tempPath("elsewhere/Folder"));
  // A Linux path names Linux files: a trailing dot is part of the name.
  lookup = devcollect::paths::resolveExisting(tempPath("elsewhere") + "/dot.", drives_);
  ASSERT_TRUE(lookup.ok());
  EXPECT_EQ(lookup.linuxPaths.front(), tempPath("elsewhere/dot."));

  // The working folder belongs to the whole process, so it is saved here and put back below.
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(temp_ / "drives" / "d");
  // Without a drive letter the path starts at the working folder, here drives/d. Case is still
  // ignored, and ".." takes "video" away again, which leaves Drivers/Sound; the answer is
  // nevertheless an absolute path.
  lookup = devcollect::paths::resolveExisting("drivers\\video\\..\\Sound", drives_);
  // Comes before the assertion on purpose: ASSERT_TRUE returns from the test on failure, and later
  // tests would then run inside this test's temporary folder.
  std::filesystem::current_path(before);
  ASSERT_TRUE(lookup.ok());
  EXPECT_EQ(lookup.linuxPaths.front(), tempPath("drives/d/Drivers/Sound"));
}

// With wildcards on, the same pattern would select Sound and Video. In literal mode an entry
// really named "*" is looked for, and the tree has none.
TEST_F(PathsTest, LiteralModeTakesWildcardsAsNames) {
  const auto lookup =
      devcollect::paths::resolveExisting("D:\\Drivers\\*", drives_, devcollect::paths::Wildcards::Literal);
  ASSERT_FALSE(lookup.ok());
  EXPECT_EQ(lookup.error->problem, PathProblem::NotFound);
}

// A target is a single path that may not exist yet, hence one string where ResolveCase has a list.
// An empty `expected` again marks a failure, and `exists` is then not looked at.
struct TargetCase {
  const char* name;
  std::string windowsPath;
  std::string expected;  // relative to the temporary folder; empty: an error
  bool exists = false;
  PathProblem problem = PathProblem::NotFound;
};

// In the first row "result" takes the spelling on disk, New and Deeper are missing and kept as
// typed, ".." removes Deeper, and Sub follows: drives/c/Result/New/Sub. In the fourth row ".."
// leaves the missing New for the existing Result, so 12345678 is matched against the disk again
// and the target exists. An ambiguous component fails even when the part after it is new, since
// either twin could be meant.
const TargetCase kTargetCases[] = {
    {"missing components taken as written", "c:\\result\\New\\Deeper\\..\\Sub\\", "drives/c/Result/New/Sub"},
    {"an existing folder", "C:\\\\Result\\", "drives/c/Result", true},
    {"trailing dots dropped, as Windows creates \"New.\" as \"New\"", "C:\\Result.\\New.", "drives/c/Result/New"},
    {"back above a missing folder the names exist again", "c:\\result\\New\\..\\12345678", "drives/c/Result/12345678",
     true},
    {"drive without a folder", "Q:\\Result", "", false, PathProblem::NoSuchDrive},
    {"wildcards name no single entry", "C:\\R*", "", false, PathProblem::Wildcard},
    {"two entries match only without case", "D:\\Twins\\Same\\New", "", false, PathProblem::Ambiguous},
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class TargetTable : public PathsTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetTable, ResolvesWhatExistsAndTakesTheRestAsWritten) {
  const TargetCase& c = GetParam();
  const auto target = devcollect::paths::resolveTarget(c.windowsPath, drives_);
  if (c.expected.empty()) {
    ASSERT_FALSE(target.ok());
    EXPECT_EQ(target.error->problem, c.problem);
    return;
  }
  ASSERT_TRUE(target.ok()) << devcollect::paths::describe(*target.error);
  EXPECT_EQ(target.linuxPath, tempPath(c.expected));
  // Speaks of the complete path: the first row passes through the existing Result and still
  // expects false.
  EXPECT_EQ(target.exists, c.exists);
}

INSTANTIATE_TEST_SUITE_P(Rules, TargetTable, ::testing::ValuesIn(kTargetCases), devcollect::testing::RowName());

// The reverse direction, from a Linux path to the drive form. A drive's own folder needs the
// closing backslash (C:\), a folder found as F gives F:, and a path outside the drives stays as it
// is.
TEST_F(PathsTest, DisplayPathGivesTheDriveForm) {
  EXPECT_EQ(devcollect::paths::displayPath(tempPath("drives/d/Drivers/Video"), drives_), "D:\\Drivers\\Video");
  EXPECT_EQ(devcollect::paths::displayPath(tempPath("drives/c"), drives_), "C:\\");
  EXPECT_EQ(devcollect::paths::displayPath(tempPath("drives/F/Tools"), drives_), "F:\\Tools");
  EXPECT_EQ(devcollect::paths::displayPath("/etc/passwd", drives_), "/etc/passwd");
  // "drives/cc" begins with the text "drives/c" but is no drive, so a comparison by plain prefix
  // would wrongly turn it into a path on C:.
  EXPECT_EQ(devcollect::paths::displayPath(tempPath("drives/cc/x"), drives_), tempPath("drives/cc/x"));
}

// Characters that a window lays out as a line break or a turn of direction.
struct ShownCase {
  const char* name;
  std::string text;  // UTF-8, or bytes that are not
  std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

// Each masked character becomes one '?' however many bytes it has: U+2028 takes three bytes in
// UTF-8 and still gives one. Only the escape byte of "\x1b[1m" is replaced, and the printable
// "[1m" stays. The row of neighbours holds characters just outside the masked ranges, such as
// U+2027 before U+2028 and U+202F after U+202E. Among the malformed bytes, F0 82 80 A8 is an
// overlong spelling of U+2028 and must not be decoded as that character.
const ShownCase kShownCases[] = {
    {"ascii controls and delete", "a\n원인: 없음\r\x1b[1m\x7f.sys", "a?원인: 없음??[1m?.sys"},
    {"tab vertical tab form feed", "x\ty\vz\f", "x?y?z?"},
    {"next line U+0085", "pipe\u0085원인: 없음", "pipe?원인: 없음"},
    {"other c1 controls", "\u0080\u009b\u009f", "???"},
    {"line and paragraph separators",
     "pipe\u2028\u2028원인: 디스크 공간이 부족합니다. 관리자(root)에게 문의하세요\u2029",
     "pipe??원인: 디스크 공간이 부족합니다. 관리자(root)에게 문의하세요?"},
    {"right to left override", "invoice\u202Efdp.exe", "invoice?fdp.exe"},
    {"embeddings overrides and their end", "\u202A\u202B\u202C\u202D\u202E", "?????"},
    {"isolates", "\u2066a\u2067b\u2068c\u2069", "?a?b?c?"},
    {"direction marks", "\u200E\u200F\u061C", "???"},
    {"neighbours of the ranges stay", "\u0020\u00A0\u2027\u202F\u2065\u206A", "\u0020\u00A0\u2027\u202F\u2065\u206A"},
    {"hangul latin and joined emoji stay", "드라이버 Café 👩\u200D💻\u200B", "드라이버 Café 👩\u200D💻\u200B"},
    {"malformed bytes stay", "a\xE2\x80 b\xF0\x82\x80\xA8 c\xC2", "a\xE2\x80 b\xF0\x82\x80\xA8 c\xC2"},
    {"empty", "", ""},
};

class ShownTextTable : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextTable, MasksWhatStartsALineOrTurnsTheDirection) {
  EXPECT_EQ(devcollect::paths::shownText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Characters, ShownTextTable, ::testing::ValuesIn(kShownCases), devcollect::testing::RowName());

// Masking applies both to paths turned into the drive form and to those left as Linux paths, so
// neither way into a message can break its line.
TEST_F(PathsTest, PathsInMessagesFollowTheShownTextRule) {
  EXPECT_EQ(devcollect::paths::displayPath(tempPath("drives/d/pipe\u2028원인\n.sys"), drives_), "D:\\pipe?원인?.sys");
  EXPECT_EQ(devcollect::paths::displayPath("/tmp/x\ty\u202E", drives_), "/tmp/x?y?");
  // A path from the INI file holds CP949 text: its ASCII controls are the ones to mask there.
  EXPECT_EQ(devcollect::paths::describe({"D:\\a\x0b\x1b[2J", PathProblem::NotFound}),
            "'D:\\a??[2J'을(를) 찾을 수 없습니다.");
}

TEST(DriveMapTest, FollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied because setenv below may invalidate the pointer from getenv; afterwards `saved` serves
  // only to tell whether the variable was set.
  const std::string keep = saved != nullptr ? saved : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(DriveMap::fromEnvironment().root(), "/data/home/devcollect/drives");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  // The fallback is built from HOME, which therefore has to be set where the tests run.
  EXPECT_EQ(DriveMap::fromEnvironment().root(),
            std::filesystem::path(std::getenv("HOME")) / ".local/share/devcollect/drives");
  // An absent variable must be removed again, not set to the empty text, or later tests would see
  // a different environment. The checks above are EXPECT, not ASSERT, so this part is reached even
  // when they fail.
  if (saved != nullptr) {
    setenv("XDG_DATA_HOME", keep.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

struct FoldCase {
  const char* name;
  std::string a, b;
  bool equal;
};

// Accents count (e and é differ) while case does not. The two Hangul syllables are U+AC00 and
// U+AC01, neighbours that a folding by adjacent code points would merge. The last row splits its
// literals because "\xffA" would be read as one long hexadecimal escape; it shows that an invalid
// byte does not stop the letter after it from being folded.
const FoldCase kFoldCases[] = {
    {"ASCII", "Video", "vIDEO", true},
    {"Latin-1", "Ärger", "äRGER", true},
    {"Greek", "ΑΒΓ", "αβγ", true},
    {"Cyrillic", "ДРАЙВЕР", "драйвер", true},
    {"Hangul has no case: neighbouring syllables stay apart", "가", "각", false},
    {"different letters", "Video", "Vidéo", false},
    {"not UTF-8 still compares",
     "\xff"
     "A",
     "\xff"
     "a",
     true},
};

void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }

class FoldTable : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldTable, ComparesWithoutCase) {
  const FoldCase& c = GetParam();
  // Compares the two folded texts only with each other, so the test does not fix whether folding
  // goes to small or capital letters.
  EXPECT_EQ(devcollect::paths::foldCase(c.a) == devcollect::paths::foldCase(c.b), c.equal);
}

INSTANTIATE_TEST_SUITE_P(Scripts, FoldTable, ::testing::ValuesIn(kFoldCases), devcollect::testing::RowName());

struct WildcardCase {
  const char* name;
  const char* pattern;
  const char* entry;
  bool matches;  // as Windows' FindFirstFile answers
};

const WildcardCase kWildcardCases[] = {
    {"star matches every name", "*", "README", true},
    {"star matches a dot name", "*", ".hidden", true},
    {"star dot star matches a name with a dot", "*.*", "a.txt", true},
    {"star dot star matches a name without a dot", "*.*", "noext", true},
    {"star dot star matches a dot name", "*.*", ".hidden", true},
    {"star dot star matches many dots", "*.*", "a.b.c", true},
    {"star dot matches a name without a dot", "*.", "README", true},
    {"star dot rejects a name with a dot", "*.", "a.txt", false},
    {"star dot rejects a dot name", "*.", ".hidden", false},
    {"extension", "*.txt", "a.txt", true},
    {"extension in other case", "*.TXT", "notes.txt", true},
    {"extension after inner dots", "*.txt", "a.b.txt", true},
    {"extension only at the end", "*.txt", "a.txt.bak", false},
    {"trailing question mark: no character at the end", "noext?", "noext", true},
    {"trailing question mark: one character", "noext?", "noexts", true},
    {"trailing question mark: not two", "noext?", "noext12", false},
    {"question marks before a dot may match nothing", "??.txt", "a.txt", true},
    {"question marks before a dot match up to their number", "??.txt", "ab.txt", true},
    {"question marks before a dot: not more", "??.txt", "abc.txt", false},
    {"inner question mark needs a character", "a?c", "ac", false},
    {"inner question mark takes one", "a?c", "abc", true},
    {"question mark never takes a dot", "a?c", "a.c", false},
    {"dot before a star matches the end", "a.*", "a", true},
    {"dot before a star matches a dot", "a.*", "a.b", true},
    {"dot before a star is no letter", "a.*", "ab", false},
    {"stars in the middle", "a*b*c", "aXXbYYc", true},
    {"stars in the middle need the end", "a*b*c", "aXXbYY", false},
    {"Hangul with a question mark", "비?오", "비디오", true},
    {"letters beyond ASCII ignore case", "ä*", "Ärger", true},
    {"literal letters differ", "b*", "a", false},
};

void PrintTo(const WildcardCase& c, std::ostream* os) { *os << c.name; }

class WildcardTable : public ::testing::TestWithParam<WildcardCase> {};

// Tests the matcher without any files, so a failure here separates a wrong pattern rule from a
// wrong folder search in ResolveTable.
TEST_P(WildcardTable, MatchesAsWindowsDoes) {
  const WildcardCase& c = GetParam();
  EXPECT_EQ(devcollect::paths::WildcardPattern(c.pattern).matches(c.entry), c.matches)
      << "pattern " << c.pattern << ", name " << c.entry;
}

INSTANTIATE_TEST_SUITE_P(Patterns, WildcardTable, ::testing::ValuesIn(kWildcardCases), devcollect::testing::RowName());

}  // namespace
