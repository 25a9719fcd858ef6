#include "shell_qt/copy_progress_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "shell_qt/fixed_dialog.h"

namespace {

// The window's inner width; the texts are shortened in their middle to fit.
constexpr int kWindowWidth = 420;
// The bar counts in tenths of a percent, so that it moves on a large copy.
constexpr int kBarSteps = 1000;
// Time left and speed need a second of copying to mean anything.
constexpr qint64 kFirstEstimateMs = 1000;
constexpr double kMsPerSecond = 1000.0;
constexpr double kMegabyte = 1024.0 * 1024.0;

// Counts and sizes as Korean readers write them: 200,201.
const QLocale& korean() {
  static const QLocale locale(QLocale::Korean, QLocale::SouthKorea);
  return locale;
}

QString count(std::uint64_t n) { return korean().toString(static_cast<qulonglong>(n)); }

QString megabytes(std::uint64_t bytes) {
  return korean().toString(static_cast<double>(bytes) / kMegabyte, 'f', 1) + QStringLiteral(" MB");
}

QString speed(double bytesPerSecond) {
  const double mb = bytesPerSecond / kMegabyte;
  return korean().toString(mb, 'f', mb < 10 ? 1 : 0) + QStringLiteral(" MB");
}

QLabel* textLine(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setMinimumHeight(label->fontMetrics().lineSpacing());
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  return label;
}

// Sets `text` on `label`, shortened in the middle when the line is too short.
void showLine(QLabel* label, const QString& text) {
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->contentsRect().width()));
}

}  // namespace

CopyProgressDialog::CopyProgressDialog(devcollect::shell::RunningOperation& operation, QWidget* owner)
    : QDialog(owner),
      operation_(operation),
      route_(textLine(this)),
      current_(textLine(this)),
      counts_(textLine(this)),
      remaining_(textLine(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("취소"), this)) {
  clock_.start();
  useFixedDialogFrame(*this);
  setWindowTitle(QStringLiteral("복사하는 중..."));
  setWindowModality(Qt::ApplicationModal);
  bar_->setRange(0, kBarSteps);
  bar_->setAccessibleName(QStringLiteral("복사 진행률"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(route_);
  layout->addWidget(current_);
  layout->addWidget(bar_);
  layout->addWidget(counts_);
  layout->addWidget(remaining_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &CopyProgressDialog::cancel);
  setFixedSize(std::max(kWindowWidth, captionWidth(*this)), sizeHint().height());
  layout->activate();  // the lines get their width now, for shortening their texts

  // Placed now, not when first shown: the questions of the copy stand in the
  // middle of this window even while it is hidden.
  QRect area;
  if (owner != nullptr && owner->isVisible()) {
    area = owner->window()->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  move(area.center() - rect().center());
  refresh();
}

QString CopyProgressDialog::counts(std::uint64_t itemsDone, std::uint64_t itemsTotal, std::uint64_t bytesDone,
                                   std::uint64_t bytesTotal, bool totalsFinal) {
  const QString atLeast = totalsFinal ? QString() : QStringLiteral(" 이상");
  return QStringLiteral("항목 %1개%2 중 %3개, %4%2 중 %5")
      .arg(count(std::max(itemsTotal, itemsDone)), atLeast, count(itemsDone),
           megabytes(std::max(bytesTotal, bytesDone)), megabytes(bytesDone));
}

QString CopyProgressDialog::timeLeft(std::uint64_t bytesDone, std::uint64_t bytesTotal, qint64 elapsedMs) {
  if (bytesDone == 0 || elapsedMs < kFirstEstimateMs || bytesTotal <= bytesDone) return {};
  const double bytesPerSecond = static_cast<double>(bytesDone) * kMsPerSecond / static_cast<double>(elapsedMs);
  const double seconds = static_cast<double>(bytesTotal - bytesDone) / bytesPerSecond;
  QString left;
  if (seconds < 60) {
    left = QStringLiteral("약 %1초").arg(static_cast<int>(seconds) + 1);
  } else if (seconds < 3600) {
    left = QStringLiteral("약 %1분").arg(static_cast<int>(seconds / 60) + 1);
  } else {
    left = QStringLiteral("약 %1시간").arg(count(static_cast<std::uint64_t>(seconds / 3600) + 1));
  }
  return QStringLiteral("남은 시간: %1 (초당 %2)").arg(left, speed(bytesPerSecond));
}

void CopyProgressDialog::refresh() {
  const auto& progress = operation_.progress();
  const std::uint64_t bytesDone = progress.bytesDone.load();
  const std::uint64_t bytesTotal = std::max(progress.bytesTotal.load(), bytesDone);
  const bool final = progress.totalsFinal.load();
  showLine(route_, QString::fromStdString(operation_.sourceName()) + QStringLiteral(" → ") +
                       QString::fromStdString(operation_.destinationName()));
  if (!cancelling_) {
    const QString name = QString::fromStdString(progress.current());
    showLine(current_,
             name.isEmpty() ? QStringLiteral("복사할 항목을 찾는 중...") : QStringLiteral("복사하는 중: ") + name);
  }
  counts_->setText(counts(progress.itemsDone.load(), progress.itemsTotal.load(), bytesDone, bytesTotal, final));
  remaining_->setText(final ? timeLeft(bytesDone, bytesTotal, clock_.elapsed()) : QString());
  bar_->setValue(bytesTotal == 0 ? 0
                                 : static_cast<int>(static_cast<double>(kBarSteps) * static_cast<double>(bytesDone) /
                                                    static_cast<double>(bytesTotal)));
}

void CopyProgressDialog::cancel() {
  cancelling_ = true;
  cancel_->setEnabled(false);
  current_->setText(QStringLiteral("취소하는 중..."));
  operation_.cancel();
}

void CopyProgressDialog::reject() { cancel(); }

void CopyProgressDialog::closeEvent(QCloseEvent* event) {
  // The window stays until the copy has stopped; closing it asks for that.
  cancel();
  event->ignore();
}
