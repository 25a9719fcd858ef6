#pragma once
// The main window: a start button and the progress log. Pressing the button
// runs the collection: the four device folders that the result configuration
// file names are copied into the result folder.

#include <QWidget>
#include <memory>
#include <string>

#include "profile/ini_file.h"
#include "ui_Unit1.h"
#include "windows_types.h"

class TForm1 : public QWidget, public Ui_TForm1 {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The collection run. Appends its 17 lines and one success line per
  // folder copied, and ends with a message box; returns after that box has
  // been closed and the button enabled again. An error raised on the way
  // ends the run where it stands and leaves the button disabled.
  void Button1Click(QObject* Sender);

  // Copies the folder `path` (CP949) with everything under it into the result
  // folder through the shell. Appends the success line when the shell
  // answers 0, else shows "Copy Failed"; returns whether it succeeded.
  bool CopyFolder(std::string path);

  // The window system's handle of this window.
  [[nodiscard]] HWND Handle();

 public slots:
  // The click binding of Button1.
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  // Refuses to close while a run is in progress: the window stays, and the
  // run goes on to its end in sight. Otherwise closing ends the program.
  void closeEvent(QCloseEvent* event) override;

 private:
  // Sizes the window so that its outer frame is 570 by 540 at 192, 114, or,
  // where the screen cannot hold that, as near to it as fits wholly on it.
  void placeOuterFrame();
  void placeAgainOnceFramed(int checksLeft);

  std::unique_ptr<TIniFile> IniFile;
  bool placed_ = false;  // on the first show, and again once framed
  bool runInProgress_ = false;
};

// The main window, from start-up to the end of the program.
extern TForm1* Form1;
