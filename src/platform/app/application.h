#pragma once
// The application object: the program's title, icon and font, its main
// window, the message loop, and the error box for errors that escape an
// event handler.
//
// Who catches what: the program's error policy, written here once.
//   - Debian's QtWidgets is built without exception tables: an error
//     unwinding through Qt's frames skips their clean-up (or ends the
//     program). So no error may cross a Qt frame. Each place where Qt calls
//     our code and the code can raise catches there, before returning into
//     Qt, and hands the error on:
//       * the click binding of a form (TForm1::Button1Click()) to
//         HandleException, which shows the error box; the run has then
//         ended where the error was raised;
//       * the copy's windows (app/shell_windows_qt.h): a question asked for a
//         worker hands its error back to that worker; a timer of the
//         windows keeps its error as the operation's and cancels it.
//   - The copy's threads catch everything that is raised on them. The copy
//     engine keeps the first error of its workers and stops the others
//     (shell/copy_engine.h); the thread that executes a file operation
//     keeps the operation's error (shell/worker_thread.h). Once every thread
//     has been joined, the error is raised again on the GUI thread, out of
//     SHFileOperationA, to the click binding above.
//   - notify() catches what still escapes an event handler, as a last
//     resort, and shows the error box too. Such an error has already
//     crossed Qt's frames of the dispatch: a handler of ours that lets one
//     through is a fault to mend.

#include <QApplication>
#include <QString>
#include <exception>
#include <memory>

class TApplication : public QApplication {
  Q_OBJECT
 public:
  // Takes the title from the program file's name, loads the icon MAINICON,
  // makes NanumGothic the font of every window, makes a form a frame for
  // assistive technologies, and installs the shell's windows. Sets
  // `Application`.
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // The program's own start-up hook; there is none, so it does nothing.
  void Initialize() {}

  // Creates a form and stores it in `reference`; the first form created is
  // the main window, which the application owns and destroys at the end.
  template <typename Form>
  void CreateForm(Form*& reference) {
    auto* form = new Form();
    reference = form;
    if (!mainForm_) mainForm_.reset(form);
  }

  // Shows the main window and runs the message loop until the main window
  // is closed. Returns the exit status, 0.
  int Run();

  // The title: captions every box and names the program on the taskbar.
  [[nodiscard]] const QString& Title() const { return title_; }

  // Shows the error box for an error that escaped an event handler; the
  // message loop goes on afterwards.
  void HandleException(std::exception_ptr error);

  // Dispatches an event; the last resort of the error policy above.
  bool notify(QObject* receiver, QEvent* event) override;

  // The title for a program file: its name without folder, cut before the
  // first full stop, every character after the first in small letters
  // ("TOOL.EXE" gives "Tool").
  [[nodiscard]] static QString titleFromFileName(const QString& fileName);

  // `text` with a full stop added when it is not empty and its last
  // character comes after the full stop in character order.
  [[nodiscard]] static QString withFullStop(const QString& text);

  // The error's text as the error box shows it, full stop added.
  [[nodiscard]] static QString errorText(std::exception_ptr error);

 private:
  QString title_;
  std::unique_ptr<QWidget> mainForm_;
};

// The application object, from its creation to its end.
extern TApplication* Application;
