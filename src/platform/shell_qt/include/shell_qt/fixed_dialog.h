#pragma once
// What every box and every window of the copy share: a fixed dialog frame,
// a title bar wide enough for the whole caption, and plain text.
//
// The frame hints ask for a title, a close button and nothing else: no
// minimise or maximise button, no resizing. A window manager that honours
// them draws that. Openbox does not: it draws the minimise and maximise
// buttons on every window whatever the hints say, and honours the fixed
// size only: it offers no resizing, and maximising is not among the
// window's allowed actions, so that button does nothing. Minimising works.

#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QString>

// Gives `window` the fixed dialog frame described above.
void useFixedDialogFrame(QWidget& window);

// The least width at which a title bar shows the caption of `window` whole,
// beside the icon and the buttons that a window manager may draw there.
[[nodiscard]] int captionWidth(const QWidget& window);

// A message box modal to the whole program, in the fixed dialog frame, at
// least as wide as its caption, that shows its text as plain text: a path or
// a value from the INI file is never read as markup. Its icon has a name for
// screen readers ("오류", "경고", "질문", "정보"). Keep everything it
// shows in text(): the informative text would be read as markup. Do not set
// its modality again: QMessageBox would drop the frame hints.
class FixedMessageBox : public QMessageBox {
  Q_OBJECT
 public:
  FixedMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<QLayout> widened_;  // the layout that holds the caption's row
};
