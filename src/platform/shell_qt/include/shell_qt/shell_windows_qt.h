#pragma once
// The shell's windows in Qt for one file operation: the progress window, the
// question whether to create the destination folder, the item error question
// and the error window.
//
// One owner for all of them. This object holds every window of its
// operation and keeps one rule, so that a question or error window that is
// up is never covered, blocked or made unanswerable by another of them, in
// any order or timing of events:
//   - the progress window is made, hidden, when the operation starts, and is
//     the parent of every question and error window: each of them stands
//     above it and takes input whatever it does;
//   - the progress window shows once the operation has lasted half a second,
//     but never while a question is up: it then waits for the answer;
//   - the questions come one at a time (the operation waits for each).
// The window that asked for the copy (the owner) takes no input and refuses
// to close while the operation runs, also in its first half second, when no
// modal window keeps input from it yet.
//
// The operation runs on a worker thread (shell/worker_thread.h) while the GUI
// thread runs these windows and answers the worker's questions. Where the
// system can start no thread, the operation runs on the GUI thread itself,
// without a progress window; its questions and errors still come, one at a
// time, owned as above. Who catches which error is written in
// forms/application.h.

#include <QPointer>
#include <QWidget>
#include <optional>

#include "shell/shell_windows.h"

class CopyProgressDialog;
class FixedMessageBox;

class QtShellWindows : public devcollect::shell::ShellWindows {
 public:
  // `owner` may be null: the windows then have no owner.
  explicit QtShellWindows(QWidget* owner);

  // Executes the operation on a worker thread inside an event loop of the
  // GUI thread, with the progress window as the rule above says, and returns
  // once the worker has ended (where no thread can be started: executes it
  // here, without the progress window). The operation's error, or an error of these
  // windows (which then cancel the operation), is raised again here after
  // the worker has been joined.
  void performWithProgress(devcollect::shell::RunningOperation& operation) override;

  // Asks whether to create the missing destination `folder`: 예 or 아니요.
  bool confirmCreateFolder(const std::string& folder) override;

  // Asks what to do about an entry that cannot be copied: 다시 시도 (Try
  // Again), 건너뛰기 (Skip) or 취소 (Cancel). With "이후 항목에도 같은 선택
  // 적용" ticked, a Skip or a Cancel also answers every later item error of
  // this operation without asking; a Try Again is never taken over, as it
  // would retry a failing entry forever.
  devcollect::shell::ItemAnswer itemFailed(const devcollect::shell::ItemError& error) override;

  // Shows an error that ends the operation, with one 확인 (OK) button.
  void showError(const std::string& message) override;

 private:
  // The parent of a question: the progress window while an operation runs.
  [[nodiscard]] QWidget* questionParent() const;
  // Shows `box` (modal to the whole program) as a question of the operation
  // and returns once it has been answered (GUI thread).
  void ask(FixedMessageBox& box);
  void showProgressWhenDueAndFree();

  // Runs `ask` on the GUI thread and waits for it (from the worker thread);
  // an error it raises is raised again on the asking thread.
  template <typename Ask>
  auto onGuiThread(Ask ask) -> decltype(ask());

  QPointer<QWidget> owner_;
  // GUI thread only:
  CopyProgressDialog* progress_ = nullptr;  // while an operation runs
  bool progressDue_ = false;                // it has run for half a second
  bool questionUp_ = false;
};
