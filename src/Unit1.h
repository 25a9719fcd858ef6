#pragma once
// The main window: a start button and the progress log. Pressing the button
// runs the collection: the four device folders that the result configuration
// file names are copied into the result folder.

#include <memory>
#include <string>

#include "forms/controls.h"
#include "forms/form.h"
#include "profile/ini_file.h"

class TForm1 : public TForm {
 public:
  // Loads the form description Unit1.dfm: Button1, ListBox1 and the click
  // binding of Button1Click. Throws FormError when they do not agree.
  TForm1();
  ~TForm1() override;

  TButton* Button1 = nullptr;
  TListBox* ListBox1 = nullptr;

  // The collection run. Appends its 17 lines and one success line per
  // folder copied, and ends with a message box; returns after that box has
  // been closed and the button enabled again. An error raised on the way
  // ends the run where it stands and leaves the button disabled.
  void Button1Click(TObject* Sender);

  // Copies the folder `path` (CP949) with everything under it into the result
  // folder through the shell. Appends the success line when the shell
  // answers 0, else shows "Copy Failed"; returns whether it succeeded.
  bool CopyFolder(std::string path);

 private:
  std::unique_ptr<TIniFile> IniFile;
};

// The main window, from start-up to the end of the program.
extern TForm1* Form1;
