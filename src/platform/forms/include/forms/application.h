#pragma once
// The application object: the title, the icon MAINICON, the forms, the
// message loop and the error box.
//
// Error policy of the program (the one place that states it):
//   - An error (a C++ exception) that an event handler or the framework raises
//     while a window message is handled is caught where the message is
//     dispatched: in every window procedure, hook and callback of the Win32
//     side, and in the Qt side's click binding of a form before it returns
//     into Qt. It is handed to Application->HandleException, which shows the
//     error box; the message loop goes on and the form stays open; a run that
//     raised it has ended where it was raised. Nothing unwinds through the
//     window system's own frames, which are not built to pass C++ exceptions:
//     user32's on Windows (Debian's mingw unwinds with DWARF tables, which
//     cannot pass them), Qt's on Linux (Debian's QtWidgets has no exception
//     tables, so unwinding skips their clean-up or ends the program).
//   - On Qt, QApplication::notify catches what still escapes an event handler,
//     as a last resort, and shows the error box too. Such an error has crossed
//     Qt's frames of the dispatch already: a handler that lets one through is
//     a fault to mend.
//   - The shell's copy on Linux (SHFileOperationA of shell/): its threads catch
//     everything raised on them. The copy engine keeps the first error of its
//     workers and stops the others (shell/copy_engine.h); the thread that
//     executes a file operation keeps the operation's error
//     (shell/worker_thread.h). The copy's Qt windows (shell_qt/) hand the
//     error of a question asked for a worker back to that worker, and keep
//     the error of one of their timers as the operation's, cancelling it.
//     Once every thread has been joined, the error is raised again on the GUI
//     thread, out of SHFileOperationA, to the click binding above. On Windows
//     the shell's copy is shell32's own.
//   - A form that cannot be created (FormError from its description, or no
//     memory) is shown in the error box by CreateForm; Run then returns 1
//     without showing anything.
//   - Framework calls made by the program outside a message throw to their
//     caller: TListBox::appendLine throws LineInsertError.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "forms/form.h"

class TApplication : public TObject {
 public:
  // Takes the title from the program file's name and loads the icon
  // MAINICON; the command line is not read (Qt's side is handed the
  // program's name alone, so that Qt takes none of its own options from it).
  // On Qt it also makes NanumGothic the font of every window, makes a form a
  // frame for assistive technologies, and installs the copy's Qt windows
  // (shell_qt/) for SHFileOperationA. Sets `Application`.
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  // The program's own start-up hook: there is none, so it does nothing.
  void Initialize() {}

  // Creates a form and stores it in `reference`. The first form created is
  // the main form; the application owns every form it creates and destroys
  // them at its end. A form that cannot be created leaves `reference` null
  // and shows the error box (see the error policy).
  template <typename Form>
  void CreateForm(Form*& reference) {
    reference = nullptr;
    try {
      auto form = std::make_unique<Form>();
      reference = form.get();
      adoptForm(std::move(form));
    } catch (...) {
      reference = nullptr;
      failedForm(std::current_exception());
    }
  }

  // Shows the main form as the start-up's show request asks (maximised, or
  // minimised without activating it, else normal; Linux has no show request:
  // normal) and runs the message loop
  // until the main form is closed. Returns 0; 1 when no main form could be
  // created.
  int Run();

  // The title, in UTF-8: the program file's name without its folder, cut
  // before its first full stop, every letter after the first in lower case
  // (TOOL.EXE gives Tool). Captions every box.
  [[nodiscard]] const std::string& Title() const { return title_; }

  // Shows the error box for `error`: its text (errorBoxText), the stop icon,
  // one OK button, captioned with the title. Returns once the box is closed;
  // never throws.
  void HandleException(std::exception_ptr error) noexcept;

  // The main form, or null before the first CreateForm.
  [[nodiscard]] TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

 private:
  void adoptForm(std::unique_ptr<TForm> form);
  void failedForm(std::exception_ptr error) noexcept;
  // Destroys the forms, the last created first, before the side's own
  // windows go; none is the main form meanwhile.
  void destroyForms() noexcept;
  // The main form that Run shows, or null when Run is to end with 1.
  [[nodiscard]] TForm* mainFormToRun() const;

  struct Native;
  std::string title_;
  std::vector<std::unique_ptr<TForm>> forms_;
  bool formFailed_ = false;
  std::unique_ptr<Native> native_;
};

// The application object, from its construction to its destruction.
extern TApplication* Application;

// The error box's text for `error` (CP949): the error's own text with a full
// stop added when it is not empty and its last character comes after the full
// stop in character order: a letter, a digit or a Korean character does, a
// full stop, a blank, '!' or ')' does not ("Unable to insert a line." but
// "Done." as it is). An error that is not a std::exception reads
// "Unknown error.".
[[nodiscard]] std::string errorBoxText(std::exception_ptr error);
