#include "shell_qt/shell_windows_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <exception>

#include "shell/worker_thread.h"
#include "shell_qt/copy_progress_dialog.h"
#include "shell_qt/fixed_dialog.h"

namespace {

constexpr int kShowProgressAfterMs = 500;
constexpr int kRefreshMs = 100;

const QString kCopyErrorCaption = QStringLiteral("복사 오류");

// Swallows user input to the owner while the copy runs, so that only the
// shell's own windows take any, and refuses to close the owner: a close
// accepted here would hide a copy that goes on.
class OwnerInputBlocker : public QObject {
 public:
  explicit OwnerInputBlocker(QWidget* owner) : owner_(owner) {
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
        return isOwners(watched);
      case QEvent::Close:
        if (!isOwners(watched)) return false;
        event->ignore();  // refused, not merely unseen
        return true;
      default:
        return false;
    }
  }

 private:
  [[nodiscard]] bool isOwners(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && owner_ != nullptr && widget->window() == owner_->window();
  }

  QPointer<QWidget> owner_;
};

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QtShellWindows::QtShellWindows(QWidget* owner) : owner_(owner) {}

template <typename Ask>
auto QtShellWindows::onGuiThread(Ask ask) -> decltype(ask()) {
  if (QThread::currentThread() == qApp->thread()) return ask();
  std::optional<decltype(ask())> answer;
  std::exception_ptr error;
  // Caught before Qt's frames, raised again on the worker (forms/application.h).
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        try {
          answer = ask();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
  return *answer;
}

QWidget* QtShellWindows::questionParent() const {
  if (progress_ != nullptr) return progress_;
  return owner_;
}

void QtShellWindows::ask(FixedMessageBox& box) {
  {
    const QScopedValueRollback<bool> up(questionUp_, true);
    box.exec();
  }
  showProgressWhenDueAndFree();
}

void QtShellWindows::showProgressWhenDueAndFree() {
  if (progress_ == nullptr || !progressDue_ || questionUp_ || progress_->isVisible()) return;
  progress_->refresh();
  progress_->show();
}

void QtShellWindows::performWithProgress(devcollect::shell::RunningOperation& operation) {
  OwnerInputBlocker blocker(owner_);
  CopyProgressDialog progress(operation, owner_);
  const QScopedValueRollback<CopyProgressDialog*> current(progress_, &progress);
  const QScopedValueRollback<bool> due(progressDue_, false);
  QEventLoop loop;
  // The loop runs until the worker has ended, also after a cancel, so the
  // windows stay painted and its questions get answered.
  devcollect::shell::WorkerThread worker(
      [&] { operation.execute(); }, [&] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
  if (worker.ranHere()) {
    // No thread could be started, so the operation has run on this thread,
    // its questions asked here as they came; the progress window, which
    // could not have been painted meanwhile, never showed.
    worker.join();
    return;
  }

  // A failure of these windows ends the copy like one of its own, and is
  // raised with it: caught here, before Qt's timer frames.
  const auto guarded = [&](auto step) {
    return [&operation, &worker, step] {
      try {
        step();
      } catch (...) {
        if (worker.capture()) operation.cancel();
      }
    };
  };
  QTimer showTimer;
  showTimer.setSingleShot(true);
  QObject::connect(&showTimer, &QTimer::timeout, guarded([&] {
    progressDue_ = true;
    showProgressWhenDueAndFree();
  }));
  QTimer refreshTimer;
  QObject::connect(&refreshTimer, &QTimer::timeout, guarded([&] {
    if (progress.isVisible()) progress.refresh();
  }));
  showTimer.start(kShowProgressAfterMs);
  refreshTimer.start(kRefreshMs);
  loop.exec();
  worker.join();
}

bool QtShellWindows::confirmCreateFolder(const std::string& folder) {
  return onGuiThread([&] {
    FixedMessageBox box(QMessageBox::Question, QStringLiteral("폴더 만들기"),
                        QStringLiteral("'%1' 폴더가 없습니다.\n폴더를 만드시겠습니까?").arg(fromUtf8(folder)),
                        questionParent());
    QPushButton* yes = box.addButton(QStringLiteral("예(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("아니요(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    ask(box);
    return box.clickedButton() == yes;
  });
}

devcollect::shell::ItemAnswer QtShellWindows::itemFailed(const devcollect::shell::ItemError& error) {
  using devcollect::shell::Decision;
  using devcollect::shell::ItemAnswer;
  return onGuiThread([&]() -> ItemAnswer {
    FixedMessageBox box(QMessageBox::Warning, kCopyErrorCaption,
                        QStringLiteral("%1\n\n위치: %2\n원인: %3")
                            .arg(fromUtf8(devcollect::shell::describeStep(error.step)), fromUtf8(error.path),
                                 fromUtf8(devcollect::shell::describeCause(error))),
                        questionParent());
    QPushButton* retry = box.addButton(QStringLiteral("다시 시도(&R)"), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(QStringLiteral("건너뛰기(&S)"), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    box.setDefaultButton(retry);
    box.setEscapeButton(cancel);
    box.setCheckBox(new QCheckBox(QStringLiteral("이후 항목에도 같은 선택 적용(&A)"), &box));
    ask(box);
    Decision decision = Decision::Cancel;
    if (box.clickedButton() == retry) decision = Decision::TryAgain;
    if (box.clickedButton() == skip) decision = Decision::Skip;
    return {decision, decision != Decision::TryAgain && box.checkBox()->isChecked()};
  });
}

void QtShellWindows::showError(const std::string& message) {
  onGuiThread([&] {
    FixedMessageBox box(QMessageBox::Critical, kCopyErrorCaption, fromUtf8(message), questionParent());
    box.setDefaultButton(box.addButton(QStringLiteral("확인"), QMessageBox::AcceptRole));
    ask(box);
    return 0;
  });
}
