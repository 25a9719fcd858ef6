#pragma once
// The application object: the title, the icon MAINICON, the forms, the
// message loop and the error box.
//
// Error policy of the framework layer (the one place that states it):
//   - An error (a C++ exception) that an event handler or the framework raises
//     while a window message is handled is caught where the message is
//     dispatched: in every window procedure, hook and callback of the side.
//     It is handed to Application->HandleException, which shows the error box;
//     the message loop goes on and the form stays open. Nothing unwinds
//     through the window system's own frames (user32 on Windows, Qt's event
//     code on Linux), which are not built to pass C++ exceptions.
//   - A form that cannot be created (FormError from its description, or no
//     memory) is shown in the error box by CreateForm; Run then returns 1
//     without showing anything.
//   - Framework calls made by the program outside a message (none today) throw
//     to their caller: TListBox::appendLine throws LineInsertError.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "forms/form.h"

class TApplication : public TObject {
 public:
  // Takes the title from the program file's name and loads the icon
  // MAINICON; the command line is not read (Qt's side needs argc and argv).
  // Sets `Application`.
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
  // minimised without activating it, else normal) and runs the message loop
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
