#pragma once
// The progress window of a copy: what is copied where, the entry being
// copied, how much of the total is done, the time left and the speed, and
// Cancel. QtShellWindows makes it when the copy starts and decides when it
// is shown (see shell_windows_qt.h).

#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>

#include "shell/shell_windows.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CopyProgressDialog : public QDialog {
  Q_OBJECT
 public:
  // A hidden window for `operation`, placed in the middle of `owner` (of the
  // screen when `owner` is null or hidden), so that the questions it parents
  // stand there too. Its clock starts now: make it when the copy starts.
  CopyProgressDialog(devcollect::shell::RunningOperation& operation, QWidget* owner);

  // Reads the operation's counters and shows them.
  void refresh();

  // "항목 200,201개 중 130,885개, 6,144.0 MB 중 1,234.5 MB"; while the totals
  // still grow ("이상": at least) they read "6,144.0 MB 이상".
  [[nodiscard]] static QString counts(std::uint64_t itemsDone, std::uint64_t itemsTotal, std::uint64_t bytesDone,
                                      std::uint64_t bytesTotal, bool totalsFinal);

  // "남은 시간: 약 12초 (초당 310 MB)" for `bytesDone` of `bytesTotal` after
  // `elapsedMs`; empty while it cannot be told: before the first second,
  // before the first byte, and once every byte is done.
  [[nodiscard]] static QString timeLeft(std::uint64_t bytesDone, std::uint64_t bytesTotal, qint64 elapsedMs);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void cancel();

  devcollect::shell::RunningOperation& operation_;
  QElapsedTimer clock_;
  QLabel* route_;
  QLabel* current_;
  QLabel* counts_;
  QLabel* remaining_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  bool cancelling_ = false;
};
