#include "support/box_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QWindow>
#include <QtTest/QTest>

namespace devcollect::testing {
namespace {

constexpr int kPollMs = 20;

// A click on `widget`'s middle, sent to its window as the window system would.
void clickThroughWindow(QWidget& widget) {
  QWindow* window = widget.window()->windowHandle();
  if (window == nullptr) return;
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, widget.mapTo(widget.window(), widget.rect().center()));
}

void keyThroughWindow(QWidget& box, Qt::Key key) {
  if (QWindow* window = box.windowHandle()) QTest::keyClick(window, key);
}

// The box on top: the one visible box that is not blocked, else any visible one.
QMessageBox* visibleBox() {
  QMessageBox* found = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || !box->isVisible()) continue;
    if (box == QApplication::activeModalWidget()) return box;
    found = box;
  }
  return found;
}

}  // namespace

BoxAnswerer::BoxAnswerer(std::chrono::milliseconds delay) : delay_(delay) {
  connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::poll);
  timer_.start(kPollMs);
}

void BoxAnswerer::poll() {
  QMessageBox* box = visibleBox();
  if (box == nullptr) return;
  if (box != current_) {
    current_ = box;
    upFor_.start();
    coveredFor_.invalidate();
    record(*box);
  }
  if (box != QApplication::activeModalWidget()) {
    // Blocked by another window: a person's key or click would be lost.
    if (!coveredFor_.isValid()) {
      coveredFor_.start();
      covered_ << box->windowTitle();
    }
    if (coveredFor_.elapsed() > std::chrono::milliseconds(kCoveredLimit).count()) {
      qFatal("the box \"%s\" has been blocked by another window for %lld s: the windows hang",
             qPrintable(box->windowTitle()), static_cast<long long>(kCoveredLimit.count()));
    }
    return;
  }
  coveredFor_.invalidate();
  if (upFor_.elapsed() < delay_.count()) return;
  upFor_.start();  // still up after another while: the person tries again
  respond(*box);
}

void BoxAnswerer::record(QMessageBox& box) {
  SeenBox seen;
  seen.caption = box.windowTitle();
  seen.text = box.text();
  seen.icon = box.icon();
  for (QAbstractButton* button : box.buttons()) seen.buttons << button->text();
  if (box.checkBox() != nullptr) seen.checkBox = box.checkBox()->text();
  seen.frame = box.frameGeometry();
  for (QLabel* label : box.findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    seen.plainText = seen.plainText && label->textFormat() == Qt::PlainText;
    seen.fonts << QFontInfo(label->font()).family();
  }
  seen.note = noteWhenSeen ? noteWhenSeen(box) : false;
  seen_.push_back(seen);
}

void BoxAnswerer::respond(QMessageBox& box) {
  if (tickCheckBox && box.checkBox() != nullptr) clickThroughWindow(*box.checkBox());
  if (chooser) {
    if (QAbstractButton* button = chooser(box)) {
      clickThroughWindow(*button);
      return;
    }
  }
  switch (answer) {
    case Answer::Enter:
      keyThroughWindow(box, Qt::Key_Return);
      break;
    case Answer::Escape:
      keyThroughWindow(box, Qt::Key_Escape);
      break;
    case Answer::CloseButton:
      box.close();  // the box is not blocked (see poll): the title bar's button would reach it
      break;
    case Answer::ClickFirstButton:
      clickThroughWindow(*box.buttons().front());
      break;
  }
}

}  // namespace devcollect::testing
