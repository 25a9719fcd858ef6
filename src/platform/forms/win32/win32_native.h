#pragma once
// What the Win32 side's files share: text conversions for the wide
// functions, the guard that every window procedure and hook runs its work in,
// and the windows that the side keeps.

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

namespace devcollect::forms::win32 {

// CP949 text as UTF-16. The program's texts are code page 949 whatever the
// machine's ANSI code page, so they read correctly on any Windows.
[[nodiscard]] std::wstring wideFromAnsi(std::string_view cp949);
// UTF-16 as CP949; '?' for what code page 949 lacks.
[[nodiscard]] std::string ansiFromWide(std::wstring_view wide);
[[nodiscard]] std::wstring wideFromUtf8(std::string_view utf8);
[[nodiscard]] std::string utf8FromWide(std::wstring_view wide);

// Hands `error` to Application->HandleException (see the error policy in
// forms/application.h). Never throws.
void reportError(std::exception_ptr error) noexcept;

// Runs `body` for a window procedure or hook and gives its result; an error
// it raises goes to the error box and `fallback` is given instead. Debian's
// mingw unwinds with DWARF tables, which cannot pass through user32's frames,
// so nothing may leave a window procedure by an exception.
template <typename Body>
LRESULT guarded(LRESULT fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    reportError(std::current_exception());
    return fallback;
  }
}

// The program's module, for window classes and resources.
[[nodiscard]] HINSTANCE moduleInstance();

// The application object's own window (title, icon, taskbar entry), which
// owns the forms; null before the application object exists.
[[nodiscard]] HWND applicationWindow();

// The window of the main form, or null.
[[nodiscard]] HWND mainFormWindow();

}  // namespace devcollect::forms::win32
