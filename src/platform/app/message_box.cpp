#include "app/message_box.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "app/application.h"
#include "text/ansi_text.h"

namespace {

QString caption() {
  if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance())) return app->Title();
  return QCoreApplication::applicationName();
}

void exec(CenteredMessageBox& box) {
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

CenteredMessageBox::CenteredMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text)
    : QMessageBox(icon, caption, text, QMessageBox::Ok) {
  button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  button(QMessageBox::Ok)->setIcon(QIcon());
  setDefaultButton(QMessageBox::Ok);
  setEscapeButton(QMessageBox::Ok);
  setTextFormat(Qt::PlainText);
  // A dialog frame with a title and a close button, and nothing to resize with.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
}

void CenteredMessageBox::showEvent(QShowEvent* event) {
  QMessageBox::showEvent(event);
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize outer = frameGeometry().size();
  move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void showMessageBox(const std::string& ansiText) {
  CenteredMessageBox box(QMessageBox::NoIcon, caption(),
                         QString::fromStdString(devcollect::text::cp949ToUtf8Lossy(ansiText)));
  exec(box);
}

void showErrorBox(const QString& text) {
  CenteredMessageBox box(QMessageBox::Critical, caption(), text);
  exec(box);
}
