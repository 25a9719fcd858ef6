#pragma once
// The shell's windows, as the file operation sees them: a progress window, a
// yes/no question and an item error window. The file operation knows them
// only through this interface; the application's window layer implements it
// with real windows, tests and tools with scripted answers.

#include <functional>
#include <memory>
#include <string>

#include "shell/copy_errors.h"
#include "shell/copy_progress.h"
#include "windows_types.h"

namespace devcollect::shell {

// A file operation under way, as its windows drive it.
class RunningOperation {
 public:
  virtual ~RunningOperation() = default;
  // Performs the whole operation; the windows call it once, on a thread of
  // their choosing. It asks the windows below from that thread.
  virtual void execute() = 0;
  [[nodiscard]] virtual CopyProgress& progress() = 0;
  // Asks the operation to stop; safe from any thread at any time.
  virtual void cancel() = 0;
  // What the operation copies and where to, as the request names them
  // (UTF-8), for its progress window. Safe from any thread at any time.
  [[nodiscard]] virtual std::string sourceName() const = 0;
  [[nodiscard]] virtual std::string destinationName() const = 0;
};

// The windows of one operation. The question and error calls come from the
// thread that executes the operation and block until answered.
class ShellWindows {
 public:
  virtual ~ShellWindows() = default;
  // Executes `operation` and returns once it has ended, showing its progress
  // meanwhile and offering to cancel it. An error that the operation raises
  // is raised again here, once the operation's thread has ended.
  virtual void performWithProgress(RunningOperation& operation) = 0;
  // The destination folder `folder` (as the user knows it, UTF-8) does not
  // exist: true to create it.
  [[nodiscard]] virtual bool confirmCreateFolder(const std::string& folder) = 0;
  // An entry cannot be copied: Try Again, Skip or Cancel, and whether for
  // the rest too. The windows only ask: the copy remembers the answer.
  [[nodiscard]] virtual ItemAnswer itemFailed(const ItemError& error) = 0;
  // Shows an error (UTF-8) that ends the operation, with one OK button.
  virtual void showError(const std::string& message) = 0;
};

// Makes the windows of one operation, owned by the window `owner`.
using ShellWindowsFactory = std::function<std::unique_ptr<ShellWindows>(HWND owner)>;

// Installs the factory that SHFileOperationA uses and returns the one before.
// Until one is installed, operations run without windows: the question is
// answered no, an item error Cancel, and errors go to standard error.
ShellWindowsFactory setShellWindowsFactory(ShellWindowsFactory factory);

// The windows for an operation owned by `owner`, from the installed factory.
[[nodiscard]] std::unique_ptr<ShellWindows> makeShellWindows(HWND owner);

}  // namespace devcollect::shell
