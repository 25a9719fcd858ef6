/*
 * Gives the main window's button and list their fixed behaviour. appendLine() stores a line twice
 * in its item: as decoded text for painting, and as raw bytes under a private role. lines() reads
 * those bytes back, so a character lost in the lossy decoding is still returned as it came.
 */
#include "app/controls.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <new>

#include "app/app_errors.h"
#include "text/ansi_text.h"

namespace {

constexpr int kRowHeight = 13;
constexpr int kAnsiRole = Qt::UserRole + 1;

class FixedRowHeight : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
  }
};

}  // namespace

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  // Holding Enter down clicks once, because auto-repeated presses are handed on to the base class
  // instead.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() &&
      event->modifiers() == Qt::NoModifier) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new FixedRowHeight(this));
  // Holds because the delegate gives all rows the same height; the view may then reuse one item's
  // size.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextElideMode(Qt::ElideNone);
  setWordWrap(false);
  setSortingEnabled(false);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int TListBox::appendLine(const std::string& ansiLine) {
  // Checked before anything is allocated: with a limit of 2 the third call throws, and rows 0 and
  // 1 stay.
  if (count() >= rowLimit_) throw LineInsertError();
  try {
    auto* item = new QListWidgetItem(QString::fromStdString(devcollect::text::cp949ToUtf8Lossy(ansiLine)));
    item->setData(kAnsiRole, QByteArray(ansiLine.data(), static_cast<qsizetype>(ansiLine.size())));
    addItem(item);
  } catch (const std::bad_alloc&) {
    throw LineInsertError();
  }
  return count() - 1;
}

std::vector<std::string> TListBox::lines() const {
  std::vector<std::string> out;
  for (int row = 0; row < count(); ++row) out.push_back(item(row)->data(kAnsiRole).toByteArray().toStdString());
  return out;
}
