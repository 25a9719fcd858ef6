// The message box and the error box on Qt: fixed message boxes, moved to the
// centre of the screen as they show.

#include "forms/qt/qt_dialogs.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "forms/application.h"
#include "forms/dialogs.h"
#include "text/ansi_text.h"

namespace {

QString caption() {
  if (Application != nullptr) return QString::fromStdString(Application->Title());
  return QCoreApplication::applicationName();
}

QString shown(const std::string& ansiText) {
  return QString::fromStdString(devcollect::text::cp949ToUtf8Lossy(ansiText));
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
  setEscapeButton(QMessageBox::Ok);
}

void CenteredMessageBox::showEvent(QShowEvent* event) {
  FixedMessageBox::showEvent(event);
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize outer = frameGeometry().size();
  move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void showMessageBox(const std::string& ansiText) {
  CenteredMessageBox box(QMessageBox::NoIcon, caption(), shown(ansiText));
  showModal(box);
}

void showErrorBox(const std::string& ansiText) {
  CenteredMessageBox box(QMessageBox::Critical, caption(), shown(ansiText));
  showModal(box);
}
