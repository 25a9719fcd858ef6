#pragma once
// The two controls of the main window: a push button and an append-only list
// of text lines, with the behaviour users of the Windows controls expect.

#include <QListWidget>
#include <QPushButton>
#include <climits>
#include <string>

// A push button that Enter presses while it has the keyboard focus, as Space
// does. It is never a default button.
class TButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TButton(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A list of text lines, one per row of 13 pixels, that only grows at its end.
// It never scrolls sideways: a line wider than the list is cut off.
class TListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TListBox(QWidget* parent = nullptr);

  // Adds `ansiLine` (CP949) as the new last row, leaving the scroll position
  // and the selection as they are; returns the row's index. Throws
  // LineInsertError when the list refuses the line: when it can hold no
  // more rows or gets no memory for it.
  int appendLine(const std::string& ansiLine);

  // The CP949 bytes of every row, as appended.
  [[nodiscard]] std::vector<std::string> lines() const;

  // The most rows the list takes (a seam for tests; the default is the
  // most a list can hold).
  void setRowLimit(int limit) { rowLimit_ = limit; }

 private:
  int rowLimit_ = INT_MAX;
};
