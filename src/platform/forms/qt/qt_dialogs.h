#pragma once
// The boxes on Qt (the message box is forms/dialogs.h): both are modal to the
// whole program, captioned with the application title, stand in the centre
// of the screen, and have one "OK" button that Enter, Esc and the close
// button press alike.

#include <QString>
#include <string>

#include "shell_qt/fixed_dialog.h"

// A message box with one "OK" button, centred under the text, that stands
// in the centre of the screen, not of a window, its frame counted.
class CenteredMessageBox : public FixedMessageBox {
  Q_OBJECT
 public:
  CenteredMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void centreOnScreen();
};

// Shows `ansiText` (CP949) with the stop icon and returns once the box is
// closed.
void showErrorBox(const std::string& ansiText);
