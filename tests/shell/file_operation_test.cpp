// SHFileOperationA's FO_COPY, step by step, on small trees: each test compares
// whole trees afterwards.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <random>

#include "paths/file_descriptor.h"
#include "played_drive.h"
#include "shell/collision_names.h"
#include "shell/file_io.h"
#include "shell_fixture.h"
#include "support/row_name.h"
#include "text/ansi_text.h"

namespace {

using devcollect::testing::build;
using devcollect::testing::RunResult;
using devcollect::testing::setTime;
using devcollect::testing::snapshot;
using devcollect::testing::subtree;
using devcollect::testing::TestWindows;
using devcollect::testing::Tree;
using devcollect::testing::treeDiff;
using devcollect::text::ansi;
namespace fs = std::filesystem;
namespace shell = devcollect::shell;

constexpr const char* kCopy = " - 복사본";

// The same n and seed give the same bytes in every run, so a failing comparison can be repeated.
// The bytes follow no short pattern, so a block that is lost, doubled or put in the wrong place
// changes the content that the trees are compared by.
std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(random());
  return s;
}

// The usual course of a test: build a source under drive('d'), keep a snapshot, copy into
// result(), then compare resultTree() with the snapshot. Paths with backslashes go to the copy,
// paths with slashes go to the host's file system and the trees.
class FileOperationTest : public devcollect::testing::ShellTest {
 protected:
  // A device folder with what a copy must keep: nesting, modes, times, links,
  // empty entries, Hangul names.
  void buildVideo() {
    const auto video = drive('d') / "Drivers" / "Video";
    // The name tells what is made: a slash at the end makes an empty folder, an @ at the end makes
    // a link whose second value is its target. The third value is the mode.
    build(video, {
                     {"readme.txt", "video driver\n"},
                     {"setup.sh", "#!/bin/sh\n", 0755},
                     {"secret.key", "k", 0600},
                     {"locked.cfg", "ro", 0444},
                     {"empty.dat", ""},
                     {"big.bin", randomBytes(3u << 20, 1)},
                     {"드라이버/설치.inf", ansi("설치")},
                     {"sub/deeper/deepest.sys", "deep"},
                     {"sub/empty/", ""},
                     {"sub/closed/inside.txt", "inside"},
                     {"relative@", "readme.txt"},
                     {"absolute@", "/etc/hostname"},
                     {"dangling@", "nowhere/at/all"},
                 });
    chmod((video / "sub" / "closed").c_str(), 0555);  // after its file: a read-only folder to copy
    // Times are set after everything is built, because making an entry moves the modification time
    // of the folder that holds it. Setting the time or mode of an entry does not touch the folder
    // above, so these lines may stand in any order among themselves.
    setTime(video / "readme.txt", 1000000000);
    setTime(video / "sub" / "deeper", 1100000000);
    setTime(video / "sub" / "closed", 1200000000);
    setTime(video, 1300000000);
  }

  // Reads the disk anew at each call. A Tree taken before a copy therefore stays a record of the
  // state before it.
  Tree resultTree() const { return snapshot(result()); }
};

TEST_F(FileOperationTest, CopiesAFolderWithEverythingUnderIt) {
  buildVideo();
  // Taken one level above Video, so that Video itself is an entry whose mode and time can be
  // compared below.
  const Tree source = snapshot(drive('d') / "Drivers");
  const RunResult run = shellCopy("D:\\Drivers\\Video");
  EXPECT_EQ(run.result, kFileOpSuccess);
  EXPECT_FALSE(run.aborted);
  EXPECT_TRUE(run.log.empty());
  const Tree copied = resultTree();
  EXPECT_EQ(treeDiff(subtree(source, "Video"), subtree(copied, "Video")), "");
  EXPECT_EQ(copied.at("Video").mode, source.at("Video").mode);
  // Each entry made in the new folder moves its time to the present. The value set by buildVideo
  // is found here only if the copy sets the folder's time after the last entry inside it.
  EXPECT_EQ(copied.at("Video").mtime.tv_sec, 1300000000);
  EXPECT_EQ(treeDiff(source, snapshot(drive('d') / "Drivers")), "") << "the source must stay as it was";
}

TEST_F(FileOperationTest, EmptyFilesInARowKeepTheirModesAndTimes) {
  const auto logs = drive('d') / "Logs";
  // Neighbours differ in mode, and the loop sets their times one day apart, so a mode or time
  // carried over from the file before would show. 0444 and 0400 give even the owner no right to
  // write, which the copy must still end with.
  const mode_t modes[] = {0644, 0600, 0444, 0755, 0640, 0400};
  for (std::size_t i = 0; i < std::size(modes); ++i) {
    const std::string name = "run" + std::to_string(i) + ".log";
    build(logs, {{name, "", modes[i]}});
    // run0.log gets 1000000000, run1.log 1000086400, and so on.
    setTime(logs / name, 1000000000 + static_cast<long>(i) * 86400);
  }
  build(logs, {{"last.log", "after the empty ones"}});
  // Taken after the last build, since last.log moved the time of the Logs folder.
  const Tree source = snapshot(drive('d'));
  shell::CopyOptions one;
  one.threads = 1;  // the folder in one batch: the files come one after another
  TestWindows windows;
  const RunResult run = operationCopy({"D:\\Logs"}, "C:\\Result", windows, one);
  EXPECT_EQ(run.result, kFileOpSuccess);
  EXPECT_EQ(treeDiff(subtree(source, "Logs"), subtree(resultTree(), "Logs")), "");
}

TEST_F(FileOperationTest, SecondAndThirdCopiesGetNewNamesAndReplaceNothing) {
  buildVideo();
  // A folder that has nothing to do with the request. The copies must leave it alone, which the
  // comparison of before and after checks at the end.
  build(result(), {{"12345678/12345678.ini", "[Device Name]\n"}});
  const Tree before = resultTree();
  const Tree source = snapshot(drive('d') / "Drivers" / "Video");
  // The first run finds the name free, the second gets the bare suffix, the third the suffix with
  // (2). The number is thus one less than the count of runs, and a (3) would mean that a name was
  // passed over.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(shellCopy("D:\\Drivers\\Video").result, kFileOpSuccess);
  const Tree after = resultTree();
  for (const std::string& name :
       {std::string("Video"), std::string("Video") + kCopy, std::string("Video") + kCopy + " (2)"}) {
    EXPECT_EQ(treeDiff(source, subtree(after, name)), "") << name;
  }
  EXPECT_EQ(treeDiff(subtree(before, "12345678"), subtree(after, "12345678")), "");
  EXPECT_EQ(after.count(std::string("Video") + kCopy + " (3)"), 0u);
}

TEST_F(FileOperationTest, FileSourceGetsItsSuffixBeforeTheExtension) {
  build(drive('d'), {{"a.txt", "first"}, {".profile", "p"}});
  build(result(), {{"a.txt", "already there"}});
  // a.txt collides at once with the file built above. .profile is free in the first of its two
  // runs and collides with its own copy in the second; its only dot stands at the start, so the
  // suffix goes to the very end.
  EXPECT_EQ(shellCopy("D:\\a.txt").result, kFileOpSuccess);
  EXPECT_EQ(shellCopy("D:\\.profile").result, kFileOpSuccess);
  EXPECT_EQ(shellCopy("D:\\.profile").result, kFileOpSuccess);
  const Tree after = resultTree();
  EXPECT_EQ(after.at("a.txt").content, "already there");
  EXPECT_EQ(after.at(std::string("a") + kCopy + ".txt").content, "first");
  EXPECT_EQ(after.at(".profile").content, "p");
  EXPECT_EQ(after.at(std::string(".profile") + kCopy).content, "p");
}

