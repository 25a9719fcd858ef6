#pragma once
// The shell's windows in Qt, owned by the window that asked for the copy:
// a progress window, the question whether to create the destination folder,
// and the item error window. The copy runs on a worker thread meanwhile; the
// GUI thread keeps painting and answers the worker's questions.

#include <QPointer>
#include <QWidget>

#include "app/window_handle.h"
#include "shell/shell_windows.h"

class QtShellWindows : public devcollect::shell::ShellWindows {
 public:
  // `owner` may be null: the windows then have no owner.
  explicit QtShellWindows(QWidget* owner);

  // Runs the operation on a worker thread inside an event loop of the GUI
  // thread, shows the progress window once it lasts more than half a second,
  // and keeps the owner from taking input until the worker has ended.
  void run(devcollect::shell::RunningOperation& operation) override;
  bool confirmCreateFolder(const std::string& folder) override;
  devcollect::shell::Decision itemFailed(const devcollect::shell::ItemError& error) override;
  void showError(const std::string& message) override;

 private:
  // Runs `ask` on the GUI thread and waits for it (from the worker thread).
  template <typename Ask>
  auto onGuiThread(Ask ask) -> decltype(ask());

  QPointer<QWidget> owner_;
};
