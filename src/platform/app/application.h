#pragma once
// The application object: the program's title and icon, its main window, the
// message loop, and the error box for errors that escape an event handler.

#include <QApplication>
#include <QString>
#include <exception>
#include <memory>

class TApplication : public QApplication {
  Q_OBJECT
 public:
  // Takes the title from the program file's name, loads the icon MAINICON and
  // installs the shell's windows. Sets `Application`.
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
