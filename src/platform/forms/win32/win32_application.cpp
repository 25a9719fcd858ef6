// The application object on Win32: the title from the program file's name,
// MAINICON, the application's own window, the show request of the start-up,
// the message loop and the error box.

#include <windows.h>

#include <climits>
#include <vector>

#include "forms/application.h"
#include "forms/win32/win32_dialogs.h"
#include "forms/win32/win32_native.h"
#include "text/ansi_text.h"

TApplication* Application = nullptr;

namespace devcollect::forms::win32 {

namespace {

constexpr wchar_t kApplicationClass[] = L"TApplication";

HWND theApplicationWindow = nullptr;

std::wstring convert(UINT from, std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  const int size = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(from, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(from, 0, bytes.data(), size, wide.data(), units);
  return wide;
}

// The title by the framework's rule: the file name without its folder, cut
// before its first full stop, every letter after the first in lower case.
std::string titleFromProgramFile() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::wstring name(path.begin(), path.end());
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  if (name.size() > 1) CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
  return utf8FromWide(name);
}

LRESULT applicationMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND mainForm = mainFormWindow();
  switch (message) {
    case WM_CLOSE:
      // The taskbar entry's Close closes the main form, which ends the program.
      if (mainForm != nullptr) PostMessageW(mainForm, WM_CLOSE, 0, 0);
      return 0;
    case WM_SIZE:
      // Restored from the taskbar after a minimised start: the main form shows.
      if (wParam == SIZE_RESTORED && mainForm != nullptr && !IsWindowVisible(mainForm)) {
        ShowWindow(mainForm, SW_SHOW);
      }
      break;
    case WM_ACTIVATE:
      // The taskbar entry stands for the main form: activating it, activates that.
      if (LOWORD(wParam) != WA_INACTIVE && mainForm != nullptr && IsWindowVisible(mainForm) &&
          IsWindowEnabled(mainForm)) {
        SetActiveWindow(mainForm);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK applicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return guarded(0, [&] { return applicationMessage(window, message, wParam, lParam); });
}

HWND createApplicationWindow(const std::string& title) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = applicationWindowProc;
  windowClass.hInstance = moduleInstance();
  windowClass.hIcon = LoadIconW(moduleInstance(), L"MAINICON");
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kApplicationClass;
  RegisterClassExW(&windowClass);
  // No room on the screen: it only carries the title and the icon.
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
  return CreateWindowExW(0, kApplicationClass, wideFromUtf8(title).c_str(),
                         WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0, nullptr,
                         nullptr, moduleInstance(), nullptr);
}

// The show request that came with the start of the program.
int startupShowRequest() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
}

}  // namespace

std::wstring wideFromUtf8(std::string_view utf8) { return convert(CP_UTF8, utf8); }

std::string utf8FromWide(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX) return {};
  const int units = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

std::wstring wideFromAnsi(std::string_view cp949) { return wideFromUtf8(text::cp949ToUtf8Lossy(cp949)); }

std::string ansiFromWide(std::wstring_view wide) { return text::utf8ToCp949(utf8FromWide(wide)); }

void reportError(std::exception_ptr error) noexcept {
  if (Application != nullptr) {
    Application->HandleException(error);
  } else {
    showErrorBox(errorBoxText(error));
  }
}

HINSTANCE moduleInstance() { return GetModuleHandleW(nullptr); }

HWND applicationWindow() { return theApplicationWindow; }

HWND mainFormWindow() {
  if (Application == nullptr || Application->MainForm() == nullptr) return nullptr;
  return Application->MainForm()->Handle();
}

}  // namespace devcollect::forms::win32

namespace win32 = devcollect::forms::win32;

struct TApplication::Native {
  HWND window = nullptr;
};

TApplication::TApplication(int& argc, char** argv) : native_(std::make_unique<Native>()) {
  (void)argc;
  (void)argv;
  title_ = win32::titleFromProgramFile();
  native_->window = win32::createApplicationWindow(title_);
  win32::theApplicationWindow = native_->window;
  Application = this;
}

TApplication::~TApplication() {
  destroyForms();
  if (native_->window != nullptr) DestroyWindow(native_->window);
  win32::theApplicationWindow = nullptr;
  if (Application == this) Application = nullptr;
}

int TApplication::Run() {
  TForm* mainForm = mainFormToRun();
  if (mainForm == nullptr) return 1;
  const int request = win32::startupShowRequest();
  if (request == SW_SHOWMINNOACTIVE) {
    // Started minimised: the application's window stands minimised on the
    // taskbar; the main form shows once it is restored.
    ShowWindow(native_->window, SW_SHOWMINNOACTIVE);
  } else {
    ShowWindow(native_->window, SW_SHOWNOACTIVATE);
    ShowWindow(mainForm->Handle(), request == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(mainForm->Handle());
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
  try {
    win32::showErrorBox(errorBoxText(error));
  } catch (...) {
    // No memory for the text: the box still shows, with what needs none.
    MessageBoxW(nullptr, L"Unknown error.", nullptr, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  }
}
