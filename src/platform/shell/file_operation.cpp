#include "shell/file_operation.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <mutex>

#include "paths/file_descriptor.h"
#include "paths/shown_text.h"
#include "shell/folder_id.h"
#include "shell/shell_api.h"
#include "text/ansi_text.h"

namespace devcollect::shell {
namespace {

// Runs without windows: nobody to say yes, so nothing is created or skipped.
class NoWindows : public ShellWindows {
 public:
  void performWithProgress(RunningOperation& operation) override { operation.execute(); }
  bool confirmCreateFolder(const std::string& folder) override {
    std::cerr << "devcollect: the destination folder " << folder << " does not exist\n";
    return false;
  }
  ItemAnswer itemFailed(const ItemError& error) override {
    std::cerr << "devcollect: " << error.path << ": " << describeStep(error.step) << ' ' << describeCause(error)
              << '\n';
    return Decision::Cancel;
  }
  void showError(const std::string& message) override { std::cerr << "devcollect: " << message << '\n'; }
};

std::mutex factoryMutex;
ShellWindowsFactory installedFactory;
std::atomic<unsigned> copyWorkers{0};

// The names of a list of zero-ended names that ends with a second zero.
std::vector<std::string> parseNameList(LPCSTR list) {
  std::vector<std::string> names;
  if (list == nullptr) return names;
  for (const char* p = list; *p != '\0';) {
    std::string name(p);
    p += name.size() + 1;
    names.push_back(std::move(name));
  }
  return names;
}

// The open folder `folder` and every folder above it up to the root, by
// device and inode: a folder reached through a link or a bind mount is the
// same folder.
std::vector<FolderId> foldersUpFrom(int folder) {
  std::vector<FolderId> folders;
  Fd at(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  struct stat st {};
  while (at.valid() && fstat(at.get(), &st) == 0) {
    const FolderId id = FolderId::of(st);
    if (!folders.empty() && folders.back() == id) break;  // the root is its own parent
    folders.push_back(id);
    at = Fd(openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  return folders;
}

// True when `source` is a folder and one of `folders`.
bool isOneOf(const paths::NamedEntry& source, const std::vector<FolderId>& folders) {
  struct stat st {};
  if (fstatat(source.folder.get(), source.name.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) return false;
  return std::find(folders.begin(), folders.end(), FolderId::of(st)) != folders.end();
}

// Makes the folders `missing`, each in the one before, the first in the open
// folder `folder`, which then is the last one made. 0 or an errno value.
int makeFolders(Fd& folder, const std::vector<std::string>& missing) {
  for (const auto& name : missing) {
    if (mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    Fd made(openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.valid()) return errno;
    folder = std::move(made);
  }
  return 0;
}

// Passes the engine's questions on to the windows.
class WindowsDelegate : public CopyDelegate {
 public:
  explicit WindowsDelegate(ShellWindows& windows) : windows_(windows) {}
  ItemAnswer itemFailed(const ItemError& error) override { return windows_.itemFailed(error); }

 private:
  ShellWindows& windows_;
};

// A Windows path as its windows name it: UTF-8 as paths::shownText() shows
// it, separators as single backslashes, none at the end but for a drive's
// root ("C:\").
std::string shownPath(const std::string& windowsPath) {
  const std::string utf8 = paths::shownText(text::cp949ToUtf8Lossy(windowsPath));
  std::string shown;
  for (const char c : utf8) {
    const bool separator = c == '\\' || c == '/';
    if (separator && !shown.empty() && shown.back() == '\\') continue;
    shown += separator ? '\\' : c;
  }
  const bool driveRoot = shown.size() == 3 && shown[1] == ':';
  if (shown.size() > 1 && shown.back() == '\\' && !driveRoot) shown.pop_back();
  return shown;
}

CopyOptions withDisplay(CopyOptions options, const paths::DriveMap& drives) {
  if (!options.displayPath) {
    options.displayPath = [drives](const std::string& linuxPath) { return paths::displayPath(linuxPath, drives); };
  }
  return options;
}

}  // namespace

void setCopyWorkers(unsigned workers) { copyWorkers = workers; }

ShellWindowsFactory setShellWindowsFactory(ShellWindowsFactory factory) {
  std::lock_guard lock(factoryMutex);
  std::swap(installedFactory, factory);
  return factory;
}

std::unique_ptr<ShellWindows> makeShellWindows(HWND owner) {
  std::lock_guard lock(factoryMutex);
  if (installedFactory) return installedFactory(owner);
  return std::make_unique<NoWindows>();
}

CopyOperation::CopyOperation(std::vector<std::string> sources, std::string destination, ShellWindows& windows,
                             paths::DriveMap drives, CopyOptions options)
    : sources_(std::move(sources)),
      destination_(std::move(destination)),
      windows_(windows),
      drives_(std::move(drives)),
      engine_(withDisplay(std::move(options), drives_)) {}

void CopyOperation::cancel() { engine_.requestCancel(); }

std::string CopyOperation::sourceName() const {
  std::string names;
  for (const auto& source : sources_) names += (names.empty() ? "" : ", ") + shownPath(source);
  return names;
}

std::string CopyOperation::destinationName() const { return shownPath(destination_); }

void CopyOperation::execute() {
  try {
    result_ = resolveAndCopy();
  } catch (...) {
    // Raised again for the windows to carry to their caller; should anyone
    // read the result meanwhile, it is not a success.
    result_ = kFileOpCancelled;
    anyAborted_ = true;
    throw;
  }
  anyAborted_ = anyAborted_ || result_ == kFileOpCancelled;
}

int CopyOperation::resolveAndCopy() {
  // 1. Every source must name something before anything is copied.
  std::vector<paths::NamedEntry> found;
  for (const auto& source : sources_) {
    auto lookup = paths::resolveExisting(source, drives_);
    if (!lookup.ok()) {
      windows_.showError(paths::describe(*lookup.error));
      return kFileOpSourceNotFound;
    }
    std::move(lookup.entries.begin(), lookup.entries.end(), std::back_inserter(found));
  }

  // 2. The destination folder, created when the user agrees.
  auto target = paths::resolveTarget(destination_, drives_);
  if (!target.ok()) {
    windows_.showError(paths::describe(*target.error));
    return kFileOpDestinationNotFound;
  }
  const std::string shownTarget = paths::displayPath(target.linuxPath, drives_);
  if (!target.exists) {
    if (!windows_.confirmCreateFolder(shownTarget)) return kFileOpCancelled;
    if (engine_.cancelRequested()) return kFileOpCancelled;
    const int error = target.deepest.valid() ? makeFolders(target.deepest, target.missing) : ENOTDIR;
    if (error != 0) {
      const ItemError cause{ItemStep::CreateTarget, shownTarget, {error, std::generic_category()}, {}};
      windows_.showError("'" + shownTarget + "' 폴더를 만들 수 없습니다. " + describeCause(cause));
      return kFileOpDestinationNotFound;
    }
  }
  if (!target.deepest.valid()) {
    windows_.showError("'" + shownTarget + "'은(는) 폴더가 아니므로 그 안에 복사할 수 없습니다.");
    return kFileOpDestinationIsFile;
  }

  // 3. A folder cannot be copied into itself, under whatever path it shows.
  const std::vector<FolderId> targetAndAbove = foldersUpFrom(target.deepest.get());
  for (const auto& source : found) {
    if (isOneOf(source, targetAndAbove)) {
      windows_.showError("대상 폴더가 원본 폴더 안에 있으므로 복사할 수 없습니다.\n원본: " +
                         paths::displayPath(source.linuxPath, drives_) + "\n대상: " + shownTarget);
      return kFileOpDestinationInSource;
    }
  }

  // 4. The copy.
  if (engine_.cancelRequested()) return kFileOpCancelled;
  WindowsDelegate delegate(windows_);
  const CopyOutcome outcome = engine_.copy(found, target.deepest.get(), target.linuxPath, delegate);
  anyAborted_ = outcome.cancelled || outcome.skipped > 0;
  if (outcome.cancelled) return kFileOpCancelled;
  if (outcome.skipped > 0) return kFileOpItemsSkipped;
  return kFileOpSuccess;
}

}  // namespace devcollect::shell

int SHFileOperationA(SHFILEOPSTRUCTA* lpFileOp) {
  using namespace devcollect::shell;
  if (lpFileOp == nullptr) return kFileOpInvalidRequest;
  lpFileOp->fAnyOperationsAborted = 0;
  constexpr WORD kProvided = FOF_ALLOWUNDO | FOF_RENAMEONCOLLISION;
  if (lpFileOp->wFunc != FO_COPY || (lpFileOp->fFlags & ~kProvided) != 0 ||
      (lpFileOp->fFlags & FOF_RENAMEONCOLLISION) == 0) {
    return kFileOpNotSupported;
  }
  const auto sources = parseNameList(lpFileOp->pFrom);
  const auto destinations = parseNameList(lpFileOp->pTo);
  // An empty list names nothing to look for: there is nothing to show either.
  if (sources.empty() || destinations.empty()) return kFileOpNoSource;

  auto windows = makeShellWindows(lpFileOp->hwnd);
  CopyOptions options;
  options.threads = copyWorkers.load();
  CopyOperation operation(sources, destinations.front(), *windows, devcollect::paths::activeDriveMap(), options);
  windows->performWithProgress(operation);
  lpFileOp->fAnyOperationsAborted = operation.anyAborted() ? 1 : 0;
  return operation.result();
}
