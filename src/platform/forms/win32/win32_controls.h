#pragma once
// The Win32 state of the controls, shared by the control and form files.

#include <windows.h>

#include <string>

#include "forms/controls.h"

struct TButton::Native {
  HWND window = nullptr;
};

struct TListBox::Native {
  HWND window = nullptr;
  std::wstring imeName;  // the input method to switch on while the list has the focus
};

namespace devcollect::forms::win32 {

// As a list named `imeName` gets (`focused`) or loses the keyboard focus:
// switches the named input method on, or the default keyboard layout when it
// is not installed, and the default layout back on at the loss. Only where the
// system has East Asian support and input methods, and only when the named
// one is not the default; an empty name does nothing.
void switchInputMethod(const std::wstring& imeName, bool focused);

}  // namespace devcollect::forms::win32
