// Trees that a hostile user of a shared test station could lay out for the
// copy: each row builds a small one (and what stands around it: a mount, a
// rival thread, a hook), copies it as the program does with every item error
// answered Skip, and checks that the copy is what `cp -r` would make and that
// nothing outside the destination changed.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "paths/file_descriptor.h"
#include "shell/collision_names.h"
#include "shell_fixture.h"
#include "support/row_name.h"

namespace {

namespace fs = std::filesystem;
namespace shell = devcollect::shell;
using devcollect::testing::RunResult;
using devcollect::testing::snapshot;
using devcollect::testing::TestWindows;
using devcollect::testing::Tree;
using devcollect::testing::treeDiff;
using devcollect::testing::writeFile;

constexpr std::uint64_t kMiB = 1u << 20;
constexpr std::uint64_t kGiB = 1u << 30;

struct stat statOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// What stands around one row's copy (a mount, a thread); undone when it goes,
// before the checks and before the temporary folder is removed.
class Scene {
 public:
  virtual ~Scene() = default;
};

// One copy of the row's source and the item errors it asked about.
struct HostileCopy {
  RunResult run;
  std::vector<shell::ItemError> errors;
};

class HostileTrees;

struct HostileRow {
  const char* name;
  // Builds the tree under D:\ and its scene; sets `skip` to why the row
  // cannot run on this machine.
  std::unique_ptr<Scene> (*prepare)(HostileTrees& test, const HostileRow& row, std::string& skip);
  void (*verify)(HostileTrees& test, const HostileRow& row, const std::vector<HostileCopy>& copies);
  std::string source = "D:\\Hostile";  // what is copied into C:\Result
  int copies = 1;                      // how often, one after the other
  std::string entry = {};              // the entry a row is about ("name/": a folder)
  mode_t sourceMode = 0;
  mode_t copiedMode = 0;
};

void PrintTo(const HostileRow& row, std::ostream* os) { *os << row.name; }

class HostileTrees : public devcollect::testing::ShellTest, public ::testing::WithParamInterface<HostileRow> {
 public:
  HostileTrees() : savedUmask_(umask(022)) {}
  ~HostileTrees() override { umask(savedUmask_); }

  using ShellTest::drive;
  using ShellTest::result;
  [[nodiscard]] fs::path source() const { return drive('d') / "Hostile"; }
  [[nodiscard]] fs::path copied() const { return result() / "Hostile"; }
  // Where the hostile user keeps things of their own, which no copy may change.
  [[nodiscard]] fs::path outside() const { return temp_ / "outside"; }

  shell::CopyOptions options;

