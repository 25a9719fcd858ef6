#pragma once
// Answers modal boxes from a timer, as a person at the machine would, and
// records every box it saw: caption, text, icon, buttons, and whatever the
// test wants to know of the moment the box was up.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

namespace devcollect::testing {

struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QRect frame;
  bool note = false;  // what `noteWhenSeen` said
};

enum class Answer { Enter, Escape, CloseButton, ClickFirstButton };

class BoxAnswerer : public QObject {
  Q_OBJECT
 public:
  BoxAnswerer();

  // How to answer a box: by default Enter. `chooser` may pick a button by its
  // text instead (return it; null for the default answer).
  Answer answer = Answer::Enter;
  std::function<QAbstractButton*(QMessageBox&)> chooser;
  std::function<bool()> noteWhenSeen;

  [[nodiscard]] const std::vector<SeenBox>& seen() const { return seen_; }

 private:
  void poll();

  QTimer timer_;
  std::vector<SeenBox> seen_;
  QPointer<QWidget> last_;  // a box at the same address later is a new one
};

}  // namespace devcollect::testing
