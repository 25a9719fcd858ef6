#pragma once
// The framework's controls: a push button and an append-only list of lines.
// Made by loading a form description, owned by their form.

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "forms/form.h"

// A control of a form.
class TControl : public TObject {
 public:
  ~TControl() override;
  // The control's name in the form description (Button1).
  [[nodiscard]] const std::string& Name() const { return name_; }

 protected:
  explicit TControl(std::string name) : name_(std::move(name)) {}

 private:
  std::string name_;
};

// A push button. A click is a mouse click on the enabled button, or Space or
// Enter while it has the keyboard focus; it is never a default button, so
// Enter presses it only while it has the focus, and Esc never does.
class TButton : public TControl {
 public:
  explicit TButton(std::string name);
  ~TButton() override;

  // On: usable. Off: drawn greyed, takes neither clicks nor the focus; a focus
  // it had is lost, and it does not come back when the button is on again.
  void setEnabled(bool enabled);
  [[nodiscard]] bool isEnabled() const;

  // Calls OnClick with this button as Sender, when the button is enabled and
  // OnClick is set; what OnClick throws goes to the caller.
  void click();

  // The click event; loading binds it to the description's OnClick handler.
  TNotifyEvent OnClick;

  // The side's state of the button; see TForm::native().
  struct Native;
  [[nodiscard]] Native& native() const { return *native_; }

 private:
  friend class TForm;
  std::unique_ptr<Native> native_;
};

// A list of lines that grows only at its end: no sorting, no sideways scroll,
// a vertical scroll bar while the rows are more than its height shows.
class TListBox : public TControl {
 public:
  explicit TListBox(std::string name);
  ~TListBox() override;

  // Adds `ansiLine` (CP949) as the new last row, leaving the scroll position
  // and the selection as they are; returns the row's index. Throws
  // LineInsertError when the list refuses the line (it holds as many rows as
  // it can, or gets no memory for it); the list is then unchanged.
  int appendLine(const std::string& ansiLine);

  // The rows as the list holds them, in CP949.
  [[nodiscard]] std::vector<std::string> lines() const;

  // Names the list for assistive technologies (`utf8Name`); a button is
  // named by its caption. On Qt the widget's accessible name; on Win32 the
  // system names a list by the label before it, and a form without labels
  // leaves it unnamed there, so the name is kept without effect.
  void setAccessibleName(const std::string& utf8Name);

  // The most rows the list takes; a seam for tests, by default the most the
  // control can hold.
  void setRowLimit(int limit) { rowLimit_ = limit; }

  // The side's state of the list; see TForm::native().
  struct Native;
  [[nodiscard]] Native& native() const { return *native_; }

 private:
  friend class TForm;
  std::unique_ptr<Native> native_;
  int rowLimit_ = INT_MAX;
};