 private:
  mode_t savedUmask_;
};

TEST_P(HostileTrees, AreCopiedAsCpWouldAndNothingOutsideChanges) {
  const HostileRow& row = GetParam();
  fs::create_directories(source());
  fs::create_directories(outside());
  std::string skip;
  std::unique_ptr<Scene> scene = row.prepare(*this, row, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  const Tree outsideBefore = snapshot(outside());
  std::vector<HostileCopy> copies;
  for (int i = 0; i < row.copies; ++i) {
    TestWindows windows;  // every item error: Skip
    HostileCopy copy;
    copy.run = operationCopy({row.source}, "C:\\Result", windows, options);
    copy.errors = windows.errors;
    copies.push_back(std::move(copy));
  }
  scene.reset();
  EXPECT_EQ(treeDiff(outsideBefore, snapshot(outside())), "") << "nothing outside the destination may change";
  row.verify(*this, row, copies);
}

// --- Permission bits: the source's & 0777 & ~umask, owned by the copier.

std::unique_ptr<Scene> prepareMode(HostileTrees& test, const HostileRow& row, std::string&) {
  const bool folder = row.entry.back() == '/';
  const fs::path entry = test.source() / row.entry.substr(0, row.entry.size() - (folder ? 1 : 0));
  if (folder) {
    writeFile(entry / "inside.txt", "inside");
  } else {
    writeFile(entry, "#!/bin/sh\nid -u\n");
    // Another user's program, as root copies it.
    if (geteuid() == 0) {
      EXPECT_EQ(chown(entry.c_str(), 65534, 65534), 0);
    }
  }
  EXPECT_EQ(chmod(entry.c_str(), row.sourceMode), 0);
  return nullptr;
}

void verifyMode(HostileTrees& test, const HostileRow& row, const std::vector<HostileCopy>& copies) {
  EXPECT_EQ(copies[0].run.result, kFileOpSuccess);
  const bool folder = row.entry.back() == '/';
  const fs::path entry = test.copied() / row.entry.substr(0, row.entry.size() - (folder ? 1 : 0));
  const struct stat st = statOf(entry);
  EXPECT_EQ(st.st_mode & 07777, row.copiedMode) << std::oct << (st.st_mode & 07777);
  EXPECT_EQ(st.st_uid, geteuid());
  if (folder) {
    EXPECT_EQ(statOf(entry / "inside.txt").st_mode & 07777, 0644u);
  }
}

// --- Holes stay holes.

constexpr std::uint64_t kSparseSize = 8 * kGiB;
constexpr std::uint64_t kSparseData = 4 * kGiB;  // where its 1 MiB of data stands

std::string sparseData() {
  std::mt19937 random(9);
  std::string bytes(kMiB, '\0');
  for (auto& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::unique_ptr<Scene> prepareSparse(HostileTrees& test, const HostileRow&, std::string& skip) {
  const fs::path file = test.source() / "s.img";
  const devcollect::Fd fd(open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  const std::string data = sparseData();
  if (!fd.valid() || ftruncate(fd.get(), kSparseSize) != 0 ||
      pwrite(fd.get(), data.data(), data.size(), kSparseData) != static_cast<ssize_t>(data.size())) {
    skip = std::string("cannot make an 8 GiB sparse file here: ") + std::strerror(errno);
  } else if (static_cast<std::uint64_t>(statOf(file).st_blocks) * 512 > 2 * kMiB) {
    skip = "the temporary folder's file system keeps no holes";
  }
  return nullptr;
}

void verifySparse(HostileTrees& test, const HostileRow&, const std::vector<HostileCopy>& copies) {
  EXPECT_EQ(copies[0].run.result, kFileOpSuccess);
  const fs::path copy = test.copied() / "s.img";
  const struct stat st = statOf(copy);
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), kSparseSize);
  EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, 2 * kMiB) << "the holes were filled in";
  // Holes read as zeros, as they do in the source: only the data can differ.
  const devcollect::Fd fd(open(copy.c_str(), O_RDONLY | O_CLOEXEC));
  const off_t firstData = lseek(fd.get(), 0, SEEK_DATA);
  EXPECT_GE(firstData, static_cast<off_t>(kSparseData));
  const off_t afterData = lseek(fd.get(), static_cast<off_t>(kSparseData), SEEK_HOLE);
  EXPECT_LE(afterData, static_cast<off_t>(kSparseData + kMiB + 4096));
  EXPECT_LT(lseek(fd.get(), afterData, SEEK_DATA), 0) << "data after the source's only data";
  std::string bytes(kMiB, '\0');
  EXPECT_EQ(pread(fd.get(), bytes.data(), bytes.size(), kSparseData), static_cast<ssize_t>(kMiB));
  EXPECT_TRUE(bytes == sparseData()) << "the data differs";
}

// --- Mounts inside the source.

class MountScene : public Scene {
 public:
  ~MountScene() override {
    for (const auto& point : points) umount2(point.c_str(), MNT_DETACH);
  }
  std::mutex mutex;
  std::vector<fs::path> points;

  // Binds `from` at `at`; "" or why it cannot.
  std::string bind(const fs::path& from, const fs::path& at) {
    if (mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return std::string("cannot bind-mount here: ") + std::strerror(errno);
    }
    std::lock_guard lock(mutex);
    points.push_back(at);
    return "";
  }
};

// A copy that goes into itself would not end: the row fails instead.
void stopEndlessCopy(const std::string& path) {
  if (path.size() > 2000) throw std::runtime_error("the copy went into itself: " + path.substr(0, 200));
}

// The result drive bound inside the source: the copy would go into itself.
std::unique_ptr<Scene> prepareBoundResultDrive(HostileTrees& test, const HostileRow&, std::string& skip) {
  if (geteuid() != 0) {
    skip = "a bind mount needs root; run the tests as root to cover this row";
    return nullptr;
  }
  writeFile(test.source() / "a.txt", "a");
  writeFile(test.drive('c') / "other" / "o.txt", "o");
  fs::create_directories(test.source() / "mnt");
  auto scene = std::make_unique<MountScene>();
  skip = scene->bind(test.drive('c'), test.source() / "mnt");
  test.options.hooks.beforeEntry = stopEndlessCopy;
  return scene;
}

// The deepest path of a tree, in components.
std::size_t depthOf(const Tree& tree) {
  std::size_t deepest = 0;
  for (const auto& [path, entry] : tree) {
    deepest = std::max<std::size_t>(deepest, 1 + static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')));
  }
  return deepest;
}

void verifyBoundResultDrive(HostileTrees& test, const HostileRow&, const std::vector<HostileCopy>& copies) {
  EXPECT_EQ(copies[0].run.result, kFileOpItemsSkipped);
  ASSERT_EQ(copies[0].errors.size(), 1u);
  EXPECT_EQ(copies[0].errors[0].step, shell::ItemStep::IntoDestination);
  EXPECT_EQ(copies[0].errors[0].path, "D:\\Hostile\\mnt\\Result");
  const Tree after = snapshot(test.result());
  EXPECT_EQ(after.at("Hostile/a.txt").content, "a");
  EXPECT_EQ(after.at("Hostile/mnt/other/o.txt").content, "o");
  EXPECT_EQ(after.count("Hostile/mnt/Result"), 0u);
  EXPECT_LE(depthOf(after), 4u) << "the copy went into itself";
}

// The result folder is the source under another path: a bind mount of it.
std::unique_ptr<Scene> prepareBoundResultFolder(HostileTrees& test, const HostileRow&, std::string& skip) {
  if (geteuid() != 0) {
    skip = "a bind mount needs root; run the tests as root to cover this row";
    return nullptr;
  }
  writeFile(test.source() / "a.txt", "a");
  auto scene = std::make_unique<MountScene>();
  skip = scene->bind(test.source(), test.result());
  test.options.hooks.beforeEntry = stopEndlessCopy;
  return scene;
}

void verifyBoundResultFolder(HostileTrees& test, const HostileRow&, const std::vector<HostileCopy>& copies) {
  EXPECT_EQ(copies[0].run.result, kFileOpDestinationInSource);
  ASSERT_EQ(copies[0].run.log.size(), 1u);
  EXPECT_NE(copies[0].run.log[0].find("원본 폴더 안에"), std::string::npos) << copies[0].run.log[0];
  const Tree source = snapshot(test.source());
  EXPECT_EQ(source.size(), 1u) << "something was copied";
  EXPECT_TRUE(snapshot(test.result()).empty());
}

// A mount that appears while the copy runs: the copy's own new folder bound
// inside the source, just before the walk gets there.
std::unique_ptr<Scene> prepareLateMount(HostileTrees& test, const HostileRow&, std::string& skip) {
  if (geteuid() != 0) {
    skip = "a bind mount needs root; run the tests as root to cover this row";
    return nullptr;
  }
  writeFile(test.source() / "late" / "x.txt", "x");
  fs::create_directories(test.source() / "late" / "mnt");
  auto scene = std::make_unique<MountScene>();
  MountScene* mounts = scene.get();
  test.options.threads = 1;
  test.options.hooks.beforeEntry = [&test, mounts](const std::string& path) {
    if (path.ends_with("/late")) {
      EXPECT_EQ(mounts->bind(test.copied(), test.source() / "late" / "mnt"), "");
    }
    stopEndlessCopy(path);
  };
  return scene;
}

void verifyLateMount(HostileTrees& test, const HostileRow&, const std::vector<HostileCopy>& copies) {
  EXPECT_EQ(copies[0].run.result, kFileOpItemsSkipped);
  ASSERT_EQ(copies[0].errors.size(), 1u);
  EXPECT_EQ(copies[0].errors[0].step, shell::ItemStep::IntoDestination);
  EXPECT_EQ(copies[0].errors[0].path, "D:\\Hostile\\late\\mnt");
  const Tree after = snapshot(test.result());
  EXPECT_EQ(after.at("Hostile/late/x.txt").content, "x");
  EXPECT_EQ(after.count("Hostile/late/mnt"), 0u) << "a folder that could not be copied leaves no stand-in";
}

// --- A rival swaps folders the copy made for links to a folder of theirs.

constexpr int kRaceFolders = 40;

// Swaps Result/Hostile/Big/subN, once it holds something, for a link to the
// rival's folder (which holds a link s1 to their victim file). Even N are
// swapped from the copy's own hook at a chosen moment, odd N by a thread that
// races the copy.
class SwapScene : public Scene {
 public:
  explicit SwapScene(HostileTrees& test) : test_(test) {
    rival_ = std::thread([this] {
      while (!stop_) {
        for (int n = 1; n < kRaceFolders; n += 2) trySwap(n);
        std::this_thread::yield();
      }
    });
  }
  ~SwapScene() override {
    stop_ = true;
    rival_.join();
  }

  // Swaps subN if it is still the copy's folder and holds something.
  void trySwap(int n) {
    const fs::path folder = test_.copied() / "Big" / ("sub" + std::to_string(n));
    std::lock_guard lock(mutex_);
    if (swapped_[n]) return;
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (lstat((folder / "s1").c_str(), &st) != 0) return;
    // Within the result folder, as a user who may write only there would.
    if (rename(folder.c_str(), (test_.result() / (".stash" + std::to_string(n))).c_str()) != 0) return;
    EXPECT_EQ(symlink((test_.outside() / "rival").c_str(), folder.c_str()), 0);
    swapped_[n] = true;
  }

 private:
  HostileTrees& test_;
  std::mutex mutex_;
  std::array<bool, kRaceFolders> swapped_{};
  std::atomic<bool> stop_{false};
  std::thread rival_;
};

std::unique_ptr<Scene> prepareRace(HostileTrees& test, const HostileRow&, std::string&) {
  for (int n = 0; n < kRaceFolders; ++n) {
    const fs::path sub = test.source() / "Big" / ("sub" + std::to_string(n));
    writeFile(sub / "s1" / "f.txt", "f");
    writeFile(sub / "inner" / "x.txt", "x");
    EXPECT_EQ(chmod((sub / "s1").c_str(), 0777), 0);
  }
  writeFile(test.outside() / "victim.txt", "secret");
  EXPECT_EQ(chmod((test.outside() / "victim.txt").c_str(), 0600), 0);
  fs::create_directories(test.outside() / "rival" / "inner");
  fs::create_symlink("../victim.txt", test.outside() / "rival" / "s1");
  EXPECT_EQ(chmod(test.result().c_str(), 0777), 0);  // writable by everyone, no sticky bit
  auto scene = std::make_unique<SwapScene>(test);
  SwapScene* swaps = scene.get();
  test.options.hooks.beforeEntry = [swaps](const std::string& path) {
    // Inside subN/s1 or subN/inner: the folder is made and being filled.
    const std::size_t at = path.find("/Big/sub");
    if (at == std::string::npos || path.find('/', at + 8) == std::string::npos) return;
    const int n = std::stoi(path.substr(at + 8));
    if (n % 2 == 0) swaps->trySwap(n);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // room for the rival
  };
  return scene;
}

void verifyRace(HostileTrees& test, const HostileRow&, const std::vector<HostileCopy>&) {
  int swapped = 0;
  for (const auto& entry : fs::directory_iterator(test.result())) {
    if (entry.path().filename().string().starts_with(".stash")) ++swapped;
  }
  EXPECT_GT(swapped, kRaceFolders / 2) << "too few folders were swapped: the race was hardly run";
  const struct stat victim = statOf(test.outside() / "victim.txt");
  EXPECT_EQ(victim.st_mode & 07777, 0600u);
  EXPECT_EQ(devcollect::testing::readFile(test.outside() / "victim.txt"), "secret");
}

// --- Deeper than PATH_MAX.

constexpr int kDeepLevels = 25;
const std::string kDeepName(200, 'n');

// The folder `levels` deep in a chain of kDeepName folders under `root`,
// opened by descriptors (its path is longer than the system takes).
devcollect::Fd openChain(const fs::path& root, int levels, bool create) {
  devcollect::Fd fd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int level = 0; level < levels && fd.valid(); ++level) {
    if (create) mkdirat(fd.get(), kDeepName.c_str(), 0755);
    fd = devcollect::Fd(openat(fd.get(), kDeepName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  return fd;
}

std::unique_ptr<Scene> prepareDeep(HostileTrees& test, const HostileRow&, std::string&) {
  const devcollect::Fd bottom = openChain(test.source(), kDeepLevels, true);
  EXPECT_TRUE(bottom.valid());
  const devcollect::Fd leaf(openat(bottom.get(), "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  EXPECT_EQ(write(leaf.get(), "leaf", 4), 4);
  EXPECT_EQ(mkdirat(bottom.get(), "gone", 0755), 0);
  // "gone" vanishes after it was listed and before it is copied.
  test.options.hooks.beforeEntry = [&test](const std::string& path) {
    if (!path.ends_with("/gone")) return;
    const devcollect::Fd parent = openChain(test.source(), kDeepLevels, false);
    EXPECT_EQ(unlinkat(parent.get(), "gone", AT_REMOVEDIR), 0);
  };
  return nullptr;
}

void verifyDeep(HostileTrees& test, const HostileRow&, const std::vector<HostileCopy>& copies) {
  EXPECT_EQ(copies[0].run.result, kFileOpItemsSkipped);
  ASSERT_EQ(copies[0].errors.size(), 1u);
  EXPECT_EQ(copies[0].errors[0].code, std::errc::no_such_file_or_directory);
  devcollect::Fd fd(open(test.copied().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int level = 0; level < kDeepLevels; ++level) {
    fd = devcollect::Fd(openat(fd.get(), kDeepName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid()) << "the copy ends at depth " << level;
    struct stat st {};
    ASSERT_EQ(fstat(fd.get(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "depth " << level + 1;
  }
  struct stat st {};
  EXPECT_NE(fstatat(fd.get(), "gone", &st, AT_SYMLINK_NOFOLLOW), 0) << "an empty stand-in was left behind";
  const devcollect::Fd leaf(openat(fd.get(), "leaf.txt", O_RDONLY | O_CLOEXEC));
  char bytes[8] = {};
  EXPECT_EQ(read(leaf.get(), bytes, sizeof bytes), 4);
  EXPECT_STREQ(bytes, "leaf");
}

// --- A name so long that its collision name passes 255 bytes.

std::unique_ptr<Scene> prepareLongName(HostileTrees& test, const HostileRow& row, std::string&) {
  if (row.entry.back() == '/') {
    writeFile(test.drive('d') / row.entry / "f.txt", "f");
  } else {
    writeFile(test.drive('d') / row.entry, "f");
  }
  return nullptr;
}

void verifyLongName(HostileTrees& test, const HostileRow& row, const std::vector<HostileCopy>& copies) {
  const bool folder = row.entry.back() == '/';
  const std::string name = row.entry.substr(0, row.entry.size() - (folder ? 1 : 0));
  const std::string tried = shell::collisionName(name, folder ? shell::EntryKind::Folder : shell::EntryKind::File, 1);
  ASSERT_GT(tried.size(), 255u);
  EXPECT_EQ(copies[0].run.result, kFileOpSuccess);
  EXPECT_EQ(copies[1].run.result, kFileOpItemsSkipped);
  ASSERT_EQ(copies[1].errors.size(), 1u);
  EXPECT_EQ(copies[1].errors[0].code, std::errc::filename_too_long);
  EXPECT_EQ(copies[1].errors[0].path, "C:\\Result\\" + tried) << "the error names the name tried";
  ASSERT_EQ(copies[1].run.log.size(), 1u);
  EXPECT_NE(copies[1].run.log[0].find("이름이 너무 깁니다: " + tried), std::string::npos) << copies[1].run.log[0];
  const Tree after = snapshot(test.result());
  EXPECT_EQ(after.size(), folder ? 2u : 1u) << "the second copy leaves nothing behind";
  EXPECT_EQ(devcollect::testing::temporaryNames(after), std::vector<std::string>{});
}

// --- Entries of the source swapped for links to the hostile user's own,
// after the listing showed them and before they are copied.

std::unique_ptr<Scene> prepareSourceSwap(HostileTrees& test, const HostileRow&, std::string&) {
  writeFile(test.source() / "file.txt", "the file as listed");
  writeFile(test.source() / "folder" / "inner.txt", "the folder as listed");
  writeFile(test.outside() / "secret.txt", "not to be copied");
  writeFile(test.outside() / "secrets" / "inside.txt", "not to be copied either");
  const fs::path source = test.source();
  const fs::path outside = test.outside();
  const fs::path aside = test.drive('d');
  test.options.hooks.beforeEntry = [source, outside, aside](const std::string& path) {
    for (const char* name : {"file.txt", "folder"}) {
      if (path != (source / name).string()) continue;
      fs::rename(source / name, aside / (std::string(name) + ".listed"));
      fs::create_symlink(outside / (std::string(name) == "file.txt" ? "secret.txt" : "secrets"), source / name);
    }
  };
  return nullptr;
}

void verifySourceSwap(HostileTrees& test, const HostileRow&, const std::vector<HostileCopy>& copies) {
  EXPECT_EQ(copies[0].run.result, kFileOpItemsSkipped);
  ASSERT_EQ(copies[0].errors.size(), 2u);
  for (const auto& error : copies[0].errors) {
    EXPECT_EQ(error.detail.cause, shell::ItemCause::BecameLink) << error.path;
    EXPECT_NE(shell::describeCause(error).find("심볼릭 링크로 바뀌었습니다"), std::string::npos);
  }
  const Tree after = snapshot(test.copied());
  EXPECT_EQ(after.count("file.txt"), 0u);
  EXPECT_EQ(after.count("folder/inside.txt"), 0u) << "the copy went through the link";
  EXPECT_EQ(after.count("folder"), 0u) << "the folder that could not be copied is removed";
}

// --- A file swapped for a folder, and a folder for a file, after the
// listing showed them and before they are copied: neither is copied as what
// it became, and the question says what happened, not that it met a device.

std::unique_ptr<Scene> prepareKindSwap(HostileTrees& test, const HostileRow&, std::string&) {
  writeFile(test.source() / "file.txt", "the file as listed");
  writeFile(test.source() / "folder" / "inner.txt", "the folder as listed");
  writeFile(test.source() / "kept.txt", "kept");
  const fs::path source = test.source();
  test.options.hooks.beforeEntry = [source](const std::string& path) {
    if (path == (source / "file.txt").string() && !fs::is_directory(source / "file.txt")) {
      fs::remove(source / "file.txt");
      writeFile(source / "file.txt" / "planted.txt", "planted");
    } else if (path == (source / "folder").string() && fs::is_directory(source / "folder")) {
      fs::remove_all(source / "folder");
      writeFile(source / "folder", "a file now");
    }
  };
  return nullptr;
}

void verifyKindSwap(HostileTrees& test, const HostileRow&, const std::vector<HostileCopy>& copies) {
  EXPECT_EQ(copies[0].run.result, kFileOpItemsSkipped);
  std::map<std::string, shell::ItemCause> causes;
  for (const auto& error : copies[0].errors) {
    causes[error.path.substr(error.path.find_last_of('\\') + 1)] = error.detail.cause;
    EXPECT_EQ(shell::describeCause(error).find("장치"), std::string::npos) << shell::describeCause(error);
  }
  EXPECT_EQ(causes, (std::map<std::string, shell::ItemCause>{{"file.txt", shell::ItemCause::BecameFolder},
                                                             {"folder", shell::ItemCause::BecameOther}}));
  const Tree after = snapshot(test.copied());
  EXPECT_EQ(after.at("kept.txt").content, "kept");
  EXPECT_EQ(after.count("file.txt"), 0u);
  EXPECT_EQ(after.count("file.txt/planted.txt"), 0u);
  EXPECT_EQ(after.count("folder"), 0u) << "the folder that could not be copied is removed";
}

// --- The folder a source stands in, swapped for a link to the hostile
// user's own after the path was resolved and before the copy began.

std::unique_ptr<Scene> prepareResolvedSwap(HostileTrees& test, const HostileRow&, std::string&) {
  writeFile(test.source() / "inner" / "file.txt", "the folder as resolved");
  writeFile(test.outside() / "inner" / "secret.txt", "not to be copied");
  const fs::path source = test.source();
  const fs::path outside = test.outside();
  const fs::path aside = test.drive('d') / "moved";
  test.options.hooks.beforeEntry = [source, outside, aside](const std::string& path) {
    if (path != (source / "inner").string() || fs::exists(aside)) return;
    fs::rename(source, aside);
    fs::create_symlink(outside, source);
  };
  return nullptr;
}

void verifyResolvedSwap(HostileTrees& test, const HostileRow&, const std::vector<HostileCopy>& copies) {
  EXPECT_EQ(copies[0].run.result, kFileOpSuccess);
  const Tree after = snapshot(test.result() / "inner");
  EXPECT_EQ(after.count("secret.txt"), 0u) << "the copy followed the link swapped in";
  ASSERT_EQ(after.count("file.txt"), 1u);
  EXPECT_EQ(after.at("file.txt").content, "the folder as resolved");
}

const HostileRow kHostileRows[] = {
    {.name = "setuid file of another user",
     .prepare = prepareMode,
     .verify = verifyMode,
     .entry = "evil",
     .sourceMode = 04755,
     .copiedMode = 0755},
    {.name = "setgid world-writable folder",
     .prepare = prepareMode,
     .verify = verifyMode,
     .entry = "shared/",
     .sourceMode = 02777,
     .copiedMode = 0755},
    {.name = "sticky folder",
     .prepare = prepareMode,
     .verify = verifyMode,
     .entry = "tmp/",
     .sourceMode = 01777,
     .copiedMode = 0755},
    {.name = "0666 file under umask 022",
     .prepare = prepareMode,
     .verify = verifyMode,
     .entry = "open.txt",
     .sourceMode = 0666,
     .copiedMode = 0644},
    {.name = "owner-only file stays owner-only",
     .prepare = prepareMode,
     .verify = verifyMode,
     .entry = "key",
     .sourceMode = 0600,
     .copiedMode = 0600},
    {.name = "8 GiB sparse file with 1 MiB of data", .prepare = prepareSparse, .verify = verifySparse},
    {.name = "result drive bind-mounted inside the source",
     .prepare = prepareBoundResultDrive,
     .verify = verifyBoundResultDrive},
    {.name = "result folder bind-mounted from the source",
     .prepare = prepareBoundResultFolder,
     .verify = verifyBoundResultFolder},
    {.name = "the copy bind-mounted inside the source meanwhile",
     .prepare = prepareLateMount,
     .verify = verifyLateMount},
    {.name = "folders swapped for links while the copy runs", .prepare = prepareRace, .verify = verifyRace},
    {.name = "the source's folder swapped for a link after the path was resolved",
     .prepare = prepareResolvedSwap,
     .verify = verifyResolvedSwap,
     .source = "D:\\Hostile\\inner"},
    {.name = "source entries swapped for links after the listing",
     .prepare = prepareSourceSwap,
     .verify = verifySourceSwap},
    {.name = "source entries swapped for another kind after the listing",
     .prepare = prepareKindSwap,
     .verify = verifyKindSwap},
    {.name = "25 levels of 200-byte names", .prepare = prepareDeep, .verify = verifyDeep},
    {.name = "250-byte folder name copied twice",
     .prepare = prepareLongName,
     .verify = verifyLongName,
     .source = "D:\\" + std::string(250, 'n'),
     .copies = 2,
     .entry = std::string(250, 'n') + "/"},
    {.name = "250-byte file name copied twice",
     .prepare = prepareLongName,
     .verify = verifyLongName,
     .source = "D:\\" + std::string(246, 'n') + ".txt",
     .copies = 2,
     .entry = std::string(246, 'n') + ".txt"},
};

INSTANTIATE_TEST_SUITE_P(Rows, HostileTrees, ::testing::ValuesIn(kHostileRows), devcollect::testing::RowName());

}  // namespace
