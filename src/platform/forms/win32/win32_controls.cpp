// The controls on Win32: a BUTTON and a LISTBOX window, created by their form
// (win32_form.cpp), which also handles their keys.

#include "forms/win32/win32_controls.h"

#include <windows.h>
// After windows.h, which it needs.
#include <imm.h>

#include <vector>

#include "forms/form_errors.h"
#include "forms/win32/win32_native.h"

namespace win32 = devcollect::forms::win32;

TControl::~TControl() = default;

TButton::TButton(std::string name) : TControl(std::move(name)), native_(std::make_unique<Native>()) {}

TButton::~TButton() = default;

void TButton::setEnabled(bool enabled) {
  // A disabled window loses the focus with it; nothing gives it back.
  if (native_->window != nullptr) EnableWindow(native_->window, enabled ? TRUE : FALSE);
}

bool TButton::isEnabled() const { return native_->window != nullptr && IsWindowEnabled(native_->window) != FALSE; }

void TButton::click() {
  if (isEnabled() && OnClick) OnClick(this);
}

TListBox::TListBox(std::string name) : TControl(std::move(name)), native_(std::make_unique<Native>()) {}

TListBox::~TListBox() = default;

int TListBox::appendLine(const std::string& ansiLine) {
  const HWND list = native_->window;
  if (list == nullptr) throw LineInsertError();
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  if (count == LB_ERR || count >= rowLimit_) throw LineInsertError();
  std::wstring line;
  try {
    line = win32::wideFromAnsi(ansiLine);
  } catch (const std::bad_alloc&) {
    throw LineInsertError();
  }
  // An unsorted list adds at its end and neither scrolls nor selects.
  const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  if (row == LB_ERR || row == LB_ERRSPACE) throw LineInsertError();
  return static_cast<int>(row);
}

std::vector<std::string> TListBox::lines() const {
  std::vector<std::string> rows;
  const HWND list = native_->window;
  if (list == nullptr) return rows;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT row = 0; row < count; ++row) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length == LB_ERR) break;
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
    rows.push_back(win32::ansiFromWide(text));
  }
  return rows;
}

void TListBox::setAccessibleName(const std::string& utf8Name) {
  // Assistive technologies name a list box by the static label before it;
  // the form has none (see forms/controls.h).
  (void)utf8Name;
}

namespace devcollect::forms::win32 {

namespace {

HKL defaultKeyboardLayout() {
  HKL layout = nullptr;
  if (!SystemParametersInfoW(SPI_GETDEFAULTINPUTLANG, 0, &layout, 0)) return nullptr;
  return layout;
}

// The installed input method whose description is `name`, or null.
HKL installedInputMethod(const std::wstring& name) {
  const int count = GetKeyboardLayoutList(0, nullptr);
  std::vector<HKL> layouts(static_cast<std::size_t>(count > 0 ? count : 0));
  if (count > 0) GetKeyboardLayoutList(count, layouts.data());
  for (HKL layout : layouts) {
    if (!ImmIsIME(layout)) continue;
    wchar_t description[256] = {};
    const UINT length = ImmGetDescriptionW(layout, description, 256);
    if (std::wstring_view(description, length) == name) return layout;
  }
  return nullptr;
}

}  // namespace

void switchInputMethod(const std::wstring& name, bool focused) {
  if (name.empty() || !GetSystemMetrics(SM_DBCSENABLED) || !GetSystemMetrics(SM_IMMENABLED)) return;
  const HKL standard = defaultKeyboardLayout();
  const HKL named = installedInputMethod(name);
  if (standard == nullptr || named == standard) return;
  ActivateKeyboardLayout(focused && named != nullptr ? named : standard, 0);
}

}  // namespace devcollect::forms::win32
