/*
 * Turns a test's wish for input into an xdotool command line, runs it through a Unix shell under
 * Wine, and waits for the exit status in a marker file. The pointer and key functions all end in
 * xdotool() and throw when its status is not 0. Program owns the started process and finds its
 * windows by process id and class; the free functions at the end read windows through ordinary
 * Win32 calls. waitFor is the common polling loop, behind both the marker file and the search for
 * a window.
 */
#include "win32/screen_driver.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "text/ansi_text.h"

namespace devcollect::testing {
namespace {

std::wstring wide(const std::string& utf8) {
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), units);
  return out;
}

std::string utf8(const std::wstring& text) {
  // Measures first, then converts into a string of that size. The last two arguments must be null
  // for UTF-8, or the call fails.
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// The Unix name of a Windows path, through Wine's own export.
std::string unixNameOf(const std::wstring& path) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  const auto convert = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  // The export exists in Wine alone, so on Windows itself the lookup gives null and the run stops
  // here with a clear reason.
  if (convert == nullptr) throw std::runtime_error("not running under Wine: no wine_get_unix_file_name");
  char* name = convert(path.c_str());
  if (name == nullptr) throw std::runtime_error("no Unix name for " + utf8(path));
  std::string out(name);
  // Wine allocates the name on the process heap and leaves it to the caller, so it is freed there
  // once copied.
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

struct WindowSearch {
  DWORD processId;
  std::wstring className;
  // True accepts visible windows alone; false accepts hidden and visible ones alike.
  bool visible;
  HWND found = nullptr;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == search->processId && classOf(window) == search->className &&
      (!search->visible || IsWindowVisible(window))) {
    search->found = window;
    // FALSE ends the enumeration, so the first match in the top-to-bottom window order is the one
    // kept.
    return FALSE;
  }
  return TRUE;
}

// The X window that Wine made for the top-level `window`, as xdotool names
// it. Wine names it in this property: no search of the X tree, whose windows
// come and go meanwhile.
std::string xWindowOf(HWND window) {
  // The property's value is the X window's number itself, not a pointer to follow; xdotool takes
  // it in decimal.
  const auto xWindow = reinterpret_cast<std::uintptr_t>(GetPropW(window, L"__wine_x11_whole_window"));
  if (xWindow == 0) throw std::runtime_error("the window has no X window");
  return std::to_string(xWindow);
}

// xdotool's arguments that move the pointer to `point`. No --sync: xdotool
// then waits 15 s when the pointer is there already.
std::string pointerTo(POINT point) { return "mousemove " + std::to_string(point.x) + " " + std::to_string(point.y); }

void pointerActs(const std::string& args, const char* what) {
  if (xdotool(args) != 0) throw std::runtime_error(std::string("xdotool could not ") + what);
}

}  // namespace

int xdotool(const std::string& args) {
  // Wine starts a Unix program but cannot wait for it: the shell leaves its
  // status in a file, which this waits for.
  static int serial = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id and the counter give every call its own marker, so an earlier call's status, or
  // another test program's, is not taken for this one's.
  const std::wstring marker =
      std::wstring(temp) + L"xdotool-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
  const std::string markerUnix = unixNameOf(marker);
  // The status goes to a .tmp file, which mv then renames. The marker thus appears complete, and
  // the loop below cannot read it between its creation and the writing of the number.
  std::wstring command = wide("/bin/sh -c \"xdotool " + args + "; echo $? > '" + markerUnix + ".tmp'; mv '" +
                              markerUnix + ".tmp' '" + markerUnix + "'\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start xdotool");
  }
  // Both handles can go at once, since the end is learned from the marker and not from the
  // process.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  int status = -1;
  const bool ended = waitFor([&] {
    std::ifstream file{std::filesystem::path(marker)};
    // False while the file does not exist yet or holds no number, so waitFor asks again.
    return static_cast<bool>(file >> status);
  });
  // Comes before the throw, so a marker that is present is removed even when the wait has failed.
  DeleteFileW(marker.c_str());
  if (!ended) throw std::runtime_error("xdotool " + args + " did not end");
  return status;
}

