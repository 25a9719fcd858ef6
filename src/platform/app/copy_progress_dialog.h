#pragma once
// The progress window of a copy: what is being copied, how much of the total
// is done, the time left, and Cancel.

#include <QDialog>
#include <QElapsedTimer>

#include "shell/shell_windows.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CopyProgressDialog : public QDialog {
  Q_OBJECT
 public:
  CopyProgressDialog(devcollect::shell::RunningOperation& operation, QWidget* owner);

  // Reads the operation's counters and shows them.
  void refresh();

  // "약 3분" and the like, for the time left; empty while it cannot be told.
  [[nodiscard]] static QString timeLeft(std::uint64_t bytesDone, std::uint64_t bytesTotal, qint64 elapsedMs);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void cancel();

  devcollect::shell::RunningOperation& operation_;
  QElapsedTimer clock_;
  QLabel* current_;
  QLabel* counts_;
  QLabel* remaining_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  bool cancelling_ = false;
};