// What stands in the result folder, what is copied there, and the name the
// copy gets: names that differ only in case collide, as on Windows.
struct CaseCollision {
  const char* name;
  // Built in the result folder before the copy; a slash at the end makes a folder.
  std::vector<devcollect::testing::Make> existing;
  const char* source;  // an entry of D:\, copied as "D:\<source>"
  std::string copiedAs;
};

// GoogleTest finds this function by the type of its argument, so it must stay in the namespace of
// the struct. Without it a failing row would be printed as raw bytes instead of by its name.
void PrintTo(const CaseCollision& c, std::ostream* os) { *os << c.name; }

// The second row takes two steps: "video" blocks the plain name and "VIDEO - 복사본" blocks the first
// suffix, so the copy ends at (2). In each row the copy keeps the spelling of the source, not that
// of the entry it collided with.
const CaseCollision kCaseCollisions[] = {
    {"folder differing in case", {{"video/", ""}}, "Video", "Video - 복사본"},
    {"its first copy name taken in another case",
     {{"video/", ""}, {"VIDEO - 복사본/", ""}},
     "Video",
     "Video - 복사본 (2)"},
    {"file differing in case", {{"A.TXT", "theirs"}}, "a.txt", "a - 복사본.txt"},
    {"a file blocks a folder of another case", {{"VIDEO", "theirs"}}, "Video", "Video - 복사본"},
    {"a name only alike is free", {{"Videos/", ""}}, "Video", "Video"},
};

// WithParamInterface adds only GetParam() to the fixture. TestWithParam would bring a second
// ::testing::Test base beside the one the fixture already has.
class CaseCollisions : public FileOperationTest, public ::testing::WithParamInterface<CaseCollision> {};

TEST_P(CaseCollisions, GetTheNextFreeName) {
  const CaseCollision& c = GetParam();
  build(result(), c.existing);
  // Both possible sources are built for every row, but the row's source alone is copied.
  build(drive('d'), {{"Video/inner.txt", "inner"}, {"a.txt", "ours"}});
  const Tree before = resultTree();
  EXPECT_EQ(shellCopy(std::string("D:\\") + c.source).result, kFileOpSuccess);
  const Tree after = resultTree();
  Tree untouched;
  // Keeps those entries of after whose path was there before. New entries drop out, while a lost
  // entry is missing from untouched and a changed one differs, so the comparison with before shows
  // just the damage.
  for (const auto& [path, entry] : after) {
    if (before.count(path) != 0) untouched[path] = entry;
  }
  EXPECT_EQ(treeDiff(before, untouched), "") << "what was there stays as it was";
  // An ASSERT, because at() below throws when the name is not there. The difference printed shows
  // which name the copy got instead.
  ASSERT_EQ(after.count(c.copiedAs), 1u) << treeDiff(before, after);
  if (std::string(c.source) == "Video") {
    EXPECT_EQ(after.at(c.copiedAs + "/inner.txt").content, "inner");
  } else {
    EXPECT_EQ(after.at(c.copiedAs).content, "ours");
  }
}

INSTANTIATE_TEST_SUITE_P(Names, CaseCollisions, ::testing::ValuesIn(kCaseCollisions), devcollect::testing::RowName());

TEST_F(FileOperationTest, NamesInsideANewCopyStayAsTheyAre) {
  // Linux keeps both; the copy must too, though Windows would call them one.
  build(drive('d'),
        {{"Video/readme", "small"}, {"Video/README", "capital"}, {"Video/Sub/x", "x"}, {"Video/sub/y", "y"}});
  // The taken "video" forces a new name at the top, so one copy shows both rules: case is ignored
  // against what already stands in the result folder, and counts among the entries of a folder the
  // copy itself has made.
  build(result(), {{"video/", ""}});
  EXPECT_EQ(shellCopy("D:\\Video").result, kFileOpSuccess);
  const Tree copied = subtree(resultTree(), std::string("Video") + kCopy);
  EXPECT_EQ(treeDiff(snapshot(drive('d') / "Video"), copied), "");
}