void pressKeys(HWND window, const std::string& keys) {
  const int status = xdotool("windowactivate --sync " + xWindowOf(window) + " key --delay 120 " + keys);
  if (status != 0) throw std::runtime_error("xdotool could not press " + keys);
}

void clickOn(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  // The midpoint in screen coordinates: edges at 100 and 200 give 150.
  clickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

void clickAt(POINT point) { pointerActs(pointerTo(point) + " click 1", "click"); }

void drag(POINT from, POINT to) {
  // Paced as a hand moves, so that the window sees the press, the way and the
  // release apart.
  pointerActs(pointerTo(from) + " sleep 0.2 mousedown 1 sleep 0.2 " + pointerTo(to) + " sleep 0.2 mouseup 1", "drag");
}

void turnWheel(POINT point, int notches) {
  // X reports the wheel as buttons: 4 away from the person, 5 towards.
  const int button = notches > 0 ? 4 : 5;
  // The sign chooses the button and the size the repeats: -3 becomes three clicks of button 5.
  pointerActs(pointerTo(point) + " click --repeat " + std::to_string(notches > 0 ? notches : -notches) + " " +
                  std::to_string(button),
              "turn the wheel");
}

void resizeInside(HWND window, int width, int height) {
  // Wine's X window of a framed window holds the client area and the bars;
  // the window manager draws the frame around it.
  pointerActs("windowsize " + xWindowOf(window) + " " + std::to_string(width) + " " + std::to_string(height),
              "resize the window");
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  // A steady clock, so that a change of the system time neither shortens nor stretches the wait.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look after the deadline catches a condition that came true during the final sleep,
  // and tests it once even with a timeout of zero.
  return condition();
}

Program::Program(const std::wstring& exe, const std::wstring& arguments, WORD showRequest) {
  // The quotes keep a path with blanks together as the program's first argument.
  std::wstring command = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag Windows ignores wShowWindow, and the show request would not reach the
  // program.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = showRequest;
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_)) {
    throw std::runtime_error("cannot start " + utf8(exe));
  }
}

Program::~Program() {
  // A wait of zero only asks whether the process still runs; one that has ended is left alone.
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    // TerminateProcess returns before the process is gone, so up to 5 seconds are given for it to
    // end before the handles close.
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

HWND Program::findWindow(const std::wstring& className, bool visible) const {
  WindowSearch search{process_.dwProcessId, className, visible};
  EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND Program::waitForWindow(const std::wstring& className, bool visible) const {
  HWND found = nullptr;
  waitFor([&] { return (found = findWindow(className, visible)) != nullptr; });
  return found;
}

HWND Program::focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // Asks about the thread the process started with, so a focus held by a window of another thread
  // is not seen.
  if (!GetGUIThreadInfo(process_.dwThreadId, &info)) return nullptr;
  return info.hwndFocus;
}

int Program::waitForExit() {
  if (WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0) return -1;
  DWORD status = 0;
  GetExitCodeProcess(process_.hProcess, &status);
  return static_cast<int>(status);
}

std::wstring programFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring classOf(HWND window) {
  wchar_t name[64] = {};
  const int length = GetClassNameW(window, name, 64);
  return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::wstring textOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  // The buffer has room for the terminator; the string is then cut to the characters really
  // copied, which can be fewer than the length announced.
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::vector<std::string> listRows(HWND list) {
  std::vector<std::string> rows;
  // On an error the count is -1, so the loop does not run and the result is empty.
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT row = 0; row < count; ++row) {
    // The wide form: Wine's cross-process LB_GETTEXT in its A form overflows.
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    rows.push_back(text::utf8ToCp949(utf8(text)));
  }
  return rows;
}

std::vector<HWND> childrenOf(HWND parent, const std::wstring& className) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    // GW_CHILD and GW_HWNDNEXT walk the direct children from the top of the window order down;
    // children of children are not visited.
    if (IsWindowVisible(child) && classOf(child) == className) found.push_back(child);
  }
  return found;
}

RECT rectInParent(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  // A RECT is laid out as two points, so both corners are converted in one call; null as the
  // source means screen coordinates.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace devcollect::testing
