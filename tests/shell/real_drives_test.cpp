// The copy onto the drives that stations have, each a real mount of a small
// image that the test makes (drive_image.sh; root only, skipped with the
// reason where this machine cannot mount it). One row per file system, and
// the same cases on each: a tree with Korean names copied twice, names that
// differ only in case, names the drive refuses, a file past what the drive
// holds, a copy killed in the middle of a large file, a sparse file from an
// NTFS source.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "shell/temporary_names.h"
#include "shell_fixture.h"
#include "support/row_name.h"

namespace {

namespace fs = std::filesystem;
namespace shell = devcollect::shell;
using devcollect::testing::build;
using devcollect::testing::setTime;
using devcollect::testing::snapshot;
using devcollect::testing::subtree;
using devcollect::testing::TestWindows;
using devcollect::testing::Tree;
using devcollect::testing::treeDiff;

constexpr const char* kCopy = " - 복사본";
constexpr std::uint64_t kHugeFile = 5ull << 30;
// Beyond the largest file of ext4 with blocks of 1 KiB (4 TiB), as a small
// image is made, and within that of ext4 with blocks of 4 KiB (16 TiB), where
// the source may stand.
constexpr std::uint64_t kVastFile = 5ull << 40;

// What a drive past its means does with a sparse file of 5 GiB or 5 TiB.
enum class HugeFile { Copied, TooLarge, NoRoom };

// What a drive does with a name of 200 Hangul characters (600 bytes in
// UTF-8), which an NTFS source holds: the Windows drives count 255 UTF-16
// units, Linux's own 255 bytes.
enum class LongName {
  Copied,
  TooLongBefore,  // said before the file's bytes are written
  RefusedBefore,  // the drive takes no Hangul at all
  FailsLater,     // the drive does not tell its limit (a network drive): after the bytes, nothing left behind
};

struct DriveRow {
  const char* name;
  const char* kind;  // for drive_image.sh
  bool links;        // holds symbolic links
  // What a driver's version may change is asked of the mounted drive itself
  // (RealDrives::learnDrive); these say what this machine's drivers do.
  bool beyondAscii;               // holds names beyond ASCII (Hangul)
  bool foldsCase;                 // names that differ only in case are the same name
  bool modes;                     // holds permission bits
  bool holes;                     // a sparse copy takes only its data (false also where the drive does not say)
  std::set<std::string> refused;  // of the names the drive refuses, those this one refuses
  HugeFile huge;                  // the 5 GiB sparse file
  long long timeStep;  // nanoseconds: how finely the drive keeps a modification time (exfat-fuse: whole seconds)
  LongName longName;
  HugeFile vast;  // the 5 TiB sparse file
};

void PrintTo(const DriveRow& row, std::ostream* os) { *os << row.name; }

const std::set<std::string> kNoneRefused;
const std::set<std::string> kWindowsCharacters = {"a:b.txt", "q?.txt", "back\\slash.txt"};
const std::set<std::string> kWindowsNames = {"a:b.txt", "q?.txt", "back\\slash.txt", "dot.", "sp ", "CON"};

const DriveRow kDrives[] = {
    {"ext4", "ext4", true, true, false, true, true, kNoneRefused, HugeFile::Copied, 1, LongName::TooLongBefore,
     HugeFile::TooLarge},
    {"xfs", "xfs", true, true, false, true, true, kNoneRefused, HugeFile::Copied, 1, LongName::TooLongBefore,
     HugeFile::Copied},
    {"btrfs", "btrfs", true, true, false, true, true, kNoneRefused, HugeFile::Copied, 1, LongName::TooLongBefore,
     HugeFile::Copied},
    {"tmpfs", "tmpfs", true, true, false, true, true, kNoneRefused, HugeFile::Copied, 1, LongName::TooLongBefore,
     HugeFile::Copied},
    {"overlayfs", "overlay", true, true, false, true, true, kNoneRefused, HugeFile::Copied, 1, LongName::TooLongBefore,
     HugeFile::Copied},
    {"exfat_fuse", "exfat", false, true, true, false, false, kWindowsCharacters, HugeFile::NoRoom, 1000000000,
     LongName::Copied, HugeFile::NoRoom},
    {"fat32_fusefat", "fat32", false, false, true, false, false, kWindowsCharacters, HugeFile::TooLarge, 2000000000,
     LongName::RefusedBefore, HugeFile::TooLarge},
    {"ntfs_3g", "ntfs", true, true, false, false, true, kNoneRefused, HugeFile::Copied, 100, LongName::Copied,
     HugeFile::Copied},
    {"ntfs_3g_windows_names", "ntfs_windows_names", true, true, false, false, true, kWindowsNames, HugeFile::Copied,
     100, LongName::Copied, HugeFile::Copied},
    // sshfs gives no true block counts: whether the server keeps holes is not seen here.
    {"sshfs", "sshfs", true, true, false, true, false, kNoneRefused, HugeFile::Copied, 1000000000, LongName::FailsLater,
     HugeFile::Copied},
};

struct Command {
  int status = -1;
  std::string output;
};

Command run(const std::string& command) {
  Command result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::uint64_t allocated(const fs::path& file) {
  struct stat st {};
  return stat(file.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : ~0ull;
}

// Whether a sparse file begins with data or with a hole.
enum class Begins { WithData, WithHole };

// A sparse file of `size` bytes with 4 KiB of data at `dataAt`, and at its
// start unless it begins with a hole.
void makeSparse(const fs::path& file, std::uint64_t size, std::uint64_t dataAt, Begins begins = Begins::WithData) {
  fs::create_directories(file.parent_path());
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << file;
  const std::string data(4096, 'd');
  if (begins == Begins::WithData) {
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), 0), 4096);
  }
  ASSERT_EQ(pwrite(fd, data.data(), data.size(), static_cast<off_t>(dataAt)), 4096);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  close(fd);
}

