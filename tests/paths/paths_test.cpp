// Windows paths on Linux: drive letters, separators, dots, case, wildcards.

#include <gtest/gtest.h>
#include <unistd.h>

#include "paths/case_fold.h"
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

class PathsTest : public ::testing::Test {
 protected:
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
                                                 {"elsewhere/Folder/", ""},
                                             });
    std::filesystem::create_directory_symlink(temp_ / "elsewhere", temp_ / "drives" / "e");
  }
  [[nodiscard]] std::string linux(const std::string& relative) const { return (temp_ / relative).string(); }

  TempDir temp_;
  DriveMap drives_;
};

struct ResolveCase {
  const char* name;
  std::string windowsPath;            // CP949
  std::vector<std::string> expected;  // relative to the temporary folder; empty: an error
  PathProblem problem = PathProblem::NotFound;
};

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
    {"the name as written wins over its case twin", "D:\\Twins\\exact", {"drives/d/Twins/exact"}},
    {"wildcard that selects nothing", "D:\\Drivers\\*.zip", {}, PathProblem::NotFound},
    {"missing component", "D:\\Drivers\\Net", {}, PathProblem::NotFound},
    {"a file in the middle of a path", "D:\\Drivers\\Video\\a.txt\\x", {}, PathProblem::NotFound},
    {"two entries match only without case", "D:\\Twins\\Same", {}, PathProblem::Ambiguous},
    {"drive without a folder", "Q:\\Drivers", {}, PathProblem::NoSuchDrive},
    {"UNC path", "\\\\server\\share\\x", {}, PathProblem::Unc},
    {"bytes without CP949 decoding", "D:\\\x81", {}, PathProblem::NotDecodable},
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class ResolveTable : public PathsTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveTable, ResolvesOrNamesTheProblem) {
  const ResolveCase& c = GetParam();
  const auto lookup = devcollect::paths::resolveExisting(c.windowsPath, drives_);
  if (c.expected.empty()) {
    ASSERT_FALSE(lookup.ok());
    EXPECT_EQ(lookup.errors.front().problem, c.problem);
    EXPECT_EQ(lookup.errors.front().windowsPath, c.windowsPath);
    return;
  }
  ASSERT_TRUE(lookup.ok()) << devcollect::paths::describe(lookup.errors.front());
  std::vector<std::string> expected;
  for (const auto& relative : c.expected) expected.push_back(linux(relative));
  EXPECT_EQ(lookup.linuxPaths, expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, ResolveTable, ::testing::ValuesIn(kResolveCases), devcollect::testing::RowName());

TEST_F(PathsTest, LinuxAndRelativePaths) {
  auto lookup = devcollect::paths::resolveExisting(linux("elsewhere") + "/Folder", drives_);
  ASSERT_TRUE(lookup.ok());
  EXPECT_EQ(lookup.linuxPaths.front(), linux("elsewhere/Folder"));

  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(temp_ / "drives" / "d");
  lookup = devcollect::paths::resolveExisting("drivers\\video\\..\\Sound", drives_);
  std::filesystem::current_path(before);
  ASSERT_TRUE(lookup.ok());
  EXPECT_EQ(lookup.linuxPaths.front(), linux("drives/d/Drivers/Sound"));
}

TEST_F(PathsTest, LiteralModeTakesWildcardsAsNames) {
  const auto lookup =
      devcollect::paths::resolveExisting("D:\\Drivers\\*", drives_, devcollect::paths::Wildcards::Literal);
  ASSERT_FALSE(lookup.ok());
  EXPECT_EQ(lookup.errors.front().problem, PathProblem::NotFound);
}

TEST_F(PathsTest, TargetTakesMissingComponentsAsWritten) {
  auto target = devcollect::paths::resolveTarget("c:\\result\\New\\Deeper\\..\\Sub\\", drives_);
  ASSERT_TRUE(target.ok());
  EXPECT_FALSE(target.exists);
  EXPECT_EQ(target.linuxPath, linux("drives/c/Result/New/Sub"));

  target = devcollect::paths::resolveTarget("C:\\\\Result\\", drives_);
  ASSERT_TRUE(target.ok());
  EXPECT_TRUE(target.exists);
  EXPECT_EQ(target.linuxPath, linux("drives/c/Result"));

  EXPECT_EQ(devcollect::paths::resolveTarget("Q:\\Result", drives_).errors.front().problem, PathProblem::NoSuchDrive);
  EXPECT_EQ(devcollect::paths::resolveTarget("C:\\R*", drives_).errors.front().problem, PathProblem::Wildcard);
}

TEST_F(PathsTest, DisplayPathGivesTheDriveForm) {
  EXPECT_EQ(devcollect::paths::displayPath(linux("drives/d/Drivers/Video"), drives_), "D:\\Drivers\\Video");
  EXPECT_EQ(devcollect::paths::displayPath(linux("drives/c"), drives_), "C:\\");
  EXPECT_EQ(devcollect::paths::displayPath("/etc/passwd", drives_), "/etc/passwd");
  EXPECT_EQ(devcollect::paths::displayPath(linux("drives/cc/x"), drives_), linux("drives/cc/x"));
}

TEST(DriveMapTest, FollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string keep = saved != nullptr ? saved : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(DriveMap::fromEnvironment().root(), "/data/home/devcollect/drives");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  EXPECT_EQ(DriveMap::fromEnvironment().root(),
            std::filesystem::path(std::getenv("HOME")) / ".local/share/devcollect/drives");
  if (saved != nullptr) {
    setenv("XDG_DATA_HOME", keep.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  EXPECT_EQ(DriveMap("/d").driveFolder('C'), "/d/c");
}

struct FoldCase {
  const char* name;
  std::string a, b;
  bool equal;
};

const FoldCase kFoldCases[] = {
    {"ASCII", "Video", "vIDEO", true},
    {"Latin-1", "Ärger", "äRGER", true},
    {"Greek", "ΑΒΓ", "αβγ", true},
    {"Cyrillic", "ДРАЙВЕР", "драйвер", true},
    {"Hangul has no case", "비디오", "비디오", true},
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
  EXPECT_EQ(devcollect::paths::foldCase(c.a) == devcollect::paths::foldCase(c.b), c.equal);
}

INSTANTIATE_TEST_SUITE_P(Scripts, FoldTable, ::testing::ValuesIn(kFoldCases), devcollect::testing::RowName());

TEST(WildcardTest, MatchesLikeTheShell) {
  using devcollect::paths::foldCase;
  using devcollect::paths::wildcardMatch;
  EXPECT_TRUE(wildcardMatch(foldCase("*.TXT"), foldCase("notes.txt")));
  EXPECT_TRUE(wildcardMatch(foldCase("*"), foldCase(".hidden")));
  EXPECT_TRUE(wildcardMatch(foldCase("a*b*c"), foldCase("aXXbYYc")));
  EXPECT_FALSE(wildcardMatch(foldCase("a*b*c"), foldCase("aXXbYY")));
  EXPECT_TRUE(wildcardMatch(foldCase("비?오"), foldCase("비디오")));
  EXPECT_FALSE(wildcardMatch(foldCase("?"), foldCase("")));
}

}  // namespace
