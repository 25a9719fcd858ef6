// Fault drills for the copy: a real full disk, entries that vanish or cannot
// be listed, cancels at random points, a killed process, and a property test
// over many small random trees with random answers. Each drill asserts the
// whole destination tree afterwards.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include "played_drive.h"
#include "shell/temporary_names.h"
#include "shell_fixture.h"
#include "support/row_name.h"

namespace {

using devcollect::testing::asKeptOn;
using devcollect::testing::build;
using devcollect::testing::partialCopyProblems;
using devcollect::testing::RunResult;
using devcollect::testing::snapshot;
using devcollect::testing::subtree;
using devcollect::testing::temporaryNames;
using devcollect::testing::TestWindows;
using devcollect::testing::Tree;
using devcollect::testing::treeDiff;
namespace shell = devcollect::shell;

std::string filler(std::size_t n, char c) { return std::string(n, c); }

// The sizes are compared first: for an s shorter than tail, the subtraction would wrap round and
// compare would throw std::out_of_range.
bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class FaultDrills : public devcollect::testing::ShellTest {};

// The three files need 300 + 300 + 700 = 1300 KiB and the disk holds 1024 KiB, so at least one of
// them fails in whatever order they are copied. Both ways of answering are tried, and each must
// leave only complete files and an untouched source.
TEST_F(FaultDrills, RealFullDiskMidFile) {
  if (geteuid() != 0) GTEST_SKIP() << "a small disk can be mounted only by root; the seam test covers this case";
  build(drive('d'), {{"Video/a.bin", filler(300u << 10, 'a')},
                     {"Video/b.bin", filler(300u << 10, 'b')},
                     {"Video/c.bin", filler(700u << 10, 'c')}});
  const Tree source = snapshot(drive('d'));
  for (const char* answer : {"skip", "cancel"}) {
    // Mounting over the result folder in each round gives each answer an empty disk of its own.
    if (mount("tmpfs", result().c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // One answer per source file, enough even if each of the three were asked about once.
    TestWindows windows(*shell::AnswerScript::parse(std::string(answer) + "," + answer + "," + answer));
    const RunResult run = operationCopy({"D:\\Video"}, "C:\\Result", windows, {});
    // The tree is read before the unmount, since its files exist only on the tmpfs. The unmount in
    // turn comes before the checks, because a failing ASSERT returns from the test and would leave
    // the disk mounted over the result folder.
    const Tree after = snapshot(result());
    umount2(result().c_str(), MNT_DETACH);
    EXPECT_EQ(run.result, std::string(answer) == "skip" ? kFileOpItemsSkipped : kFileOpCancelled) << answer;
    EXPECT_TRUE(run.aborted);
    // This has to be an ASSERT: front() on an empty list is undefined.
    ASSERT_FALSE(windows.errors.empty()) << answer;
    EXPECT_EQ(windows.errors.front().code, std::errc::no_space_on_device);
    EXPECT_EQ(partialCopyProblems(source, after), "") << answer;
    EXPECT_EQ(temporaryNames(after), std::vector<std::string>{});
    EXPECT_LT(after.size(), source.size()) << "something must have been left out";
    EXPECT_EQ(treeDiff(source, snapshot(drive('d'))), "") << "the source must stay as it was";
  }
}

// Several workers onto a disk that holds only some of the files: as many
// files are copied as fit one after another, and only the rest fail.
struct FullDiskRow {
  const char* name;
  unsigned diskMegabytes;
  unsigned files;
  unsigned fileMegabytes;
  unsigned fit;  // files that fit one at a time, with room to spare for the folder
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// messages instead of the bytes of the struct.
void PrintTo(const FullDiskRow& row, std::ostream* os) { *os << row.name; }

class FullDiskWithWorkers : public devcollect::testing::ShellTest, public ::testing::WithParamInterface<FullDiskRow> {};

// Guards against workers that use up the disk together. With 5 MB and three files of 2 MB, three
// workers writing evenly would each get about 1.7 MB and none would finish, while one after
// another two files fit. The test demands those two, and exactly one error for the third.
TEST_P(FullDiskWithWorkers, CopiesAsManyFilesAsFitOneAtATime) {
  if (geteuid() != 0) GTEST_SKIP() << "a small disk can be mounted only by root; the seam test covers this case";
  const FullDiskRow& row = GetParam();
  std::vector<devcollect::testing::Make> entries;
  for (unsigned i = 0; i < row.files; ++i) {
    // Each file is filled with a letter of its own, so that no two have the same content.
    entries.push_back({"Big/f" + std::to_string(i) + ".bin",
                       filler(std::size_t{row.fileMegabytes} << 20, static_cast<char>('a' + i))});
  }
  build(drive('d'), entries);
  const Tree source = snapshot(drive('d'));
  const std::string size = "size=" + std::to_string(row.diskMegabytes) + "m";
  if (mount("tmpfs", result().c_str(), "tmpfs", 0, size.c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  std::string answers = "skip";
  // Builds one "skip" per file, for three files "skip,skip,skip".
  for (unsigned i = 1; i < row.files; ++i) answers += ",skip";
  TestWindows windows(*shell::AnswerScript::parse(answers));
  shell::CopyOptions o;
  // A worker for each file, so that all of them can compete for the space at the same time.
  o.threads = row.files;
  const RunResult run = operationCopy({"D:\\Big"}, "C:\\Result", windows, o);
  const Tree after = snapshot(result());
  umount2(result().c_str(), MNT_DETACH);

  unsigned copied = 0;
  for (const auto& [path, entry] : after) copied += entry.kind == 'f' ? 1 : 0;
  EXPECT_EQ(copied, row.fit);
  // A file that does not fit must be reported once and only once: with three files of which two
  // fit, 3 - 2 = 1 error.
  ASSERT_EQ(windows.errors.size(), row.files - row.fit);
  for (const auto& error : windows.errors) EXPECT_EQ(error.code, std::errc::no_space_on_device);
  EXPECT_EQ(run.result, kFileOpItemsSkipped);
  EXPECT_EQ(partialCopyProblems(source, after), "");
  EXPECT_EQ(temporaryNames(after), std::vector<std::string>{});
  EXPECT_EQ(treeDiff(source, snapshot(drive('d'))), "") << "the source must stay as it was";
}

// The space left over is always too small for one more file: 5 - 2*2 = 1 MB, 5 - 1*3 = 2 MB and 10
// - 3*3 = 1 MB.
INSTANTIATE_TEST_SUITE_P(Rows, FullDiskWithWorkers,
                         ::testing::Values(FullDiskRow{"two_of_three_fit", 5, 3, 2, 2},
                                           FullDiskRow{"one_of_three_fits", 5, 3, 3, 1},
                                           FullDiskRow{"three_of_four_fit", 10, 4, 3, 3}),
                         devcollect::testing::RowName{});

TEST_F(FaultDrills, EntryThatDisappearsDuringTheCopy) {
  build(drive('d'),
        {{"Video/keep.txt", "k"}, {"Video/gone.txt", "g"}, {"Video/sub/inner.txt", "i"}, {"Video/later/x.txt", "x"}});
  shell::CopyOptions o;
  // The hook removes the entry just as the copy comes to it, after the listing of its folder has
  // already named it. The copy therefore meets a name with nothing behind it.
  o.hooks.beforeEntry = [](const std::string& path) {
    if (endsWith(path, "gone.txt")) std::filesystem::remove(path);
    if (endsWith(path, "/sub")) std::filesystem::remove_all(path);
  };
  TestWindows windows;
  const RunResult run = operationCopy({"D:\\Video"}, "C:\\Result", windows, o);
  EXPECT_EQ(run.result, kFileOpItemsSkipped);
  // One error for gone.txt and one for sub. The file inside sub gets none of its own, because its
  // folder was never listed.
  ASSERT_EQ(windows.errors.size(), 2u);
  for (const auto& error : windows.errors) EXPECT_EQ(error.code, std::errc::no_such_file_or_directory);
  const Tree after = snapshot(result());
  EXPECT_EQ(after.count("Video/gone.txt"), 0u);
  EXPECT_EQ(after.count("Video/sub"), 0u) << "a folder that could not be read leaves no empty stand-in";
  EXPECT_EQ(after.at("Video/keep.txt").content, "k");
  EXPECT_EQ(after.at("Video/later/x.txt").content, "x");
}

TEST_F(FaultDrills, FolderThatCannotBeListed) {
  build(drive('d'), {{"Video/open/a.txt", "a"}, {"Video/closed/b.txt", "b"}});
  chmod((drive('d') / "Video" / "closed").c_str(), 0);
  // Root lists any folder: the copy runs as an ordinary user.
  const auto problems = devcollect::testing::problemsAsOrdinaryUser(
      [&] {
        // Failures are gathered as text and returned, since this runs in a child process, where a
        // failed EXPECT would not count for the test in the parent. Empty text means that all went
        // well.
        std::string found;
        for (const std::string answer : {"skip", "cancel"}) {
          // The second answer starts from an empty result folder too; otherwise its copy would
          // collide with the Video folder of the first.
          std::filesystem::remove_all(result());
          std::filesystem::create_directories(result());
          TestWindows windows(*shell::AnswerScript::parse(answer));
          shell::CopyOptions one;
          one.threads = 1;
          const RunResult run = operationCopy({"D:\\Video"}, "C:\\Result", windows, one);
          // The count is tested first, so that errors[0] is read only when there is exactly one
          // error.
          if (windows.errors.size() != 1 || windows.errors[0].step != shell::ItemStep::ListFolder) {
            found += answer + ": not one listing error but " + std::to_string(windows.errors.size()) + " errors\n";
          }
          if (run.result != (answer == "skip" ? kFileOpItemsSkipped : kFileOpCancelled)) {
            found += answer + ": result " + std::to_string(run.result) + "\n";
          }
          if (snapshot(result()).count("Video/closed") != 0) found += answer + ": the closed folder was left\n";
        }
        return found;
      },
      temp_.path());
  // No value means that the child could not be made, which is different from an empty text, the
  // sign of success.
  if (!problems) GTEST_SKIP() << "no child process as an ordinary user can be made here";
  EXPECT_EQ(*problems, "");
}

class CancelAtRandom : public devcollect::testing::ShellTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(CancelAtRandom, LeavesOnlyCompleteFiles) {
  std::vector<devcollect::testing::Make> entries;
  for (int folder = 0; folder < 10; ++folder) {
    for (int file = 0; file < 30; ++file) {
      entries.push_back({"Many/f" + std::to_string(folder) + "/file" + std::to_string(file) + ".bin",
                         filler(static_cast<std::size_t>(1000 * (file + 1)), static_cast<char>('a' + folder))});
    }
  }
  build(drive('d'), entries);
  std::mt19937 random(GetParam());
  // The tree has 300 files besides its folders, so even the highest draw, 300, is reached before
  // the copy runs out of entries, and the cancel always comes while it runs.
  const unsigned cancelAt = std::uniform_int_distribution<unsigned>(1, 300)(random);
  std::atomic<unsigned> seen{0};
  // The hook has to be in the options before the operation exists, so it reaches the operation
  // through this pointer. It is captured by reference and must be set before the copy is started.
  shell::CopyOperation* running = nullptr;
  shell::CopyOptions o;
  o.hooks.beforeEntry = [&](const std::string&) {
    // The atomic increment gives each call a different number, so only one call cancels, however
    // many workers run the hook.
    if (++seen == cancelAt) running->cancel();
  };
  TestWindows windows;
  shell::CopyOperation operation({"D:\\Many"}, "C:\\Result", windows, devcollect::paths::DriveMap(temp_ / "drives"), o);
  running = &operation;
  windows.performWithProgress(operation);
  EXPECT_EQ(operation.result(), kFileOpCancelled);
  const Tree after = snapshot(result());
  EXPECT_EQ(partialCopyProblems(snapshot(drive('d')), after), "");
  EXPECT_EQ(temporaryNames(after), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Seeds, CancelAtRandom, ::testing::Values(1u, 2u, 3u, 4u, 5u));

// The copy is killed while one of its workers stands in the middle of a file.
class KilledMidCopy : public devcollect::testing::ShellTest,
                      public ::testing::WithParamInterface<devcollect::testing::DriveKind> {};

TEST_P(KilledMidCopy, LeavesNoHalfFileUnderARealName) {
  std::vector<devcollect::testing::Make> entries;
  for (int i = 0; i < 6; ++i) entries.push_back({"Big/big" + std::to_string(i) + ".bin", filler(24u << 20, 'b')});
  for (int i = 0; i < 200; ++i) entries.push_back({"Big/small/s" + std::to_string(i), filler(100, 's')});
  build(drive('d'), entries);

  const devcollect::testing::PlayedDrive played(GetParam());
  shell::CopyOptions o;
  o.threads = 4;
  const bool killed = devcollect::testing::killedHalfWayThrough(
      "big3", 24u << 20,
      [&](shell::CopyOptions options) {
        TestWindows windows;
        shell::CopyOperation operation({"D:\\Big"}, "C:\\Result", windows,
                                       devcollect::paths::DriveMap(temp_ / "drives"), std::move(options));
        windows.performWithProgress(operation);
      },
      o);
  // Without a kill inside big3.bin the checks below would prove nothing.
  ASSERT_TRUE(killed) << "the copy never reached the middle of big3.bin";

  const Tree after = snapshot(result());
  EXPECT_EQ(after.count("Big/big3.bin"), 0u);
  // A killed process cannot clean up, so entries under temporary names may remain. They are taken
  // out before the comparison with the source; everything under another name must be complete.
  Tree visible;
  for (const auto& [path, entry] : after) {
    // For a path without a slash, npos + 1 wraps to 0 and the whole path is the name: "Big" stays
    // "Big", and "Big/big3.bin" gives "big3.bin".
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!shell::isTemporaryName(name)) visible[path] = entry;
  }
  const Tree source = snapshot(drive('d'));
  EXPECT_EQ(partialCopyProblems(asKeptOn(GetParam(), source), asKeptOn(GetParam(), visible)), "");
  // A folder not yet done keeps owner-only access: nobody else can write into it meanwhile.
  EXPECT_EQ(after.at("Big").mode, 0700u) << "the folder being filled has its final mode already";
  // Other folders may be finished or not at the moment of the kill, so either the owner-only mode
  // or the source's mode is right for them.
  for (const auto& [path, entry] : after) {
    if (entry.kind == 'd') {
      EXPECT_TRUE(entry.mode == 0700 || entry.mode == source.at(path).mode) << path;
    }
  }
  // Where the drive kind has unnamed files, not even a temporary name may remain after the kill.
  if (GetParam().unnamedFiles) {
    EXPECT_EQ(temporaryNames(after), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, KilledMidCopy, ::testing::ValuesIn(devcollect::testing::kDriveKinds),
                         devcollect::testing::RowName());

// Many small random trees, random collisions, FIFOs answered at random: the
// result must agree with what the destination shows.
TEST_F(FaultDrills, PropertyResultAgreesWithTheTree) {
  std::mt19937 random(20261222);
  // Draws 0 to 99 and compares: chance(30) is true for 0 to 29, thus in 30 of 100 cases.
  auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
  const auto source = drive('d') / "Tree";
  for (int run = 0; run < 5000; ++run) {
    std::filesystem::remove_all(source);
    std::filesystem::remove_all(result());
    std::filesystem::create_directories(result());
    std::filesystem::create_directories(source);
    // The empty string stands for the top of the tree. Folders made below are added, so later
    // entries can nest: after a folder e1, entry 3 may become "e1/e3". The running number keeps
    // names unique.
    std::vector<std::string> folders = {""};
    const int count = std::uniform_int_distribution<int>(0, 10)(random);
    int fifos = 0;
    for (int i = 0; i < count; ++i) {
      const std::string parent = folders[std::uniform_int_distribution<std::size_t>(0, folders.size() - 1)(random)];
      const std::string name = (parent.empty() ? "" : parent + "/") + "e" + std::to_string(i);
      // Of the ten values, 0 to 4 make a file, 5 to 7 a folder, 8 a symbolic link and 9 a FIFO.
      const int kind = std::uniform_int_distribution<int>(0, 9)(random);
      if (kind < 5) {
        devcollect::testing::writeFile(source / name,
                                       filler(std::uniform_int_distribution<std::size_t>(0, 9000)(random), 'x'));
      } else if (kind < 8) {
        std::filesystem::create_directories(source / name);
        folders.push_back(name);
      } else if (kind == 8) {
        // The target is relative to the link's own folder, where e0 may be missing, or may be the
        // link itself when i is 0. The copy must reproduce such links without following them.
        std::filesystem::create_symlink("e0", source / name);
      } else {
        ASSERT_EQ(mkfifo((source / name).c_str(), 0644), 0);
        ++fifos;
      }
    }
    // With a file named Tree already in the way, the copy must take the name "Tree - 복사본" and
    // leave that file alone.
    const bool collision = chance(30);
    if (collision) devcollect::testing::writeFile(result() / "Tree", "was here");
    const Tree before = snapshot(source);

    bool cancelled = false, skipped = false;
    int retries = 0;
    TestWindows windows;
    // The answers are recorded as they are given, because the expected result is worked out from
    // them. A FIFO fails again on each retry, so retries are limited to two per run; after that
    // the answer is Cancel or Skip.
    windows.onItemError = [&](const shell::ItemError&) {
      if (retries < 2 && chance(20)) {
        ++retries;
        return shell::Decision::TryAgain;
      }
      if (chance(20)) {
        cancelled = true;
        return shell::Decision::Cancel;
      }
      skipped = true;
      return shell::Decision::Skip;
    };
    shell::CopyOptions o;
    o.threads = 1 + static_cast<unsigned>(run % 3);
    const RunResult outcome = operationCopy({"D:\\Tree"}, "C:\\Result", windows, o);

    const Tree after = snapshot(result());
    const std::string copyName = collision ? "Tree - 복사본" : "Tree";
    const Tree copied = subtree(after, copyName);
    SCOPED_TRACE("run " + std::to_string(run));
    // A cancel outranks earlier skips: a run that had both must report kFileOpCancelled.
    ASSERT_EQ(outcome.result, cancelled ? kFileOpCancelled : skipped ? kFileOpItemsSkipped : kFileOpSuccess);
    ASSERT_EQ(outcome.aborted, cancelled || skipped);
    // FIFOs are the only entries here that raise a question, and each question ends in a skip or a
    // cancel. So one of the two flags is set exactly when the tree held a FIFO.
    ASSERT_EQ(skipped || cancelled, fifos > 0);
    if (collision) {
      ASSERT_EQ(after.at("Tree").content, "was here");
    }
    ASSERT_EQ(partialCopyProblems(before, copied), "");
    ASSERT_EQ(temporaryNames(after), std::vector<std::string>{});
    // After a cancel any part of the tree may be missing, so only the check for partial copies
    // applies. Otherwise the copy must equal the source without its entries of kind 'o', here the
    // skipped FIFOs.
    if (!cancelled) {
      Tree expected;
      for (const auto& [path, entry] : before) {
        if (entry.kind != 'o') expected[path] = entry;
      }
      ASSERT_EQ(treeDiff(expected, copied), "");
    }
  }
}

}  // namespace
