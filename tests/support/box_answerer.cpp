#include "support/box_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QtTest/QTest>

namespace devcollect::testing {

BoxAnswerer::BoxAnswerer() {
  connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::poll);
  timer_.start(20);
}

void BoxAnswerer::poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible() || box == last_) return;
  last_ = box;
  SeenBox seen;
  seen.caption = box->windowTitle();
  seen.text = box->text();
  if (!box->informativeText().isEmpty()) seen.text += QLatin1Char('\n') + box->informativeText();
  seen.icon = box->icon();
  for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
  seen.frame = box->frameGeometry();
  seen.note = noteWhenSeen ? noteWhenSeen() : false;
  seen_.push_back(seen);

  if (chooser) {
    if (QAbstractButton* button = chooser(*box)) {
      button->click();
      return;
    }
  }
  switch (answer) {
    case Answer::Enter:
      QTest::keyClick(box, Qt::Key_Return);
      break;
    case Answer::Escape:
      QTest::keyClick(box, Qt::Key_Escape);
      break;
    case Answer::CloseButton:
      box->close();
      break;
    case Answer::ClickFirstButton:
      box->buttons().front()->click();
      break;
  }
}

}  // namespace devcollect::testing
