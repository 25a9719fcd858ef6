#pragma once
// test_form_app.exe as the window tests drive it: started with a handler,
// its main form and controls found, closed as a person closes it.

#include <windows.h>

#include <chrono>
#include <string>

#include "win32/screen_driver.h"

namespace devcollect::testing {

// The test program, started with `handler` (see test_form_app.cpp), its main
// form up.
class FormProgram {
 public:
  explicit FormProgram(const std::wstring& handler, WORD show = SW_SHOWNORMAL, const std::wstring& exe = {})
      : program_(exe.empty() ? programFolder() + L"test_form_app.exe" : exe, handler, show) {
    form_ = program_.waitForWindow(L"TForm1", show != SW_SHOWMINNOACTIVE);
  }

  [[nodiscard]] HWND form() const { return form_; }
  [[nodiscard]] HWND button() const { return control(L"Button"); }
  [[nodiscard]] HWND list() const { return control(L"ListBox"); }
  [[nodiscard]] Program& program() { return program_; }

  // The message box or error box, once it is up.
  [[nodiscard]] HWND waitForBox() const { return program_.waitForWindow(L"#32770"); }

  [[nodiscard]] bool focusIs(HWND control) const {
    return waitFor([&] { return program_.focus() == control; }, std::chrono::milliseconds(3000));
  }

  // Closes the main form with Alt+F4 as a person does; its exit status.
  [[nodiscard]] int closeByAltF4() {
    pressKeys(form_, "alt+F4");
    return program_.waitForExit();
  }

 private:
  [[nodiscard]] HWND control(const std::wstring& className) const {
    const auto found = childrenOf(form_, className);
    return found.size() == 1 ? found.front() : nullptr;
  }

  Program program_;
  HWND form_ = nullptr;
};

}  // namespace devcollect::testing
