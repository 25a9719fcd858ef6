#pragma once
// Answers modal boxes as a person at the machine does: a box is answered
// only once it has been up for a while (the person reads it first), and by a
// key or a mouse click that goes through the window system, so that a box
// that another window blocks takes none of it. Records every box it saw:
// caption, text, icon, buttons, check box, how its labels show text, and
// whatever the test wants to know of the moment the box was up.

#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

namespace devcollect::testing {

struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QString checkBox;  // the check box's text; empty without one
  QRect frame;
  bool plainText = true;  // every label of the box shows its text as plain text
  QStringList fonts;      // the font family of each label that shows text
  bool note = false;      // what `noteWhenSeen` said
};

enum class Answer { Enter, Escape, CloseButton, ClickFirstButton };

class BoxAnswerer : public QObject {
  Q_OBJECT
 public:
  // Longer than the half second after which a copy shows its progress
  // window, so that every box of a copy is up when that window is due.
  static constexpr std::chrono::milliseconds kPersonDelay{700};
  // How long a box may stay blocked by another window before the test is
  // given up as hung.
  static constexpr std::chrono::seconds kCoveredLimit{10};

  explicit BoxAnswerer(std::chrono::milliseconds delay = kPersonDelay);

  // How to answer a box: by default Enter. `chooser` may pick a button by its
  // text instead (return it; null for the default answer), which is clicked
  // with the mouse; `tickCheckBox` first ticks the box's check box.
  Answer answer = Answer::Enter;
  std::function<QAbstractButton*(QMessageBox&)> chooser;
  bool tickCheckBox = false;
  std::function<bool(QMessageBox& box)> noteWhenSeen;

  [[nodiscard]] const std::vector<SeenBox>& seen() const { return seen_; }
  // Captions of the boxes that were up while another window blocked them.
  [[nodiscard]] const QStringList& covered() const { return covered_; }

 private:
  void poll();
  void record(QMessageBox& box);
  void respond(QMessageBox& box);

  std::chrono::milliseconds delay_;
  QTimer timer_;
  std::vector<SeenBox> seen_;
  QStringList covered_;
  QPointer<QMessageBox> current_;  // a box at the same address later is a new one
  QElapsedTimer upFor_;
  QElapsedTimer coveredFor_;
};

}  // namespace devcollect::testing
