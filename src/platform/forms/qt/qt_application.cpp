// The application object on Qt: the QApplication with the program's title,
// icon and font, the shell's windows installed, and the message loop.

#include "forms/qt/qt_application.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "forms/application.h"
#include "forms/qt/qt_controls.h"
#include "forms/qt/qt_dialogs.h"
#include "forms/qt/session_bus.h"
#include "forms/qt/window_handle.h"
#include "forms/qt/window_system.h"
#include "shell/shell_windows.h"
#include "shell_qt/shell_windows_qt.h"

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

// Qt 6.4's raster painter splits a large fill (a scroll bar, say) over the
// global thread pool and waits for it. Where the pool cannot start a thread
// (the user's process limit reached, the process table full) the fill never
// comes back, and the window hangs for good. One pool thread, started once
// Qt's own threads run and then kept, takes every such fill in turn, so that
// no later fill needs a new thread. Where the limit leaves no thread for it
// even at the start, Qt's painter is as it was.
void keepOnePaintThread() {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setExpiryTimeout(-1);
  pool->setMaxThreadCount(1);
  pool->start([] {});
}

// A repeat of a held Return, Enter or Escape. Each answers a window, and a
// key held a moment too long on the start button would go on to answer the
// copy's windows and boxes that come up under it: cancel the copy, close
// "Copy Failed" unread. X repeats a held key as a release and a press at the
// same moment; Qt marks the press as a repeat only when both have arrived by
// the time it reads the release, which a busy program may miss. A press as
// soon as the key's release (within the millisecond) is a repeat too: no
// finger lifts and strikes a key again so fast. Events without a time (sent
// by tests) are taken by Qt's mark alone.
bool isHeldAnswerKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  static constexpr std::array<int, 3> kAnswerKeys = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape};
  const auto* which = std::find(kAnswerKeys.begin(), kAnswerKeys.end(), key->key());
  if (which == kAnswerKeys.end()) return false;
  // Key events come on the GUI thread alone. 0: no release with a time seen.
  static std::array<ulong, kAnswerKeys.size()> releasedAt{};
  ulong& released = releasedAt[static_cast<std::size_t>(which - kAnswerKeys.begin())];
  if (event->type() == QEvent::KeyRelease) {
    released = key->timestamp();
    return false;
  }
  return key->isAutoRepeat() || (released != 0 && key->timestamp() != 0 && key->timestamp() - released <= 1);
}

}  // namespace

bool QtApplication::notify(QObject* receiver, QEvent* event) {
  if (isHeldAnswerKey(event)) return true;  // a held key answers one window, not the ones after it
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    if (Application != nullptr) Application->HandleException(std::current_exception());
    return true;
  }
}

QString titleFromFileName(const QString& fileName) {
  QString name = QFileInfo(fileName).fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

// The program takes no command line, but Qt reads its own options from one
// (-qwindowtitle, -name, -platform, -style, -reverse ...): it is handed the
// program's name alone. The settings that Qt takes from the environment
// (QT_QPA_PLATFORM, QT_SCALE_FACTOR and the like) still apply.
struct TApplication::Native {
  explicit Native(char** argv)
      : programName(argv != nullptr && argv[0] != nullptr ? argv[0] : ""), arguments{programName.data(), nullptr} {
    // Before Qt starts: it loads the platform that QT_QPA_PLATFORM names, and
    // may look for a bus.
    preferX11WhereAnXServerIsNamed();
    useNoBusUnlessTheSessionHasOne();
    application.emplace(argumentCount, arguments.data());
  }
  std::string programName;
  int argumentCount = 1;
  std::array<char*, 2> arguments;  // Qt keeps using them: they live as long as the application
  std::optional<QtApplication> application;
};

TApplication::TApplication(int& /*argc*/, char** argv) : native_(std::make_unique<Native>(argv)) {
  // The icon lives in this static library; the linker keeps it only when named.
  Q_INIT_RESOURCE(devcollect);
  const QString title = titleFromFileName(QFileInfo(QApplication::applicationFilePath()).fileName());
  title_ = title.toStdString();
  // The name Linux desktops show for the program (WM_CLASS); the window's own
  // title bar keeps the window's caption alone.
  QApplication::setApplicationName(title);
  // Ties the window to its desktop entry where the class name is not used (Wayland's app id).
  QGuiApplication::setDesktopFileName(QStringLiteral(DEVCOLLECT_APP_ID));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON.ico")));
  QFont font = QApplication::font();
  font.setFamilies({kWindowFont});
  QApplication::setFont(font);
  QAccessible::installFactory(formAccessible);
  devcollect::shell::setShellWindowsFactory(
      [](HWND owner) { return std::make_unique<QtShellWindows>(windowOf(owner)); });
  Application = this;
}

TApplication::~TApplication() {
  QAccessible::removeFactory(formAccessible);
  devcollect::shell::setShellWindowsFactory(nullptr);
  // The forms go before the QApplication that their windows need.
  destroyForms();
  if (Application == this) Application = nullptr;
}

int TApplication::Run() {
  TForm* mainForm = mainFormToRun();
  if (mainForm == nullptr) return 1;
  // Linux has no show request: the main form shows in its normal state.
  widgetOf(*mainForm)->show();
  keepOnePaintThread();
  QApplication::exec();
  return 0;
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
  try {
    showErrorBox(errorBoxText(error));
  } catch (...) {
    // No memory for the box: what needs none.
    std::fputs("Unknown error.\n", stderr);
  }
}
