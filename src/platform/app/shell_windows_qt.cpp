/*
 * Runs a file operation on a worker thread while the GUI thread stays in a nested event loop
 * inside run(). Two timers on the GUI thread create and refresh the progress window, and an event
 * filter keeps input from the owner. The worker's questions are posted to the GUI thread through
 * onGuiThread(), which blocks the worker until the user has answered. When the worker ends it
 * stops the loop; run() then joins it and raises its error, if there was one.
 */
#include "app/shell_windows_qt.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <exception>
#include <optional>
#include <thread>

#include "app/copy_progress_dialog.h"
#include "text/ansi_text.h"

namespace {

constexpr int kShowProgressAfterMs = 500;
constexpr int kRefreshMs = 100;

// Swallows user input to the owner while the copy runs, so that only the
// shell's own windows take any.
class OwnerInputBlocker : public QObject {
 public:
  explicit OwnerInputBlocker(QWidget* owner) : owner_(owner) {
    // Installed on the application, the filter sees events for all objects of the GUI thread, and
    // so also those for the owner's child controls.
    if (owner_ != nullptr) qApp->installEventFilter(this);
  }
  ~OwnerInputBlocker() override {
    if (owner_ != nullptr) qApp->removeEventFilter(this);
  }
  OwnerInputBlocker(const OwnerInputBlocker&) = delete;
  OwnerInputBlocker& operator=(const OwnerInputBlocker&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::Close: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Compares top-level windows. The progress window and the question boxes have the owner as
        // parent but are windows themselves, so window() gives the box and its events pass.
        return widget != nullptr && owner_ != nullptr && widget->window() == owner_->window();
      }
      default:
        return false;
    }
  }

 private:
  // Becomes null if the owner is destroyed meanwhile; the filter then lets everything through.
  QPointer<QWidget> owner_;
};

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QtShellWindows::QtShellWindows(QWidget* owner) : owner_(owner) {}

template <typename Ask>
auto QtShellWindows::onGuiThread(Ask ask) -> decltype(ask()) {
  // Asked on the GUI thread itself, the question runs directly: a blocking queued call to one's
  // own thread would wait for itself forever.
  if (QThread::currentThread() == qApp->thread()) return ask();
  std::optional<decltype(ask())> answer;
  // The lambda may refer to the caller's locals because this call returns only after it has run.
  // The GUI thread has to be processing events meanwhile, which the loop in run() does.
  QMetaObject::invokeMethod(
      qApp, [&] { answer = ask(); }, Qt::BlockingQueuedConnection);
  return *answer;
}

void QtShellWindows::run(devcollect::shell::RunningOperation& operation) {
  QEventLoop loop;
  OwnerInputBlocker blocker(owner_);
  std::unique_ptr<CopyProgressDialog> dialog;
  QTimer showTimer;
  showTimer.setSingleShot(true);
  // A copy that ends within the delay stops the loop first, so no window flashes up.
  QObject::connect(&showTimer, &QTimer::timeout, [&] {
    dialog = std::make_unique<CopyProgressDialog>(operation, owner_);
    dialog->show();
  });
  // Runs from the start but does nothing until the window exists. Declared after `dialog`, the
  // timer is destroyed before it.
  QTimer refreshTimer;
  QObject::connect(&refreshTimer, &QTimer::timeout, [&] {
    if (dialog) dialog->refresh();
  });
  showTimer.start(kShowProgressAfterMs);
  refreshTimer.start(kRefreshMs);

  // The loop runs until the worker has ended, also after a cancel, so the
  // windows stay painted and its questions get answered.
  std::exception_ptr failure;
  // An exception leaving a thread's function would terminate the program, so the worker stores it
  // in `failure`.
  std::thread worker([&] {
    try {
      operation.execute();
    } catch (...) {
      failure = std::current_exception();  // raised again on the GUI thread, for the error box
    }
    // Queued, so the call waits in the GUI thread's event queue. A worker that ends before exec()
    // has begun still stops the loop; a direct quit() at that moment would have no effect on it.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // Has to come before `failure` is read: join() makes the worker's write visible here. A thread
  // still joinable at its destruction would also end the program.
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

bool QtShellWindows::confirmCreateFolder(const std::string& folder) {
  return onGuiThread([&] {
    QMessageBox box(QMessageBox::Question, QStringLiteral("폴더 만들기"),
                    QStringLiteral("'%1' 폴더가 없습니다.\n폴더를 만드시겠습니까?").arg(fromUtf8(folder)),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("예"));
    box.button(QMessageBox::No)->setText(QStringLiteral("아니요"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
  });
}

devcollect::shell::Decision QtShellWindows::itemFailed(const devcollect::shell::ItemError& error) {
  return onGuiThread([&] {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("복사 오류"),
                    fromUtf8(devcollect::shell::describeStep(error.step)), QMessageBox::NoButton, owner_);
    // Passing both texts to one arg() call fills the places in a single pass, so a path that
    // contains "%2" is not replaced again.
    box.setInformativeText(QStringLiteral("위치: %1\n원인: %2")
                               .arg(fromUtf8(error.path), fromUtf8(devcollect::shell::describeCause(error))));
    QPushButton* retry = box.addButton(QStringLiteral("다시 시도"), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(QStringLiteral("건너뛰기"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    box.setDefaultButton(retry);
    box.setEscapeButton(cancel);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // The buttons are added by hand, so the choice is read from clickedButton() instead of the
    // result of exec(). Escape counts as the cancel button.
    if (box.clickedButton() == retry) return devcollect::shell::Decision::TryAgain;
    if (box.clickedButton() == skip) return devcollect::shell::Decision::Skip;
    return devcollect::shell::Decision::Cancel;
  });
}

void QtShellWindows::showError(const std::string& message) {
  onGuiThread([&] {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("복사 오류"), fromUtf8(message), QMessageBox::Ok, owner_);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("확인"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // onGuiThread() keeps the answer in a std::optional, which cannot hold void, so a value nobody
    // reads is returned.
    return 0;
  });
}
