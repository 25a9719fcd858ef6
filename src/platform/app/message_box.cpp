/*
 * Builds the program's boxes, captioned with its title, with one OK button, in the middle of the
 * primary screen. Message text arrives as CP949 and is decoded first; error text is a QString
 * already. Both functions return once the user has closed the box.
 */
#include "app/message_box.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "app/application.h"
#include "text/ansi_text.h"

namespace {

QString caption() {
  // The cast gives null when the running application object is of another class; the caption is
  // then Qt's application name.
  if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance())) return app->Title();
  return QCoreApplication::applicationName();
}

// Shows `box` (modal to the whole program) and returns once it is closed.
void showModal(CenteredMessageBox& box) { box.exec(); }

}  // namespace

CenteredMessageBox::CenteredMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
    : FixedMessageBox(icon, caption, text) {
  QPushButton* ok = addButton(QMessageBox::Ok);
  ok->setText(QStringLiteral("OK"));
  ok->setIcon(QIcon());
  setDefaultButton(QMessageBox::Ok);
  // Escape closes the box just as OK does.
  setEscapeButton(QMessageBox::Ok);
}

void CenteredMessageBox::showEvent(QShowEvent* event) {
  FixedMessageBox::showEvent(event);
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  // Measured with the window frame, after the base class has handled the show event. A 300 by 140
  // box on a 1920 by 1080 screen at 0,0 goes to 810,470.
  const QSize outer = frameGeometry().size();
  move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void showMessageBox(const std::string& ansiText) {
  CenteredMessageBox box(QMessageBox::NoIcon, caption(),
                         QString::fromStdString(devcollect::text::cp949ToUtf8Lossy(ansiText)));
  showModal(box);
}

void showErrorBox(const QString& text) {
  CenteredMessageBox box(QMessageBox::Critical, caption(), text);
  showModal(box);
}