struct NameCase {
  const char* name;
  std::string original;
  // Decides whether a dot starts an extension: the file a.txt takes the suffix before ".txt", the
  // folder v1.2 takes it at its end.
  shell::EntryKind kind;
  // The collisions met so far: 0 gives the original name, 1 the bare suffix, and from 2 on the
  // number itself is shown, so attempt 3 for a.txt is "a - 복사본 (3).txt".
  unsigned attempt;
  std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

const NameCase kNameCases[] = {
    {"first try keeps the name", "Video", shell::EntryKind::Folder, 0, "Video"},
    {"folder", "Video", shell::EntryKind::Folder, 1, "Video - 복사본"},
    {"folder, second collision", "Video", shell::EntryKind::Folder, 2, "Video - 복사본 (2)"},
    {"folder with a dot keeps it", "v1.2", shell::EntryKind::Folder, 1, "v1.2 - 복사본"},
    {"file before its extension", "a.txt", shell::EntryKind::File, 1, "a - 복사본.txt"},
    {"file, third collision", "a.txt", shell::EntryKind::File, 3, "a - 복사본 (3).txt"},
    {"only the last extension", "x.tar.gz", shell::EntryKind::File, 1, "x.tar - 복사본.gz"},
    {"file without extension", "README", shell::EntryKind::File, 1, "README - 복사본"},
    {"leading dot starts no extension", ".profile", shell::EntryKind::File, 2, ".profile - 복사본 (2)"},
};

// collisionName works on its arguments alone here, so these rows need no drives, no windows and no
// ShellTest.
class CollisionNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CollisionNames, FollowTheKoreanShell) {
  const NameCase& c = GetParam();
  EXPECT_EQ(shell::collisionName(c.original, c.kind, c.attempt), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Names, CollisionNames, ::testing::ValuesIn(kNameCases), devcollect::testing::RowName());

TEST_F(FileOperationTest, WildcardSelectsFilesAndFoldersAlike) {
  build(drive('d'), {{"Drv/Video/a.sys", "a"}, {"Drv/vga.inf", "v"}, {"Drv/Sound/s.sys", "s"}});
  // Both the folder and the pattern differ in case from the disk: "drv" must find Drv, and V* must
  // match vga.inf as well as Video. The matches land directly in the result folder, without Drv
  // above them.
  EXPECT_EQ(shellCopy("D:\\drv\\V*").result, kFileOpSuccess);
  const Tree after = resultTree();
  EXPECT_EQ(after.at("Video/a.sys").content, "a");
  EXPECT_EQ(after.at("vga.inf").content, "v");
  EXPECT_EQ(after.count("Sound"), 0u);
}

TEST_F(FileOperationTest, TheProgressWindowShowsTheRequestsPathsAsMessagesDo) {
  TestWindows windows;
  // The operation is only constructed, never run: the names for the window must be ready by then.
  // In the literal a backslash ends each hex escape; a digit or a letter from a to f placed there
  // would be read as part of it.
  const shell::CopyOperation operation({"D:\\a\x0b\x1b\\\\b\\", "e\r\nf"}, "C:\\\\Result\\", windows,
                                       devcollect::paths::DriveMap(temp_ / "drives"));
  // Each control character becomes one question mark, so CR and LF give two. Doubled separators
  // become one, the separator at the end is dropped, and several sources are joined by a comma and
  // a space.
  EXPECT_EQ(operation.sourceName(), "D:\\a??\\b, e??f");
  EXPECT_EQ(operation.destinationName(), "C:\\Result");
}

TEST_F(FileOperationTest, SourceThatNamesNothingCopiesNothing) {
  build(drive('d'), {{"Video/a", "a"}});
  const RunResult run = shellCopy("D:\\Audio");
  // A failed request gives both a result code and one message, which must hold the path as it was
  // asked for and the reason in Korean.
  EXPECT_EQ(run.result, kFileOpSourceNotFound);
  ASSERT_EQ(run.log.size(), 1u);
  EXPECT_NE(run.log[0].find("D:\\Audio"), std::string::npos) << run.log[0];
  EXPECT_NE(run.log[0].find("찾을 수 없습니다"), std::string::npos) << run.log[0];
  EXPECT_TRUE(resultTree().empty());

  // Of several sources, one missing stops them all before anything is copied.
  TestWindows windows;
  // Video exists and stands first in the list. The empty result folder shows that all sources are
  // looked up before the first one is copied.
  const RunResult several = operationCopy({"D:\\Video", "D:\\Missing"}, "C:\\Result", windows, {});
  EXPECT_EQ(several.result, kFileOpSourceNotFound);
  EXPECT_TRUE(resultTree().empty());
}

TEST_F(FileOperationTest, EmptySourceListShowsNoWindow) {
  const RunResult run = shellCopy("");
  EXPECT_EQ(run.result, kFileOpNoSource);
  // The empty list is found before a window is made, so the code returned is all that the caller
  // gets.
  EXPECT_EQ(run.windowsMade, 0u);
  EXPECT_TRUE(resultTree().empty());
}

TEST_F(FileOperationTest, MissingDestinationIsCreatedOnlyWhenTheUserAgrees) {
  build(drive('d'), {{"Video/a", "a"}});
  // Both runs use the same drive. Refusing must leave nothing behind, so that the run with "yes"
  // still has both missing levels, New and Place, to create.
  const RunResult no = shellCopy("D:\\Video", "C:\\New\\Place\\", *shell::AnswerScript::parse("no"));
  EXPECT_EQ(no.result, kFileOpCancelled);
  EXPECT_TRUE(no.aborted);
  ASSERT_EQ(no.log.size(), 1u);
  EXPECT_EQ(no.log[0], "question: create folder C:\\New\\Place? no");
  // Looks at the upper of the two missing levels, since a folder left there would be a trace even
  // if Place itself were not made.
  EXPECT_FALSE(std::filesystem::exists(drive('c') / "New"));

  const RunResult yes = shellCopy("D:\\Video", "C:\\New\\Place\\", *shell::AnswerScript::parse("yes"));
  EXPECT_EQ(yes.result, kFileOpSuccess);
  EXPECT_EQ(snapshot(drive('c') / "New" / "Place").at("Video/a").content, "a");
}

TEST_F(FileOperationTest, DestinationInsideTheSourceIsRefusedBeforeAnyCopy) {
  build(drive('d'), {{"Drivers/Video/a", "a"}});
  const Tree before = snapshot(drive('d'));
  // Three ways for the destination to lie in the source: the source is a folder above it, is the
  // destination itself, or is the root of the drive. Without the refusal a copy would meet its own
  // output while it reads the source.
  for (const char* from : {"D:\\Drivers", "D:\\Drivers\\Video", "D:\\"}) {
    const RunResult run = shellCopy(from, "D:\\Drivers\\Video");
    EXPECT_EQ(run.result, kFileOpDestinationInSource) << from;
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_NE(run.log[0].find("원본 폴더 안에"), std::string::npos);
  }
  EXPECT_EQ(treeDiff(before, snapshot(drive('d'))), "");
}

TEST_F(FileOperationTest, DestinationThatIsAFileIsRefused) {
  build(drive('d'), {{"Video/a", "a"}});
  build(result(), {{"file", "f"}});
  const RunResult run = shellCopy("D:\\Video", "C:\\Result\\file");
  EXPECT_EQ(run.result, kFileOpDestinationIsFile);
  // The one entry is the file that was there before, so nothing was made beside it.
  EXPECT_EQ(resultTree().size(), 1u);
}

struct UnsupportedCase {
  const char* name;
  UINT function;
  WORD flags;
};

void PrintTo(const UnsupportedCase& c, std::ostream* os) { *os << c.name; }

// The three FO_COPY rows with FOF_RENAMEONCOLLISION each add one flag, so that flag alone is the
// cause of the refusal. The last row leaves FOF_RENAMEONCOLLISION out, which asks for a copy that
// replaces what it meets.
const UnsupportedCase kUnsupported[] = {
    {"move", FO_MOVE, FOF_ALLOWUNDO | FOF_RENAMEONCOLLISION},
    {"delete", FO_DELETE, FOF_ALLOWUNDO},
    {"rename", FO_RENAME, FOF_RENAMEONCOLLISION},
    {"silent", FO_COPY, FOF_RENAMEONCOLLISION | FOF_SILENT},
    {"no confirmation", FO_COPY, FOF_RENAMEONCOLLISION | FOF_NOCONFIRMATION},
    {"no recursion", FO_COPY, FOF_RENAMEONCOLLISION | FOF_NORECURSION},
    {"replacing copy", FO_COPY, FOF_ALLOWUNDO},
};

class UnsupportedRequests : public FileOperationTest, public ::testing::WithParamInterface<UnsupportedCase> {};

TEST_P(UnsupportedRequests, TouchNothing) {
  build(drive('d'), {{"Video/a", "a"}});
  // Taken of the whole temporary folder and not just of the result, because a move, delete or
  // rename carried out by mistake would change the source drive.
  const Tree before = snapshot(temp_.path());
  const RunResult run = shellCopy("D:\\Video", "C:\\Result\\", {}, GetParam().flags, GetParam().function);
  EXPECT_EQ(run.result, kFileOpNotSupported);
  EXPECT_EQ(run.windowsMade, 0u);
  EXPECT_EQ(treeDiff(before, snapshot(temp_.path())), "");
}

INSTANTIATE_TEST_SUITE_P(Requests, UnsupportedRequests, ::testing::ValuesIn(kUnsupported),
                         devcollect::testing::RowName());

TEST(ShellApiTest, RequestRecordIsBytePacked) {
  // With 8-byte pointers wFunc stands at 8, fFlags at 8 + 4 + 16 = 28, fAnyOperationsAborted at
  // 30, and the record is 24 + 4 + 2 + 4 + 16 = 50 bytes long. With natural alignment padding
  // would follow wFunc and fFlags, and a caller built for the packed layout would have its fields
  // read from the wrong places.
  EXPECT_EQ(offsetof(SHFILEOPSTRUCTA, wFunc), sizeof(HWND));
  EXPECT_EQ(offsetof(SHFILEOPSTRUCTA, fFlags), sizeof(HWND) + 4 + 2 * sizeof(LPCSTR));
  EXPECT_EQ(offsetof(SHFILEOPSTRUCTA, fAnyOperationsAborted), offsetof(SHFILEOPSTRUCTA, fFlags) + 2);
  EXPECT_EQ(sizeof(SHFILEOPSTRUCTA), 3 * sizeof(void*) + 4 + 2 + 4 + 2 * sizeof(void*));
  EXPECT_EQ(SHFileOperationA(nullptr), kFileOpInvalidRequest);
}

TEST_F(FileOperationTest, FileWhoseSizeReadsZeroStillHasItsBytesCopied) {
  // Files of /proc report size 0 and have content; a truly empty file stays empty.
  build(drive('d'), {{"empty.txt", ""}});
  // A source may also be a path of the host, without a drive letter; the copy takes its last part
  // as its name. As the reported size is 0, the content can only be had by reading until the end
  // of the file.
  EXPECT_EQ(shellCopy("/proc/version").result, kFileOpSuccess);
  EXPECT_EQ(shellCopy("D:\\empty.txt").result, kFileOpSuccess);
  const Tree after = resultTree();
  EXPECT_EQ(after.at("version").content, devcollect::testing::readFile("/proc/version"));
  // Two empty strings would also be equal, so this makes sure that the comparison above had
  // something to compare.
  EXPECT_FALSE(after.at("version").content.empty());
  EXPECT_EQ(after.at("empty.txt").content, "");
  // Inside a folder of /proc too, where a disk's size of 0 would be trusted.
  EXPECT_EQ(shellCopy("/proc/sys/fs/inotify").result, kFileOpSuccess);
  const Tree inotify = subtree(resultTree(), "inotify");
  // Checked first, since at() throws for a missing entry and would hide the reason.
  ASSERT_EQ(inotify.count("max_user_watches"), 1u);
  EXPECT_EQ(inotify.at("max_user_watches").content,
            devcollect::testing::readFile("/proc/sys/fs/inotify/max_user_watches"));
  EXPECT_FALSE(inotify.at("max_user_watches").content.empty());
}

TEST_F(FileOperationTest, LinkGivenAsSourceIsFollowed) {
  build(drive('d'), {{"Drivers/Video/a", "a"}, {"VideoLink@", "Drivers/Video"}, {"Broken@", "nothing"}});
  EXPECT_EQ(shellCopy("D:\\VideoLink").result, kFileOpSuccess);
  // A link with no target cannot be followed. The copy keeps it as a link with the same target
  // text, while VideoLink becomes a real folder under the link's own name.
  EXPECT_EQ(shellCopy("D:\\Broken").result, kFileOpSuccess);
  const Tree after = resultTree();
  EXPECT_EQ(after.at("VideoLink").kind, 'd');
  EXPECT_EQ(after.at("VideoLink/a").content, "a");
  EXPECT_EQ(after.at("Broken").kind, 'l');
  EXPECT_EQ(after.at("Broken").content, "nothing");
}

// Every way of giving a file its name only when complete, as the drive
// offers it (played_drive.h): the tree is copied whole, twice, a cancel
// leaves no part of a file, and a name taken meanwhile is not replaced.
class FileWays : public FileOperationTest, public ::testing::WithParamInterface<devcollect::testing::DriveKind> {
 protected:
  // Applied to the source and to the copy alike, so that what this kind of drive does not keep is
  // no difference between them.
  Tree asKept(Tree tree) const { return devcollect::testing::asKeptOn(GetParam(), std::move(tree)); }
  // GoogleTest sets the parameter before it constructs the fixture, so GetParam() may be used
  // here. As a member of the derived class the drive is made after the ShellTest part and ends
  // before it.
  devcollect::testing::PlayedDrive drive_{GetParam()};
};

TEST_P(FileWays, KeepEverythingOfTheTreeTwice) {
  buildVideo();
  build(drive('d'), {{"top.txt", "a file named at the top"}});
  const Tree source = snapshot(drive('d') / "Drivers");
  // The second run meets the names left by the first, so each kind of drive has to deal with free
  // names and with taken ones, for a folder and for a single file.
  for (int run = 0; run < 2; ++run) {
    TestWindows windows;
    EXPECT_EQ(operationCopy({"D:\\Drivers\\Video", "D:\\top.txt"}, "C:\\Result", windows, {}).result, kFileOpSuccess);
    EXPECT_EQ(windows.errors.size(), 0u);
  }
  const Tree after = resultTree();
  EXPECT_EQ(treeDiff(asKept(subtree(source, "Video")), asKept(subtree(after, "Video"))), "");
  EXPECT_EQ(treeDiff(asKept(subtree(source, "Video")), asKept(subtree(after, std::string("Video") + kCopy))), "");
  EXPECT_EQ(after.at("top.txt").content, "a file named at the top");
  EXPECT_EQ(after.at(std::string("top") + kCopy + ".txt").content, "a file named at the top");
  // On success too, no temporary name may be left over in the result folder.
  EXPECT_EQ(devcollect::testing::temporaryNames(after), std::vector<std::string>{});
}

TEST_P(FileWays, CancelInTheMiddleOfALargeFileLeavesNoPartOfIt) {
  build(drive('d'), {{"Video/a.txt", "small"}, {"Video/huge.bin", randomBytes(40u << 20, 2)}});
  shell::CopyOptions o;
  // With one worker the chunks come one after another, so the plain variables that the hook below
  // uses are not shared between workers.
  o.threads = 1;
  // The options with the hook must exist before the operation, yet the hook has to cancel that
  // operation. The pointer closes the circle: it is set after construction and before
  // performWithProgress starts the copy that calls the hook.
  shell::CopyOperation* running = nullptr;
  std::uint64_t seenAtCancel = 0;
  o.hooks.afterChunk = [&](const std::string& path, std::uint64_t copied) {
    // seenAtCancel stays 0 until the first chunk of huge.bin, so the cancel is given once and the
    // count kept is the one at that moment.
    if (path.find("huge.bin") != std::string::npos && seenAtCancel == 0) {
      seenAtCancel = copied;
      running->cancel();
    }
  };
  TestWindows windows;
  shell::CopyOperation operation({"D:\\Video"}, "C:\\Result", windows, devcollect::paths::DriveMap(temp_ / "drives"),
                                 o);
  running = &operation;
  windows.performWithProgress(operation);
  EXPECT_EQ(operation.result(), kFileOpCancelled);
  EXPECT_TRUE(operation.anyAborted());
  EXPECT_GT(seenAtCancel, 0u);
  // huge.bin has 40 MiB. If the first report came with the whole size, the file would already be
  // complete and the test would say nothing about a cancel in the middle.
  EXPECT_LT(seenAtCancel, 40u << 20) << "the cancel must come within the file";
  const Tree after = resultTree();
  EXPECT_EQ(after.count("Video/huge.bin"), 0u);
  EXPECT_EQ(devcollect::testing::temporaryNames(after), std::vector<std::string>{});
  // The cancel cuts the copy short, so the trees need not be equal: a.txt may or may not have had
  // its turn. What did arrive must match the source.
  EXPECT_EQ(devcollect::testing::partialCopyProblems(asKept(snapshot(drive('d'))), asKept(after)), "");
}

TEST_P(FileWays, NameTakenWhileTheCopyRunsIsNotOverwritten) {
  build(drive('d'), {{"Video/a.txt", "source a"}, {"Video/sub/b.txt", "source b"}, {"top.txt", "source top"}});
  shell::CopyOptions o;
  // Called with the path of an entry before that entry is copied. The result folder is empty when
  // the request starts, so these names are taken after the copy has begun, which a check made only
  // at the start would miss.
  o.hooks.beforeEntry = [&](const std::string& path) {
    // Another program creates the very names the copy is about to use.
    if (path.ends_with("/top.txt")) devcollect::testing::writeFile(result() / "top.txt", "theirs at the top");
    if (path.ends_with("a.txt")) devcollect::testing::writeFile(result() / "Video" / "a.txt", "theirs");
    if (path.ends_with("sub")) {
      std::filesystem::create_directories(result() / "Video" / "sub");
      devcollect::testing::writeFile(result() / "Video" / "sub" / "mine", "theirs too");
    }
  };
  TestWindows windows;
  EXPECT_EQ(operationCopy({"D:\\Video", "D:\\top.txt"}, "C:\\Result", windows, o).result, kFileOpSuccess);
  const Tree after = resultTree();
  EXPECT_EQ(after.at("top.txt").content, "theirs at the top");
  EXPECT_EQ(after.at(std::string("top") + kCopy + ".txt").content, "source top");
  EXPECT_EQ(after.at("Video/a.txt").content, "theirs");
  EXPECT_EQ(after.at(std::string("Video/a") + kCopy + ".txt").content, "source a");
  EXPECT_EQ(after.at("Video/sub/mine").content, "theirs too");
  // The folder gets a new name as a whole: b.txt goes into the copy's own folder and is not mixed
  // into the sub that somebody else made.
  EXPECT_EQ(after.at(std::string("Video/sub") + kCopy + "/b.txt").content, "source b");
}

// A network drive tells of a write that failed after it was accepted only at
// the close: the file is then not complete, and stands under no name.
constexpr off_t kFailsAtClose = 777777;  // the size of the file whose close fails

// The size is read before the close, as the descriptor is gone afterwards. The descriptor is
// really closed even when a failure is played, so none leaks, and errno is set last because close
// may change it.
int closeFailingForOneSize(int fd) {
  struct stat st {};
  const bool failing = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == kFailsAtClose;
  ::close(fd);
  if (!failing) return 0;
  errno = EIO;
  return -1;
}

TEST_P(FileWays, AWriteThatFailsAtTheCloseLeavesNoFile) {
  build(drive('d'), {{"Video/good.txt", "good"}, {"Video/bad.bin", randomBytes(kFailsAtClose, 4)}});
  // fileIo() gives access to a table that the whole process shares. The old one is put back right
  // after the copy and before the first ASSERT, since a failed ASSERT leaves the test at once and
  // would pass the fault on to later tests.
  const shell::FileIo saved = shell::fileIo();
  shell::fileIo().closeFile = closeFailingForOneSize;
  TestWindows windows;
  const RunResult run = operationCopy({"D:\\Video"}, "C:\\Result", windows, {});
  shell::fileIo() = saved;
  EXPECT_EQ(run.result, kFileOpItemsSkipped);
  ASSERT_EQ(windows.errors.size(), 1u);
  // A failed close counts as a failed write to the target, with the code that close left in errno.
  EXPECT_EQ(windows.errors[0].step, shell::ItemStep::WriteTarget);
  EXPECT_EQ(windows.errors[0].code, std::errc::io_error);
  const Tree after = resultTree();
  EXPECT_EQ(after.count("Video/bad.bin"), 0u) << "a file whose last write failed stands under its name";
  EXPECT_EQ(after.at("Video/good.txt").content, "good");
  EXPECT_EQ(devcollect::testing::temporaryNames(after), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, FileWays, ::testing::ValuesIn(devcollect::testing::kDriveKinds),
                         devcollect::testing::RowName());

struct AnswerCase {
  const char* name;
  shell::Decision answer;
  int result;
  bool aborted;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Both Skip and Cancel set the aborted flag, so only the result code tells a caller whether the
// rest was copied. Trying again with success leaves no trace in either.
const AnswerCase kAnswers[] = {
    {"skip leaves it out", shell::Decision::Skip, kFileOpItemsSkipped, true},
    {"cancel stops", shell::Decision::Cancel, kFileOpCancelled, true},
    {"try again after the cause is gone", shell::Decision::TryAgain, kFileOpSuccess, false},
};

class SpecialFileAnswers : public FileOperationTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SpecialFileAnswers, DecideTheOutcome) {
  const AnswerCase& c = GetParam();
  build(drive('d'), {{"Video/a.txt", "a"}, {"Video/z.txt", "z"}});
  const auto fifo = drive('d') / "Video" / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  TestWindows windows;
  // Stands for the user at the error window. For TryAgain the FIFO is replaced by an ordinary file
  // before the answer is returned; otherwise the next try would meet the same FIFO and ask again.
  windows.onItemError = [&](const shell::ItemError& error) {
    EXPECT_EQ(error.step, shell::ItemStep::UnsupportedType);
    EXPECT_EQ(error.path, "D:\\Video\\pipe");
    if (c.answer == shell::Decision::TryAgain) {
      std::filesystem::remove(fifo);
      devcollect::testing::writeFile(fifo, "now a file");
    }
    return c.answer;
  };
  shell::CopyOptions one;
  one.threads = 1;  // the files after the FIFO come after the question
  const RunResult run = operationCopy({"D:\\Video"}, "C:\\Result", windows, one);
  EXPECT_EQ(run.result, c.result);
  EXPECT_EQ(run.aborted, c.aborted);
  // One question for each of the three answers: trying again must not ask a second time once the
  // cause is gone.
  EXPECT_EQ(windows.errors.size(), 1u);
  const Tree after = resultTree();
  // Taken after the copy, because with TryAgain the source was changed while the copy ran.
  const Tree source = snapshot(drive('d'));
  EXPECT_EQ(devcollect::testing::partialCopyProblems(source, after), "");
  if (c.answer == shell::Decision::TryAgain) {
    EXPECT_EQ(after.size(), source.size());  // the folder's own time moved when the test changed it
    EXPECT_EQ(after.at("Video/pipe").content, "now a file");
  } else {
    EXPECT_EQ(after.count("Video/pipe"), 0u);
  }
  // Only Skip promises that the files after the FIFO arrive. After Cancel, z.txt depends on the
  // order in which the folder is listed, so nothing is claimed about it.
  if (c.answer == shell::Decision::Skip) {
    EXPECT_EQ(after.count("Video/z.txt"), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, SpecialFileAnswers, ::testing::ValuesIn(kAnswers), devcollect::testing::RowName());

// Skip with "the same for the rest": the copy asks no more, whichever of its
// workers meets the next entry it cannot copy, and copies all the rest.
TEST_F(FileOperationTest, SkipForTheRestIsTheLastQuestion) {
  std::vector<devcollect::testing::Make> tree;
  for (int folder = 0; folder < 8; ++folder) {
    for (int file = 0; file < 20; ++file) {
      tree.push_back({"Video/d" + std::to_string(folder) + "/f" + std::to_string(file), "x"});
    }
  }
  build(drive('d'), tree);
  // Two FIFOs in each of the 8 folders make 16 entries that cannot be copied, spread so that
  // several of the 8 workers can meet one at nearly the same time. One question must settle them
  // all.
  for (int folder = 0; folder < 8; ++folder) {
    for (const char* pipe : {"p1", "p2"}) {
      const auto fifo = drive('d') / "Video" / ("d" + std::to_string(folder)) / pipe;
      ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    }
  }
  TestWindows windows(*shell::AnswerScript::parse("skip-rest"));
  shell::CopyOptions workers;
  workers.threads = 8;
  const RunResult run = operationCopy({"D:\\Video"}, "C:\\Result", windows, workers);
  EXPECT_EQ(run.result, kFileOpItemsSkipped);
  EXPECT_EQ(windows.errors.size(), 1u) << "asked again after Skip for the rest";
  Tree expected = subtree(snapshot(drive('d')), "Video");
  // Kind 'o' is what the snapshot gives the FIFOs here. With them taken out, the 160 files in
  // their folders must have arrived unchanged.
  std::erase_if(expected, [](const auto& entry) { return entry.second.kind == 'o'; });
  EXPECT_EQ(treeDiff(expected, subtree(resultTree(), "Video")), "");
}

// The system calls of a file's copy, with faults: a disk that fills up once a
// file has 256 KiB written, and reads that fail for files whose name holds
// "bad".
class FailingIo {
 public:
  enum class Fault { DiskFull, ReadError };
  // Puts the faults into the shared table for the lifetime of the object. The lambdas capture
  // nothing, so the kind of fault is chosen here, by which function is replaced, and not at each
  // call.
  explicit FailingIo(Fault fault) {
    saved_ = shell::fileIo();
    // Cloning and copy_file_range have to report that they are not possible here, which makes the
    // copy go on to its next way. An error such as EIO would be taken as the failure of the file
    // itself.
    shell::fileIo().cloneFile = [](int, int) {
      errno = EOPNOTSUPP;
      return -1;
    };
    shell::fileIo().copyFileRange = [](int, int, std::size_t) -> ssize_t {
      errno = EXDEV;  // the read/write way, where the faults are made
      return -1;
    };
    if (fault == Fault::DiskFull) {
      shell::fileIo().write = [](int fd, const void* buffer, std::size_t n) -> ssize_t {
        // lseek by 0 from the current position only reads the offset. The test comes before the
        // write, so a write that starts below 262144 goes through whole and the next one fails.
        // With pieces of 128 KiB that is the third call; a file of 4 bytes never gets there.
        if (lseek(fd, 0, SEEK_CUR) >= (256 << 10)) {
          errno = ENOSPC;
          return -1;
        }
        return ::write(fd, buffer, n);
      };
    } else {
      shell::fileIo().read = [](int fd, void* buffer, std::size_t n) -> ssize_t {
        char link[64];
        // The read function sees only a descriptor; its link under /proc/self/fd leads back to the
        // path of the open file.
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[4096];
        const ssize_t length = readlink(link, target, sizeof target);
        // readlink puts no zero byte at the end, so the view takes the returned length. A failed
        // readlink gives -1 and falls through to the real read. The whole path is searched, so a
        // folder named with "bad" would make the files below it fail too.
        if (length > 0 &&
            std::string_view(target, static_cast<std::size_t>(length)).find("bad") != std::string_view::npos) {
          errno = EIO;
          return -1;
        }
        return ::read(fd, buffer, n);
      };
    }
  }
  // Runs also when a failed ASSERT leaves the test early, so the faults never outlast the test
  // that asked for them.
  ~FailingIo() { shell::fileIo() = saved_; }
  // A copy would restore the table a second time when it ends, perhaps over faults that another
  // object has set by then.
  FailingIo(const FailingIo&) = delete;
  FailingIo& operator=(const FailingIo&) = delete;

 private:
  shell::FileIo saved_{};
};

TEST_F(FileOperationTest, FullDiskAsksAndLeavesNoPartialFile) {
  build(drive('d'), {{"Video/good.txt", "good"}, {"Video/bad.bin", randomBytes(1u << 20, 3)}});
  for (const char* answer : {"skip", "cancel"}) {
    // Starts each answer with an empty result folder. Otherwise the Video folder left by "skip"
    // would make the run with "cancel" use a suffixed name, and the checks on Video/bad.bin would
    // look in the wrong place.
    std::filesystem::remove_all(result());
    std::filesystem::create_directories(result());
    // Made anew in each pass and ended with it, so the real functions are back before the folders
    // are removed and made again.
    FailingIo full(FailingIo::Fault::DiskFull);
    TestWindows windows(*shell::AnswerScript::parse(answer));
    shell::CopyOptions one;
    one.threads = 1;
    const RunResult run = operationCopy({"D:\\Video"}, "C:\\Result", windows, one);
    // bad.bin has 1 MiB and so always runs into the 256 KiB limit; only the answer decides between
    // the two results.
    EXPECT_EQ(run.result, std::string(answer) == "skip" ? kFileOpItemsSkipped : kFileOpCancelled);
    ASSERT_EQ(windows.errors.size(), 1u) << answer;
    EXPECT_EQ(windows.errors[0].code, std::errc::no_space_on_device);
    EXPECT_NE(run.log[0].find("디스크 공간이 부족합니다"), std::string::npos);
    const Tree after = resultTree();
    EXPECT_EQ(after.count("Video/bad.bin"), 0u);
    EXPECT_EQ(devcollect::testing::temporaryNames(after), std::vector<std::string>{});
    EXPECT_EQ(devcollect::testing::partialCopyProblems(snapshot(drive('d')), after), "");
  }
}

// A result drive that is gone (a stick pulled, its driver ended) fails every
// entry that is left: Skip is asked once, not for each of them. A FUSE driver
// that ends answers what it was doing with ECONNABORTED before ENOTCONN.
struct GoneDriveRow {
  const char* name;
  int code;
  const char* sentence;  // part of the cause the question shows
};

void PrintTo(const GoneDriveRow& row, std::ostream* os) { *os << row.name; }

const GoneDriveRow kGoneDrives[] = {
    {"not_connected", ENOTCONN, "드라이브와의 연결이 끊어졌습니다"},
    {"no_medium", ENOMEDIUM, "드라이브에 매체가 없습니다"},
    {"driver_ended_mid_request", ECONNABORTED, "드라이브와의 연결이 도중에 끊어졌습니다"},
};

class GoneDrive : public FileOperationTest, public ::testing::WithParamInterface<GoneDriveRow> {};

// The functions put into the table capture nothing, so the code reaches them through this
// variable. It is written only while no copy runs.
int goneCode = 0;  // what the played drive answers: set before the copy starts

TEST_P(GoneDrive, IsAskedAboutOnce) {
  std::vector<devcollect::testing::Make> tree;
  for (int i = 0; i < 30; ++i) tree.push_back({"Video/f" + std::to_string(i), randomBytes(5000, 5)});
  build(drive('d'), tree);
  const shell::FileIo saved = shell::fileIo();
  goneCode = GetParam().code;
  shell::fileIo().cloneFile = [](int, int) {
    errno = EOPNOTSUPP;
    return -1;
  };
  // Unlike EXDEV in FailingIo, these codes do not say that this way of copying is unavailable, so
  // the copy must report them instead of trying to read and write.
  shell::fileIo().copyFileRange = [](int, int, std::size_t) -> ssize_t {
    errno = goneCode;
    return -1;
  };
  TestWindows windows(*shell::AnswerScript::parse("skip"));
  const RunResult run = operationCopy({"D:\\Video"}, "C:\\Result", windows, {});
  shell::fileIo() = saved;
  EXPECT_EQ(run.result, kFileOpItemsSkipped);
  // All 30 files would fail, and the script's answer is a plain skip, not skip-rest. That there is
  // one question comes from the error code alone, which tells the copy that the whole drive is
  // gone.
  ASSERT_EQ(windows.errors.size(), 1u) << "asked again about a drive that is gone";
  EXPECT_EQ(windows.errors[0].code.value(), GetParam().code);
  EXPECT_NE(run.log[0].find(GetParam().sentence), std::string::npos) << run.log[0];
  EXPECT_EQ(resultTree().count("Video/f0"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Codes, GoneDrive, ::testing::ValuesIn(kGoneDrives), devcollect::testing::RowName());

// A drive that keeps holes and holds no file of a sparse file's size (ext4
// with blocks of 1 KiB holds 4 TiB) says so before any of the file's bytes is
// written, with the largest file it holds; one that holds the size copies it.
struct LargestFileRow {
  const char* name;
  std::uint64_t largest;  // the played drive's largest file
  bool copied;
};

void PrintTo(const LargestFileRow& row, std::ostream* os) { *os << row.name; }

// The file is 3 GiB long but holds only 4 bytes of data, at 1 GiB. The rest is a hole, so the test
// needs little room on the disk.
constexpr std::uint64_t kSparseSize = 3ull << 30;
constexpr std::uint64_t kSparseDataAt = 1ull << 30;

// 2500 MiB + 1 is 2621440001 bytes: more than the offset of the data and less than the file's
// length of 3221225472, so the length alone is what does not fit. The odd byte makes a limit that
// was rounded to a block or a MiB fail the test.
const LargestFileRow kLargestFiles[] = {
    {"below_the_file", (2500ull << 20) + 1, false},
    {"the_file_exactly", kSparseSize, true},
};

class LargestFile : public FileOperationTest, public ::testing::WithParamInterface<LargestFileRow> {};

std::uint64_t playedLargest = 0;  // set before the copy starts
// Atomic, because the copy's workers may call the played functions at the same time.
std::atomic<int> bytesMoved{0};   // calls that moved bytes into a file
// Counts the refused calls; it does not hold a length.
std::atomic<int> resizedTo{0};    // lengthening past the largest file, asked

TEST_P(LargestFile, IsFoundBeforeTheBytesAreWritten) {
  const fs::path huge = drive('d') / "Images" / "disk.img";
  fs::create_directories(huge.parent_path());
  {
    const devcollect::Fd fd(open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(ftruncate(fd.get(), static_cast<off_t>(kSparseSize)), 0);
    ASSERT_EQ(pwrite(fd.get(), "data", 4, static_cast<off_t>(kSparseDataAt)), 4);
  }
  const shell::FileIo saved = shell::fileIo();
  playedLargest = GetParam().largest;
  bytesMoved = 0;
  resizedTo = 0;
  // Refuses a length above the limit with EFBIG and really resizes the file otherwise. The reply
  // never names the limit, so the copy can learn the exact number only by trying lengths.
  shell::fileIo().resizeFile = [](int fd, off_t length) {
    if (static_cast<std::uint64_t>(length) > playedLargest) {
      ++resizedTo;
      errno = EFBIG;
      return -1;
    }
    return ftruncate(fd, length);
  };
  shell::fileIo().copyFileRange = [](int in, int out, std::size_t length) {
    ++bytesMoved;
    return copy_file_range(in, nullptr, out, nullptr, length, 0);
  };
  shell::fileIo().write = [](int fd, const void* buffer, std::size_t length) {
    ++bytesMoved;
    return ::write(fd, buffer, length);
  };
  TestWindows windows;  // Skip
  const RunResult run = operationCopy({"D:\\Images"}, "C:\\Result", windows, {});
  shell::fileIo() = saved;
  const fs::path copied = result() / "Images" / "disk.img";
  if (GetParam().copied) {
    EXPECT_EQ(run.result, kFileOpSuccess);
    EXPECT_TRUE(windows.errors.empty());
    ASSERT_TRUE(fs::exists(copied));
    EXPECT_EQ(fs::file_size(copied), kSparseSize);
    // A length equal to the limit is not above it and is accepted, so when the file fits no larger
    // length may have been tried.
    EXPECT_EQ(resizedTo, 0);
  } else {
    EXPECT_EQ(run.result, kFileOpItemsSkipped);
    ASSERT_EQ(windows.errors.size(), 1u);
    const shell::ItemError& error = windows.errors[0];
    EXPECT_EQ(error.step, shell::ItemStep::CreateTarget);
    EXPECT_EQ(error.detail.cause, shell::ItemCause::TooLargeForDrive);
    // The error carries both numbers, so the message can say how large the file is and how large a
    // file the drive takes.
    EXPECT_EQ(error.detail.needed, kSparseSize);
    EXPECT_EQ(error.detail.available, GetParam().largest) << "the largest file the drive holds, to the byte";
    EXPECT_EQ(bytesMoved, 0) << "bytes were written before the limit was found";
    EXPECT_FALSE(fs::exists(copied));
    EXPECT_EQ(devcollect::testing::temporaryNames(resultTree()), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargestFile, ::testing::ValuesIn(kLargestFiles), devcollect::testing::RowName());

TEST_F(FileOperationTest, UnreadableFileIsAskedAbout) {
  build(drive('d'), {{"Video/good.txt", "good"}, {"Video/bad.txt", "unreadable"}});
  FailingIo broken(FailingIo::Fault::ReadError);
  TestWindows windows;
  const RunResult run = operationCopy({"D:\\Video"}, "C:\\Result", windows, {});
  // A TestWindows made without a script answers Skip, so the copy goes on and good.txt arrives
  // whichever of the two files comes first.
  EXPECT_EQ(run.result, kFileOpItemsSkipped);
  ASSERT_EQ(windows.errors.size(), 1u);
  EXPECT_EQ(windows.errors[0].step, shell::ItemStep::ReadSource);
  // An error while reading names the source, in the drive spelling of the request and not as a
  // path of the host.
  EXPECT_EQ(windows.errors[0].path, "D:\\Video\\bad.txt");
  const Tree after = resultTree();
  EXPECT_EQ(after.at("Video/good.txt").content, "good");
  EXPECT_EQ(after.count("Video/bad.txt"), 0u);
}

// The paths that errors name are made from the names of the folders above
// the entry, on either side, however deep it stands; the source drive's
// folders in another case than the request's keep their own spelling.
struct DepthRow {
  const char* name;
  int levels;  // folders between Video and the entries
};
void PrintTo(const DepthRow& row, std::ostream* os) { *os << row.name; }

const DepthRow kDepthRows[] = {
    {"in the folder asked for", 0},
    {"one folder down", 1},
    {"forty folders down", 40},
};

class ErrorPaths : public FileOperationTest, public ::testing::WithParamInterface<DepthRow> {};

TEST_P(ErrorPaths, NameTheWholePathOnEitherSide) {
  // The same path twice: folder with slashes for the host and the trees, shown with backslashes
  // for the messages. Two levels give Video/그래픽0/sub1 and Video\그래픽0\sub1; Hangul and Latin names
  // take turns.
  std::string folder = "Video";
  std::string shown = "Video";
  for (int level = 0; level < GetParam().levels; ++level) {
    const std::string name = level % 2 == 0 ? "그래픽" + std::to_string(level) : "sub" + std::to_string(level);
    folder += "/" + name;
    shown += "\\" + name;
  }
  // full.bin has 1 MiB and fails on the played full disk while being written, so its error names
  // the target side. The FIFO is turned down as a source, so its error names the source side.
  build(drive('d'), {{folder + "/full.bin", randomBytes(1u << 20, 5)}, {folder + "/ok.txt", "ok"}});
  ASSERT_EQ(mkfifo((drive('d') / folder / "pipe").c_str(), 0644), 0);
  FailingIo full(FailingIo::Fault::DiskFull);
  TestWindows windows;
  // Asked for as "video", while the folder on the disk is Video. Both the expected errors and the
  // name of the copy use the spelling of the disk.
  const RunResult run = operationCopy({"D:\\video"}, "C:\\Result", windows, {});
  EXPECT_EQ(run.result, kFileOpItemsSkipped);
  std::vector<std::string> paths;
  for (const auto& error : windows.errors) paths.push_back(error.path);
  // Which of the two errors comes first depends on the order of the folder and the workers. Once
  // sorted, the path on C: stands before the one on D:.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"C:\\Result\\" + shown + "\\full.bin", "D:\\" + shown + "\\pipe"}));
  EXPECT_EQ(resultTree().at(folder + "/ok.txt").content, "ok");
}

INSTANTIATE_TEST_SUITE_P(Depths, ErrorPaths, ::testing::ValuesIn(kDepthRows), devcollect::testing::RowName());

// A file that its mode does not let the user read fails as unreadable, also
// an empty one among empty files, which may be made without being opened.
struct UnreadableRow {
  const char* name;
  const char* content;
  mode_t mode;
  int emptyBefore;  // empty files beside it
};
void PrintTo(const UnreadableRow& row, std::ostream* os) { *os << row.name; }

const UnreadableRow kUnreadableRows[] = {
    {"a file with content, mode 000", "x", 0, 0},
    {"an empty file among empty ones, mode 000", "", 0, 30},
    // The owner's bits count for the owner, whatever the others may.
    {"an empty file among empty ones, readable by others only", "", 0044, 30},
};

class UnreadableFile : public FileOperationTest, public ::testing::WithParamInterface<UnreadableRow> {};

TEST_P(UnreadableFile, FailsAsUnreadableForAnOrdinaryUser) {
  const UnreadableRow& row = GetParam();
  // Made first, so that a folder listed newest first (tmpfs) shows it last.
  build(drive('d'), {{"Video/closed.txt", row.content}, {"Video/good.txt", "good"}});
  chmod((drive('d') / "Video" / "closed.txt").c_str(), row.mode);
  for (int i = 0; i < row.emptyBefore; ++i) build(drive('d'), {{"Video/empty" + std::to_string(i), ""}});
  // For root the mode bits do not stop a read, so the copy has to run as another user, in a child
  // process. The checks there return their findings as text, and the parent alone turns them into
  // a test result.
  const auto problems = devcollect::testing::problemsAsOrdinaryUser(
      [&] {
        shell::CopyOptions one;
        one.threads = 1;  // the folder in one batch: the files come one after another
        TestWindows windows;
        const RunResult run = operationCopy({"D:\\Video"}, "C:\\Result", windows, one);
        std::string found;
        if (run.result != kFileOpItemsSkipped) found += "result " + std::to_string(run.result) + "\n";
        // The count is tested first, so errors[0] is looked at only when there is exactly one.
        if (windows.errors.size() != 1 || windows.errors[0].code != std::errc::permission_denied ||
            windows.errors[0].path != "D:\\Video\\closed.txt") {
          found += "not one error, access denied to D:\\Video\\closed.txt:\n";
          for (const auto& error : windows.errors) found += "  " + error.path + ": " + error.code.message() + "\n";
        }
        const Tree copied = resultTree();
        if (copied.count("Video/closed.txt") != 0) found += "the unreadable file was copied\n";
        // Expected are the folder Video, good.txt and the empty files: 2 for the first row, 32 for
        // the other two. When the count is wrong, the comparison with an empty tree lists
        // everything that was copied.
        if (copied.size() != 2 + static_cast<std::size_t>(row.emptyBefore)) found += treeDiff({}, copied);
        return found;
      },
      temp_.path());
  if (!problems) GTEST_SKIP() << "no child process as an ordinary user can be made here";
  EXPECT_EQ(*problems, "");
}

INSTANTIATE_TEST_SUITE_P(Modes, UnreadableFile, ::testing::ValuesIn(kUnreadableRows), devcollect::testing::RowName());

TEST_F(FileOperationTest, WhereNoThreadCanBeStartedTheCopyRunsOnTheCallingThread) {
  buildVideo();
  const auto fifo = drive('d') / "Drivers" / "Video" / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // Taken after the FIFO was made, since that moved the time of the Video folder. The FIFO itself
  // is then removed from what is expected, because the answer is to skip it.
  Tree expected = subtree(snapshot(drive('d') / "Drivers"), "Video");
  expected.erase("pipe");
  // Neither the operation's thread, nor a worker, nor the scan of the totals:
  // the caller copies everything and answers the question about the FIFO.
  const auto problems = devcollect::testing::problemsWithoutThreads(
      [&] {
        const RunResult run = shellCopy("D:\\Drivers\\Video", "C:\\Result\\", shell::AnswerScript{{"skip"}});
        std::string found;
        if (run.result != kFileOpItemsSkipped) found += "result " + std::to_string(run.result) + "\n";
        // find must return 0, so the log line has to begin with this text and not merely contain
        // it.
        if (run.log.size() != 1 || run.log[0].find("item error: D:\\Drivers\\Video\\pipe") != 0) {
          found += "the question about the FIFO was not asked once\n";
        }
        return found;
      },
      temp_.path());
  if (!problems) GTEST_SKIP() << "no process could be made in which no thread can be started";
  EXPECT_EQ(*problems, "");
  // Done out here in the test's own process: the files that the other process wrote are on the
  // disk, so they can be compared after it has ended.
  EXPECT_EQ(treeDiff(expected, subtree(resultTree(), "Video")), "");
}

}  // namespace
