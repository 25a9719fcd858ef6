/*
 * Shows a running copy and passes the user's wish to stop on to it. refresh() is called from
 * outside at intervals; it takes a snapshot of the operation's atomic counters and derives the
 * texts and the bar from it. Cancel, Escape and closing the window all end in cancel(), which only
 * asks the operation to stop; the window stays until its creator destroys it. The operation is
 * held by reference and must outlive the window.
 */
#include "app/copy_progress_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString megabytes(std::uint64_t bytes) {
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

}  // namespace

CopyProgressDialog::CopyProgressDialog(devcollect::shell::RunningOperation& operation, QWidget* owner)
    : QDialog(owner),
      operation_(operation),
      current_(new QLabel(this)),
      counts_(new QLabel(this)),
      remaining_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("취소"), this)) {
  setWindowTitle(QStringLiteral("복사하는 중..."));
  setWindowModality(Qt::ApplicationModal);
  setMinimumWidth(420);
  // File names are shown here, and one that looks like HTML must appear literally.
  current_->setTextFormat(Qt::PlainText);
  current_->setMinimumWidth(400);
  // The bar counts in thousandths of the byte total, which keeps large byte counts out of its int
  // range.
  bar_->setRange(0, 1000);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(current_);
  layout->addWidget(bar_);
  layout->addWidget(counts_);
  layout->addWidget(remaining_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &CopyProgressDialog::cancel);
  // Started before refresh(), which already reads the elapsed time.
  clock_.start();
  refresh();
}

QString CopyProgressDialog::timeLeft(std::uint64_t bytesDone, std::uint64_t bytesTotal, qint64 elapsedMs) {
  // Assumes the average speed so far goes on: 25 of 100 bytes in 10000 ms leaves 75 * 10000 / 25 /
  // 1000 = 30 seconds. Without a byte done there is no speed to divide by, and under one second it
  // is too rough to show.
  if (bytesDone == 0 || elapsedMs < 1000 || bytesTotal <= bytesDone) return {};
  const double seconds = static_cast<double>(bytesTotal - bytesDone) * static_cast<double>(elapsedMs) /
                         static_cast<double>(bytesDone) / 1000.0;
  // Cutting to int and adding 1 keeps the text from saying 0: 30 seconds reads as 31, and exactly
  // 60 falls to the next line and reads as 2 minutes.
  if (seconds < 60) return QStringLiteral("남은 시간: 약 %1초").arg(static_cast<int>(seconds) + 1);
  if (seconds < 3600) return QStringLiteral("남은 시간: 약 %1분").arg(static_cast<int>(seconds / 60) + 1);
  return QStringLiteral("남은 시간: 약 %1시간").arg(static_cast<int>(seconds / 3600) + 1);
}

void CopyProgressDialog::refresh() {
  const auto& progress = operation_.progress();
  const std::uint64_t bytesDone = progress.bytesDone.load();
  // The counters move while they are read one by one, so the total may lag behind the part done.
  // With 300 done and a total of 250, 300 is used for both and the bar stays within its range.
  const std::uint64_t bytesTotal = std::max(progress.bytesTotal.load(), bytesDone);
  const std::uint64_t itemsDone = progress.itemsDone.load();
  const std::uint64_t itemsTotal = std::max(progress.itemsTotal.load(), itemsDone);
  const bool final = progress.totalsFinal.load();
  // Once cancelled, the label keeps its cancelling text; the counts below go on changing.
  if (!cancelling_) {
    const QString name = QString::fromStdString(progress.current());
    current_->setText(name.isEmpty() ? QStringLiteral("복사할 항목을 찾는 중...")
                                     : QStringLiteral("복사하는 중: ") + name);
  }
  const QString more = final ? QString() : QStringLiteral(" 이상");
  // The Korean wording puts totals first: %1 and %3 are totals, %2 and %5 the parts done, and %4
  // says "or more" while the total is still growing.
  counts_->setText(QStringLiteral("항목 %1개 중 %2개, %3%4 중 %5")
                       .arg(itemsTotal)
                       .arg(itemsDone)
                       .arg(megabytes(bytesTotal), more, megabytes(bytesDone)));
  remaining_->setText(final ? timeLeft(bytesDone, bytesTotal, clock_.elapsed()) : QString());
  bar_->setValue(bytesTotal == 0
                     ? 0
                     : static_cast<int>(1000.0 * static_cast<double>(bytesDone) / static_cast<double>(bytesTotal)));
}

void CopyProgressDialog::cancel() {
  cancelling_ = true;
  cancel_->setEnabled(false);
  current_->setText(QStringLiteral("취소하는 중..."));
  operation_.cancel();
}

// QDialog calls this for Escape. The base version is left out because it would hide the window
// while the copy still runs.
void CopyProgressDialog::reject() { cancel(); }

void CopyProgressDialog::closeEvent(QCloseEvent* event) {
  // The window stays until the copy has stopped; closing it asks for that.
  cancel();
  event->ignore();
}