// Fills the drive of the folder `folder` with bytes that are no zeros, to
// its end, and deletes them again.
void fillAndEmpty(const fs::path& folder) {
  const fs::path junk = folder / "junk";
  const int fd = open(junk.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(1u << 20, '\xff');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  close(fd);
  fs::remove(junk);
}

// The entries of `tree` a drive of `row` holds: no links where it has none,
// no names beyond ASCII (nor anything under them) where it takes none, no
// modes where it keeps none, times as finely as it keeps them.
Tree heldBy(const DriveRow& row, Tree tree) {
  Tree held;
  for (auto& [path, entry] : tree) {
    const bool ascii = std::all_of(path.begin(), path.end(), [](char c) { return (c & 0x80) == 0; });
    if (!row.links && entry.kind == 'l') continue;
    if (!row.beyondAscii && !ascii) continue;
    if (!row.modes) entry.mode = 0;
    const long long time = entry.mtime.tv_sec * 1000000000ll + entry.mtime.tv_nsec;
    entry.mtime.tv_sec = static_cast<time_t>(time / row.timeStep * row.timeStep / 1000000000ll);
    entry.mtime.tv_nsec = static_cast<long>(time / row.timeStep * row.timeStep % 1000000000ll);
    held.emplace(path, std::move(entry));
  }
  return held;
}

class RealDrives : public devcollect::testing::ShellTest, public ::testing::WithParamInterface<DriveRow> {
 protected:
  void SetUp() override {
    const Command mounted = mount(GetParam().kind, "result", result());
    if (mounted.status == 77) GTEST_SKIP() << GetParam().name << ": " << mounted.output;
    ASSERT_EQ(mounted.status, 0) << mounted.output;
    learnDrive();
  }

  // Asks the mounted drive what its driver's version holds, for the rows:
  // names beyond ASCII (fusefat took none before 0.3), folding of case, and
  // which of the names Windows refuses it refuses. The copy must then keep
  // its promises whatever the answers.
  void learnDrive() {
    drive_ = GetParam();
    const fs::path probe = result() / "probe";
    fs::create_directory(probe);
    const auto takes = [&](const std::string& name) {
      const int fd = open((probe / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) return false;
      close(fd);
      bool asGiven = false;  // a driver may store another name (a dot dropped)
      for (const auto& entry : fs::directory_iterator(probe)) asGiven = asGiven || entry.path().filename() == name;
      fs::remove_all(probe);
      fs::create_directory(probe);
      return asGiven;
    };
    drive_.beyondAscii = takes("가나다.txt");
    drive_.refused.clear();
    for (const char* name : {"a:b.txt", "q?.txt", "back\\slash.txt", "dot.", "sp ", "CON"}) {
      if (!takes(name)) drive_.refused.insert(name);
    }
    const int fd = open((probe / "Case").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    drive_.foldsCase = fs::exists(probe / "CASE");
    fs::remove_all(probe);
    if (drive_.longName == LongName::RefusedBefore && drive_.beyondAscii) drive_.longName = LongName::Copied;
    RecordProperty("beyond_ascii", drive_.beyondAscii ? "held" : "refused");
    RecordProperty("folds_case", drive_.foldsCase ? "yes" : "no");
  }
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
      const Command unmounted =
          run(std::string(DEVCOLLECT_DRIVE_IMAGE) + " unmount " + quoted(it->first) + " " + quoted(it->second));
      EXPECT_EQ(unmounted.status, 0) << unmounted.output;
    }
  }

  Command mount(const char* kind, const std::string& name, const fs::path& at) {
    const fs::path work = temp_ / ("image-" + name);
    const Command mounted =
        run(std::string(DEVCOLLECT_DRIVE_IMAGE) + " mount " + kind + " " + quoted(work) + " " + quoted(at));
    if (mounted.status == 0) mounts_.emplace_back(work, at);
    return mounted;
  }

  // Copies `sources` into C:\Result, answering every question Skip.
  int copy(const std::vector<std::string>& sources, TestWindows& windows, shell::CopyOptions options = {}) {
    windows.onItemError = [](const shell::ItemError&) { return shell::Decision::Skip; };
    return operationCopy(sources, "C:\\Result", windows, std::move(options)).result;
  }

  std::vector<std::pair<fs::path, fs::path>> mounts_;  // work folder, mount point
  DriveRow drive_;                                     // the row, as the mounted drive answers
};

// The copy's temporary names under `root`, by name alone (a 5 GiB file is not read).
std::vector<std::string> temporaryNamesUnder(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (shell::isTemporaryName(entry.path().filename().string())) names.push_back(entry.path().string());
  }
  return names;
}

