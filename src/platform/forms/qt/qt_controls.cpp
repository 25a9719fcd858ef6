// The controls on Qt: a QPushButton and a QListWidget with the behaviour
// users of the Windows controls expect, created by their form (qt_form.cpp).

#include "forms/qt/qt_controls.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <new>

#include "forms/form_errors.h"
#include "text/ansi_text.h"

namespace {

// Item data slot for a row's original CP949 bytes. The displayed text comes from a lossy
// conversion and can't be turned back into them, so lines() reads this slot instead.
constexpr int kAnsiRole = Qt::UserRole + 1;

// Keeps the width Qt measures but replaces the height, so font and style don't change the row
// pitch.
class FixedRowHeight : public QStyledItemDelegate {
 public:
  FixedRowHeight(int rowHeight, QObject* parent) : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight_};
  }

 private:
  int rowHeight_;
};

}  // namespace

ButtonWidget::ButtonWidget(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
}

void ButtonWidget::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() &&
      event->modifiers() == Qt::NoModifier) {
    // Goes through the clicked signal, so Enter reaches the form's handler by the same path as the
    // mouse. A held key's repeats don't get here.
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

ListBoxWidget::ListBoxWidget(int rowHeight, QWidget* parent) : QListWidget(parent) {
  // The view doesn't take ownership of a delegate; the parent passed here deletes it with the
  // list.
  setItemDelegate(new FixedRowHeight(rowHeight, this));
  // Lets the view measure one row and reuse its size; this relies on the delegate giving every row
  // the same height.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextElideMode(Qt::ElideNone);
  setWordWrap(false);
  // Sorting would move an added row, and appendLine returns the last index as the new row's.
  setSortingEnabled(false);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int ListBoxWidget::appendLine(const std::string& ansiLine, int rowLimit) {
  // Checked before anything is allocated: with a limit of 3, rows 0 to 2 are accepted and the next
  // call throws.
  if (count() >= rowLimit) throw LineInsertError();
  try {
    auto* item = new QListWidgetItem(QString::fromStdString(devcollect::text::cp949ToUtf8Lossy(ansiLine)));
    // The explicit length keeps zero bytes inside the line.
    item->setData(kAnsiRole, QByteArray(ansiLine.data(), static_cast<qsizetype>(ansiLine.size())));
    addItem(item);
  } catch (const std::bad_alloc&) {
    throw LineInsertError();
  }
  return count() - 1;
}

std::vector<std::string> ListBoxWidget::lines() const {
  std::vector<std::string> out;
  for (int row = 0; row < count(); ++row) out.push_back(item(row)->data(kAnsiRole).toByteArray().toStdString());
  return out;
}

QString ListBoxWidget::cutLineAt(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  if (!index.isValid()) return {};
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect row = visualRect(index);
  // The viewport excludes the vertical scroll bar, so a line can become cut once that bar appears.
  const int shown = viewport()->width() - row.left();
  // With a margin of 2 and 200 pixels shown, a text 190 wide needs 194 and gives nothing; one 198
  // wide needs 202 and is returned.
  return fontMetrics().horizontalAdvance(text) + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) > shown
             ? text
             : QString();
}

bool ListBoxWidget::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QListWidget::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QString whole = cutLineAt(help->pos());
  // Also the case below the last row: a tip left from another row is taken down.
  if (whole.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    // The row's rectangle bounds the tip, which goes away when the pointer leaves that row.
    QToolTip::showText(help->globalPos(), whole, viewport(), visualRect(indexAt(help->pos())));
  }
  return true;
}

TControl::~TControl() = default;

TButton::TButton(std::string name) : TControl(std::move(name)), native_(std::make_unique<Native>()) {}

TButton::~TButton() = default;

void TButton::setEnabled(bool enabled) {
  // Qt moves a focus that the button had on to the next control, as the
  // window's activation would give it.
  if (native_->widget) native_->widget->setEnabled(enabled);
}

bool TButton::isEnabled() const { return native_->widget && native_->widget->isEnabled(); }

void TButton::click() {
  // What OnClick throws passes to the caller; the form's runClickHandler catches it.
  if (isEnabled() && OnClick) OnClick(this);
}

TListBox::TListBox(std::string name) : TControl(std::move(name)), native_(std::make_unique<Native>()) {}

TListBox::~TListBox() = default;

int TListBox::appendLine(const std::string& ansiLine) {
  // The pointer is null until the form creates its window, and again once that window is
  // destroyed.
  if (!native_->widget) throw LineInsertError();
  return native_->widget->appendLine(ansiLine, rowLimit_);
}

std::vector<std::string> TListBox::lines() const {
  if (!native_->widget) return {};
  return native_->widget->lines();
}

void TListBox::setAccessibleName(const std::string& utf8Name) {
  if (native_->widget) native_->widget->setAccessibleName(QString::fromStdString(utf8Name));
}

QPushButton* widgetOf(const TButton& button) { return button.native().widget; }

QListWidget* widgetOf(const TListBox& list) { return list.native().widget; }
