// The message box and the error box on Qt: fixed message boxes with their
// one button centred, moved to the centre of the screen as they show and
// again once the window manager has framed them.

#include "forms/qt/qt_dialogs.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "forms/application.h"
#include "forms/dialogs.h"
#include "forms/qt/window_placement.h"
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
  // The one button stands in the middle of its row, under the text, not at
  // its end as Qt's button row puts it. The box makes its row anew with its
  // layout, so this is set whenever it shows.
  if (auto* row = findChild<QDialogButtonBox*>()) row->setCenterButtons(true);
  FixedMessageBox::showEvent(event);
  centreOnScreen();
  whenFramed(*this, [this] { centreOnScreen(); });
}

void CenteredMessageBox::centreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize outer = frameGeometry().size();
  const QPoint place(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
  move(place);
  // Asked of the window system too: just after framing, Qt may still hold the place asked for before.
  if (windowHandle() != nullptr) windowHandle()->setFramePosition(place);
}

void showMessageBox(const std::string& ansiText) {
  CenteredMessageBox box(QMessageBox::NoIcon, caption(), shown(ansiText));
  showModal(box);
}

void showErrorBox(const std::string& ansiText) {
  CenteredMessageBox box(QMessageBox::Critical, caption(), shown(ansiText));
  showModal(box);
}