std::string causes(const TestWindows& windows) {
  std::string out;
  for (const auto& error : windows.errors) {
    out += error.path + ": " + shell::describeStep(error.step) + " " + shell::describeCause(error) + "\n";
  }
  return out;
}

TEST_P(RealDrives, KeepEveryPromise) {
  const DriveRow& row = drive_;
  {
    SCOPED_TRACE("a tree with Korean names, copied twice");
    // Where the drive keeps no holes (FAT, exFAT), the space it frees holds
    // what a deleted file wrote: a hole of the source must still come out as
    // zeros. The drive is filled with such bytes first.
    if (!row.holes && !row.links) fillAndEmpty(result());
    build(drive('d'), {{"Dev/readme.txt", "video driver\n"},
                       {"Dev/setup.sh", "#!/bin/sh\n", 0755},
                       {"Dev/empty.dat", ""},
                       {"Dev/big.bin", std::string(3u << 20, 'b')},
                       {"Dev/드라이버/설치.inf", "설치"},
                       {"Dev/sub/deeper/deep.sys", "deep"},
                       {"Dev/sub/empty/", ""},
                       {"Dev/link@", "readme.txt"}});
    makeSparse(drive('d') / "Dev" / "sparse.img", 8u << 20, 4u << 20);
    makeSparse(drive('d') / "Dev" / "hole-first.img", 2u << 20, 1u << 20, Begins::WithHole);
    // Whole even seconds: every drive keeps them (FAT counts in two seconds).
    for (const char* entry : {"readme.txt", "setup.sh", "empty.dat", "big.bin", "드라이버/설치.inf", "sparse.img",
                              "hole-first.img", "sub/deeper/deep.sys", "sub/deeper", "sub/empty", "sub", "드라이버"}) {
      setTime(drive('d') / "Dev" / entry, 1600000000);
    }
    setTime(drive('d') / "Dev", 1600000000);
    const Tree held = heldBy(row, snapshot(drive('d') / "Dev"));
    for (int round = 0; round < 2; ++round) {
      TestWindows windows;
      const int outcome = copy({"D:\\Dev"}, windows);
      for (const auto& error : windows.errors) {
        const bool expected = (error.detail.cause == shell::ItemCause::LinksNotHeld && !row.links) ||
                              (error.detail.cause == shell::ItemCause::NameRefused && !row.beyondAscii);
        EXPECT_TRUE(expected) << "round " << round << ": " << causes(windows);
      }
      EXPECT_EQ(outcome, windows.errors.empty() ? kFileOpSuccess : kFileOpItemsSkipped) << causes(windows);
    }
    const Tree after = snapshot(result());
    EXPECT_EQ(treeDiff(held, heldBy(row, subtree(after, "Dev"))), "");
    if (row.beyondAscii) {
      EXPECT_EQ(treeDiff(held, heldBy(row, subtree(after, std::string("Dev") + kCopy))), "");
    } else {
      EXPECT_EQ(after.count(std::string("Dev") + kCopy), 0u) << "the drive cannot hold that name";
    }
    if (row.holes) {
      EXPECT_LT(allocated(result() / "Dev" / "sparse.img"), 1u << 20) << "its holes were filled";
    }
    EXPECT_EQ(temporaryNamesUnder(result()), std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("names that differ only in case");
    // One pair with data in both; many where one is empty, which is made
    // under its name at once while the other gets its name after its bytes.
    constexpr int kEmptyPairs = 100;
    std::vector<devcollect::testing::Make> pairs = {{"Case/Report.txt", "upper"}, {"Case/report.TXT", "lower"}};
    for (int i = 0; i < kEmptyPairs; ++i) {
      pairs.push_back({"Case/a" + std::to_string(i) + ".txt", "data " + std::to_string(i)});
      pairs.push_back({"Case/A" + std::to_string(i) + ".TXT", ""});
    }
    build(drive('d'), pairs);
    std::multiset<std::string> sourceContents;
    for (const auto& make : pairs) sourceContents.insert(make.content);
    TestWindows windows;
    const int outcome = copy({"D:\\Case"}, windows);
    const Tree copied = snapshot(result() / "Case");
    std::multiset<std::string> contents;
    for (const auto& [path, entry] : copied) contents.insert(entry.content);
    if (row.foldsCase && !row.beyondAscii) {
      // The new name " - 복사본" is beyond what the drive takes: each second one is refused, not replaced.
      ASSERT_EQ(windows.errors.size(), 1u + kEmptyPairs) << causes(windows);
      EXPECT_EQ(windows.errors[0].detail.cause, shell::ItemCause::NameRefused);
      EXPECT_EQ(contents.size(), 1u + kEmptyPairs);
    } else {
      EXPECT_EQ(outcome, kFileOpSuccess) << causes(windows);
      EXPECT_EQ(contents, sourceContents) << "one of them was replaced";
      const bool renamed =
          copied.count(std::string("Report") + kCopy + ".txt") + copied.count(std::string("report") + kCopy + ".TXT") ==
          1;
      EXPECT_EQ(renamed, row.foldsCase);
    }
  }
  {
    SCOPED_TRACE("names the drive refuses");
    const std::vector<std::string> names = {"a:b.txt", "q?.txt", "back\\slash.txt", "dot.", "sp ", "CON", "ok.txt"};
    for (const auto& name : names) devcollect::testing::writeFile(drive('d') / "Names" / name, "content of " + name);
    TestWindows windows;
    copy({"D:\\Names"}, windows);
    std::set<std::string> refused;
    for (const auto& error : windows.errors) {
      EXPECT_EQ(error.detail.cause, shell::ItemCause::NameRefused) << causes(windows);
      EXPECT_EQ(error.step, shell::ItemStep::CreateTarget) << "asked only after its bytes were written";
      refused.insert(error.detail.name);
      // The message names the entry whole, a backslash in its name too.
      EXPECT_NE(shell::describeCause(error).find(": " + error.detail.name + " ("), std::string::npos)
          << shell::describeCause(error);
    }
    EXPECT_EQ(refused, row.refused) << causes(windows);
    const Tree copied = snapshot(result() / "Names");
    for (const auto& name : names) {
      if (row.refused.contains(name)) {
        EXPECT_EQ(copied.count(name), 0u) << name;
      } else {
        ASSERT_EQ(copied.count(name), 1u) << name;
        EXPECT_EQ(copied.at(name).content, "content of " + name);
      }
    }
    EXPECT_EQ(copied.size(), names.size() - row.refused.size()) << "something else arrived";
  }
  if (!row.beyondAscii) {
    // The character at fault is shown by its code where a window would lay it
    // out as something else: a direction control turns the text after it around.
    SCOPED_TRACE("a direction control in a name the drive refuses");
    const std::string name = "\u202Etxt.exe";
    devcollect::testing::writeFile(drive('d') / "Bidi" / name, "bidi");
    TestWindows windows;
    copy({"D:\\Bidi"}, windows);
    ASSERT_EQ(windows.errors.size(), 1u) << causes(windows);
    EXPECT_EQ(windows.errors[0].detail.cause, shell::ItemCause::NameRefused);
    const std::string said = shell::describeCause(windows.errors[0]);
    EXPECT_NE(said.find("U+202E"), std::string::npos) << said;
    EXPECT_EQ(said.find("\u202E"), std::string::npos) << "the control itself stands in the message";
    EXPECT_FALSE(fs::exists(result() / "Bidi" / name));
  }
  {
    // A driver may read a backslash as a separator (fusefat 0.3 does): an
    // empty file and a folder of such a name must not land in the folder "a"
    // made before them, nor anywhere else.
    SCOPED_TRACE("a backslash beside a folder of the name before it");
    fs::create_directories(drive('d') / "Split" / "a");
    fs::create_directories(drive('d') / "Split" / "a\\folder");
    devcollect::testing::writeFile(drive('d') / "Split" / "a\\empty", "");
    TestWindows windows;
    copy({"D:\\Split"}, windows);
    const Tree copied = snapshot(result() / "Split");
    if (row.refused.contains("back\\slash.txt")) {
      std::set<std::string> refused;
      for (const auto& error : windows.errors) {
        EXPECT_EQ(error.detail.cause, shell::ItemCause::NameRefused) << causes(windows);
        refused.insert(error.detail.name);
      }
      EXPECT_EQ(refused, (std::set<std::string>{"a\\folder", "a\\empty"})) << causes(windows);
      EXPECT_EQ(copied.size(), 1u) << devcollect::testing::treeDiff({{"a", {}}}, copied);
      EXPECT_EQ(copied.count("a"), 1u);
    } else {
      EXPECT_TRUE(windows.errors.empty()) << causes(windows);
      EXPECT_EQ(copied.size(), 3u) << devcollect::testing::treeDiff({}, copied);
      EXPECT_EQ(copied.count("a\\empty"), 1u);
    }
  }
  for (const auto& [size, expected] : {std::pair{kHugeFile, row.huge}, std::pair{kVastFile, row.vast}}) {
    SCOPED_TRACE(size == kHugeFile ? "a 5 GiB sparse file" : "a 5 TiB sparse file");
    makeSparse(drive('d') / "Large" / "huge.img", size, 1u << 20);
    TestWindows windows;
    const int outcome = copy({"D:\\Large"}, windows);
    const fs::path copied = result() / "Large" / "huge.img";
    switch (expected) {
      case HugeFile::Copied:
        EXPECT_EQ(outcome, kFileOpSuccess) << causes(windows);
        EXPECT_EQ(fs::file_size(copied), size);
        if (row.holes) {
          EXPECT_LT(allocated(copied), 1u << 20);
        }
        break;
      case HugeFile::TooLarge:
      case HugeFile::NoRoom:
        ASSERT_EQ(windows.errors.size(), 1u) << causes(windows);
        EXPECT_EQ(windows.errors[0].detail.cause,
                  expected == HugeFile::TooLarge ? shell::ItemCause::TooLargeForDrive : shell::ItemCause::NoRoomForFile)
            << causes(windows);
        EXPECT_EQ(windows.errors[0].step, shell::ItemStep::CreateTarget) << "found only after writing";
        EXPECT_LT(windows.errors[0].detail.available, size) << causes(windows);
        EXPECT_FALSE(fs::exists(copied));
        break;
    }
    EXPECT_EQ(temporaryNamesUnder(result()), std::vector<std::string>{});
    fs::remove_all(result() / "Large");
    fs::remove_all(drive('d') / "Large");
  }
  {
    SCOPED_TRACE("killed in the middle of a large file");
    std::vector<devcollect::testing::Make> entries = {{"Kill/big.bin", std::string(24u << 20, 'k')}};
    for (int i = 0; i < 30; ++i) entries.push_back({"Kill/small/s" + std::to_string(i), "small"});
    build(drive('d'), entries);
    const bool killed = devcollect::testing::killedHalfWayThrough("big.bin", 24u << 20, [&](shell::CopyOptions o) {
      TestWindows windows;
      (void)copy({"D:\\Kill"}, windows, std::move(o));
    });
    ASSERT_TRUE(killed) << "the copy never reached the middle of big.bin";
    Tree visible;
    for (const auto& [path, entry] : snapshot(result() / "Kill")) {
      if (!shell::isTemporaryName(path.substr(path.find_last_of('/') + 1))) visible.emplace(path, entry);
    }
    EXPECT_EQ(visible.count("big.bin"), 0u);
    EXPECT_EQ(
        devcollect::testing::partialCopyProblems(heldBy(row, snapshot(drive('d') / "Kill")), heldBy(row, visible)), "");
    // What a kill leaves (hidden files, with unnamed files nothing) the user
    // may delete; so does the test, for the cases after it.
    for (const auto& leftover : temporaryNamesUnder(result())) fs::remove_all(leftover);
  }
  {
    SCOPED_TRACE("a sparse file from an NTFS source");
    const Command mounted = mount("ntfs", "source", drive('d') / "ntfs");
    if (mounted.status == 77) GTEST_SKIP() << "no NTFS source here: " << mounted.output;
    ASSERT_EQ(mounted.status, 0) << mounted.output;
    makeSparse(drive('d') / "ntfs" / "Sparse" / "disk.img", 32u << 20, 16u << 20);
    ASSERT_LT(allocated(drive('d') / "ntfs" / "Sparse" / "disk.img"), 1u << 20) << "NTFS kept no holes";
    TestWindows windows;
    EXPECT_EQ(copy({"D:\\ntfs\\Sparse"}, windows), kFileOpSuccess) << causes(windows);
    EXPECT_EQ(devcollect::testing::readFile(result() / "Sparse" / "disk.img"),
              devcollect::testing::readFile(drive('d') / "ntfs" / "Sparse" / "disk.img"));
    if (row.holes) {
      EXPECT_LT(allocated(result() / "Sparse" / "disk.img"), 1u << 20) << "its holes were filled";
    }

    SCOPED_TRACE("a name of 600 bytes from an NTFS source");
    std::string longName;
    for (int i = 0; i < 200; ++i) longName += "가";
    devcollect::testing::writeFile(drive('d') / "ntfs" / "Long" / longName, std::string(1u << 20, 'n'));
    TestWindows longWindows;
    const int outcome = copy({"D:\\ntfs\\Long"}, longWindows);
    std::error_code ec;  // a name the drive cannot hold cannot even be looked up
    const bool copied = fs::exists(result() / "Long" / longName, ec);
    switch (row.longName) {
      case LongName::Copied:
        EXPECT_EQ(outcome, kFileOpSuccess) << causes(longWindows);
        EXPECT_TRUE(copied);
        break;
      case LongName::TooLongBefore:
      case LongName::RefusedBefore:
        ASSERT_EQ(longWindows.errors.size(), 1u) << causes(longWindows);
        EXPECT_EQ(longWindows.errors[0].step, shell::ItemStep::CreateTarget) << "found only after writing";
        if (row.longName == LongName::TooLongBefore) {
          EXPECT_EQ(longWindows.errors[0].code, std::errc::filename_too_long);
        } else {
          EXPECT_EQ(longWindows.errors[0].detail.cause, shell::ItemCause::NameRefused);
        }
        EXPECT_FALSE(copied);
        break;
      case LongName::FailsLater:
        EXPECT_EQ(longWindows.errors.size(), 1u) << causes(longWindows);
        EXPECT_FALSE(copied);
        break;
    }
    EXPECT_EQ(temporaryNamesUnder(result()), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Drives, RealDrives, ::testing::ValuesIn(kDrives), devcollect::testing::RowName());

}  // namespace
