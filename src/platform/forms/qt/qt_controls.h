#pragma once
// The controls on Qt: the widgets that stand for a TButton and a TListBox,
// the Qt state of both, and the seams that reach a form's or a control's
// widget (for the side's own files and for tests of the Qt side).

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <string>
#include <vector>

#include "forms/controls.h"

// A push button that Enter presses while it has the keyboard focus, as Space
// does. It is never a default button.
class ButtonWidget : public QPushButton {
  Q_OBJECT
 public:
  explicit ButtonWidget(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A list of text lines, one per row of `rowHeight` pixels, that only grows at
// its end. It never scrolls sideways: a line wider than the list is cut off.
class ListBoxWidget : public QListWidget {
  Q_OBJECT
 public:
  ListBoxWidget(int rowHeight, QWidget* parent);

  // Adds `ansiLine` (CP949) as the new last row, leaving the scroll position
  // and the selection as they are, and keeps its bytes; returns the row's
  // index. Throws LineInsertError, the list unchanged, when it holds
  // `rowLimit` rows already or gets no memory for the line.
  int appendLine(const std::string& ansiLine, int rowLimit);

  // The CP949 bytes of every row, as appended.
  [[nodiscard]] std::vector<std::string> lines() const;

  // The whole text of the row at `point` (in the viewport) when the list cuts
  // it off at its right edge, for its tooltip; else nothing. A cut line may
  // lose what tells a copy's success from its failure.
  [[nodiscard]] QString cutLineAt(const QPoint& point) const;

 protected:
  bool viewportEvent(QEvent* event) override;
};

struct TButton::Native {
  QPointer<ButtonWidget> widget;  // owned by the form's window
};

struct TListBox::Native {
  QPointer<ListBoxWidget> widget;  // owned by the form's window
};

// The widget of a form (its top-level window) or of a control; null before
// the form has been loaded and once its window is gone.
[[nodiscard]] QWidget* widgetOf(const TForm& form);
[[nodiscard]] QPushButton* widgetOf(const TButton& button);
[[nodiscard]] QListWidget* widgetOf(const TListBox& list);
