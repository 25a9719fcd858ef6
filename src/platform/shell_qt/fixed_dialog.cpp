#include "shell_qt/fixed_dialog.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSpacerItem>

namespace {

// The icon and the minimise, maximise and close buttons that may share a
// title bar with the caption, and the margins at both ends: each about a
// line of the title's font high, and square.
constexpr int kTitleBarSquares = 6;
constexpr int kSquarePadding = 6;

}  // namespace

void useFixedDialogFrame(QWidget& window) {
  window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::MSWindowsFixedSizeDialogHint);
}

int captionWidth(const QWidget& window) {
  QFont title = window.font();
  title.setBold(true);  // as title bars mostly draw it
  const QFontMetrics metrics(title);
  return metrics.horizontalAdvance(window.windowTitle()) + kTitleBarSquares * (metrics.height() + kSquarePadding);
}

namespace {

// How wide a run of text without a blank may be in a box: about 3/5 of the
// screen, so that the box stays well inside it.
int widestRun(const QWidget* parent) {
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry().width() * 3 / 5 : 480;
}

// `text` with every run without a blank that is wider than `width` shortened
// in its middle. A path has no blank where the line could break: the box
// would grow past the screen and cut it at the end, where its file's name
// stands; shortened in the middle, as the progress window shortens its
// lines, the name stays in view.
QString withLongRunsShortened(const QString& text, const QFontMetrics& metrics, int width) {
  QString shown;
  for (qsizetype at = 0; at < text.size();) {
    qsizetype end = at;
    const bool blank = text[at].isSpace();
    while (end < text.size() && text[end].isSpace() == blank) ++end;
    const QString run = text.mid(at, end - at);
    shown += !blank && metrics.horizontalAdvance(run) > width ? metrics.elidedText(run, Qt::ElideMiddle, width) : run;
    at = end;
  }
  return shown;
}

}  // namespace

FixedMessageBox::FixedMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QWidget* parent)
    : QMessageBox(icon, caption, text, QMessageBox::NoButton, parent) {
  setTextFormat(Qt::PlainText);
  const QString shown = withLongRunsShortened(text, fontMetrics(), widestRun(parent));
  if (shown != text) {
    setText(shown);
    // The whole text, for the pointer and for screen readers.
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      label->setToolTip(text);
      label->setAccessibleDescription(text);
    }
  }
  // QMessageBox resets the frame hints when its modality is set: first this.
  setWindowModality(Qt::ApplicationModal);
  useFixedDialogFrame(*this);
}

namespace {

// What a screen reader says for the box's icon.
QString iconName(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Information:
      return QStringLiteral("정보");
    case QMessageBox::Warning:
      return QStringLiteral("경고");
    case QMessageBox::Critical:
      return QStringLiteral("오류");
    case QMessageBox::Question:
      return QStringLiteral("질문");
    case QMessageBox::NoIcon:
      break;
  }
  return {};
}

}  // namespace

void FixedMessageBox::showEvent(QShowEvent* event) {
  // QMessageBox fixes its size to what its layout needs, whenever the layout
  // changes; a row as wide as the caption makes the layout need that much.
  // The box builds a new layout when given a check box or the like.
  if (layout() != widened_) {
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      grid->addItem(new QSpacerItem(captionWidth(*this), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                    0, 1, grid->columnCount());
      widened_ = grid;
    }
  }
  QMessageBox::showEvent(event);
  if (auto* shownIcon = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
    shownIcon->setAccessibleName(iconName(icon()));
  }
}
