// The message box and the error box on Win32: system message boxes, modal to
// the whole program. The message box is moved to the centre of the screen as
// it is activated, by a CBT hook (MessageBox itself centres on its owner),
// and its button is captioned "OK" there (the system's own caption follows
// the system's language, "확인" on a Korean system). The error box is the
// system's own.

#include "forms/win32/win32_dialogs.h"

#include <windows.h>

#include <vector>

#include "forms/application.h"
#include "forms/dialogs.h"
#include "forms/win32/win32_native.h"

namespace devcollect::forms::win32 {
namespace {

// The program's other top-level windows are disabled while a box is up, so
// that the box is modal to the whole program and not to its owner alone;
// MessageBox disables and enables the owner itself.
class OtherWindowsDisabled {
 public:
  explicit OtherWindowsDisabled(HWND owner) : owner_(owner) {
    EnumThreadWindows(GetCurrentThreadId(), &OtherWindowsDisabled::disable, reinterpret_cast<LPARAM>(this));
  }
  ~OtherWindowsDisabled() {
    for (HWND window : disabled_) {
      if (IsWindow(window)) EnableWindow(window, TRUE);
    }
  }
  OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
  OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

 private:
  static BOOL CALLBACK disable(HWND window, LPARAM self) {
    auto* scope = reinterpret_cast<OtherWindowsDisabled*>(self);
    return static_cast<BOOL>(guarded(TRUE, [&]() -> LRESULT {
      if (window != scope->owner_ && IsWindowVisible(window) && IsWindowEnabled(window)) {
        scope->disabled_.push_back(window);
        EnableWindow(window, FALSE);
      }
      return TRUE;
    }));
  }

  HWND owner_;
  std::vector<HWND> disabled_;
};

// The owner of a box: the window that is active, else the main form.
HWND boxOwner() {
  if (HWND active = GetActiveWindow(); active != nullptr) return active;
  const HWND mainForm = mainFormWindow();
  return mainForm != nullptr && IsWindowVisible(mainForm) ? mainForm : nullptr;
}

// Centres the next dialog window that this thread activates on the screen
// and captions its OK button "OK".
class CentreOnActivation {
 public:
  CentreOnActivation() {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, &CentreOnActivation::hook, nullptr, GetCurrentThreadId());
  }
  ~CentreOnActivation() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  CentreOnActivation(const CentreOnActivation&) = delete;
  CentreOnActivation& operator=(const CentreOnActivation&) = delete;

 private:
  static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam) {
    CentreOnActivation* self = current_;
    guarded(0, [&]() -> LRESULT {
      if (code == HCBT_ACTIVATE && self != nullptr && !self->done_) {
        const auto window = reinterpret_cast<HWND>(wParam);
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (std::wstring_view(className) == L"#32770") {
          self->done_ = true;
          RECT box;
          GetWindowRect(window, &box);
          const int width = box.right - box.left;
          const int height = box.bottom - box.top;
          SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                       (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
          SetDlgItemTextW(window, IDOK, L"OK");
        }
      }
      return 0;
    });
    return CallNextHookEx(self != nullptr ? self->hook_ : nullptr, code, wParam, lParam);
  }

  static inline CentreOnActivation* current_ = nullptr;
  HHOOK hook_ = nullptr;
  bool done_ = false;
};

void showBox(const std::string& ansiText, UINT icon) {
  const std::wstring text = wideFromAnsi(ansiText);
  const std::wstring caption = wideFromUtf8(Application != nullptr ? Application->Title() : std::string());
  const HWND owner = boxOwner();
  OtherWindowsDisabled others(owner);
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | icon | (owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL));
}

}  // namespace

void showErrorBox(const std::string& ansiText) { showBox(ansiText, MB_ICONSTOP); }

}  // namespace devcollect::forms::win32

void showMessageBox(const std::string& ansiText) {
  devcollect::forms::win32::CentreOnActivation centre;
  devcollect::forms::win32::showBox(ansiText, 0);
}
