#include "app/application.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QIcon>
#include <QWidget>

#include "app/message_box.h"
#include "app/shell_windows_qt.h"
#include "shell/shell_windows.h"
#include "text/ansi_text.h"

TApplication* Application = nullptr;

namespace {

// The family of every window of the program: it has Hangul and Latin alike,
// so no text mixes two fonts.
const QString kWindowFont = QStringLiteral("NanumGothic");

// A form, a top-level window that is not a dialog, is a frame to assistive
// technologies (Qt's window role); Qt would take it for a client area.
QAccessibleInterface* formAccessible(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (className != QLatin1String("QWidget") || widget == nullptr || !widget->isWindow()) return nullptr;
  return new QAccessibleWidget(widget, QAccessible::Window);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The icon lives in this static library; the linker keeps it only when named.
  Q_INIT_RESOURCE(devcollect);
  title_ = titleFromFileName(QFileInfo(applicationFilePath()).fileName());
  // The name Linux desktops show for the program (WM_CLASS); the window's own
  // title bar keeps the window's caption alone.
  setApplicationName(title_);
  // Ties the window to its desktop entry where the class name is not used (Wayland's app id).
  setDesktopFileName(QStringLiteral(DEVCOLLECT_APP_ID));
  setWindowIcon(QIcon(QStringLiteral(":/MAINICON.ico")));
  QFont font = QApplication::font();
  font.setFamilies({kWindowFont});
  setFont(font);
  QAccessible::installFactory(formAccessible);
  devcollect::shell::setShellWindowsFactory(
      [](HWND owner) { return std::make_unique<QtShellWindows>(windowOf(owner)); });
  Application = this;
}

TApplication::~TApplication() {
  QAccessible::removeFactory(formAccessible);
  devcollect::shell::setShellWindowsFactory(nullptr);
  mainForm_.reset();
  if (Application == this) Application = nullptr;
}

int TApplication::Run() {
  if (mainForm_) mainForm_->show();
  exec();
  return 0;
}

QString TApplication::titleFromFileName(const QString& fileName) {
  QString name = QFileInfo(fileName).fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

QString TApplication::withFullStop(const QString& text) {
  if (!text.isEmpty() && text.back() > QLatin1Char('.')) return text + QLatin1Char('.');
  return text;
}

QString TApplication::errorText(std::exception_ptr error) {
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = QString::fromStdString(devcollect::text::cp949ToUtf8Lossy(e.what()));
  } catch (...) {
    text = QStringLiteral("Unknown error");
  }
  return withFullStop(text);
}

void TApplication::HandleException(std::exception_ptr error) { showErrorBox(errorText(error)); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    return true;
  }
}
