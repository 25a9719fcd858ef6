#pragma once
// Drives a program of the Windows build as a person does, from a test
// program in the same Wine session: starts it, finds its windows, gives it
// real input through the X server (xdotool, which Wine receives as the user's
// keys and clicks), and reads back what its windows show.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace devcollect::testing {

// How long a person looks at a window before answering it.
inline constexpr std::chrono::milliseconds kPersonsPause{1500};

// Runs `xdotool ARGS` on the session's screen and waits for it to end.
// Returns its exit status.
int xdotool(const std::string& args);

// Keys (xdotool's names, blank-separated) to the top-level `window`, which
// is activated first through the window manager.
void pressKeys(HWND window, const std::string& keys);

// A left click at the centre of `window`.
void clickOn(HWND window);

// A left click at `point` on the screen.
void clickAt(POINT point);

// The left button pressed at `from`, the pointer moved to `to` and the button
// released there, as a person drags.
void drag(POINT from, POINT to);

// The mouse wheel turned by `notches` with the pointer at `point`: positive
// away from the person, negative towards.
void turnWheel(POINT point, int notches);

// The top-level `window` resized through the window manager (as a person
// drags its frame), so that its inside, the client area with any scroll
// bars, is `width` by `height`.
void resizeInside(HWND window, int width, int height);

// Waits up to `timeout` for `condition`; true when it came.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));

// A program started with a show request and arguments, ended with the test.
class Program {
 public:
  Program(const std::wstring& exe, const std::wstring& arguments, WORD showRequest = SW_SHOWNORMAL);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The program's top-level window of `className`, visible unless `hidden`
  // may be; waits for it up to 20 s, null when none came.
  [[nodiscard]] HWND waitForWindow(const std::wstring& className, bool visible = true) const;
  // The same without waiting.
  [[nodiscard]] HWND findWindow(const std::wstring& className, bool visible = true) const;

  // The control that has the keyboard focus in the program, or null.
  [[nodiscard]] HWND focus() const;

  // Waits up to 20 s for the program to end; its exit status, or -1.
  [[nodiscard]] int waitForExit();

 private:
  PROCESS_INFORMATION process_{};
};

// The folder that holds the test programs.
[[nodiscard]] std::wstring programFolder();

[[nodiscard]] std::wstring classOf(HWND window);
[[nodiscard]] std::wstring textOf(HWND window);
// The rows of a list box of another program, as CP949 bytes.
[[nodiscard]] std::vector<std::string> listRows(HWND list);
// The visible child windows of `parent` of `className`.
[[nodiscard]] std::vector<HWND> childrenOf(HWND parent, const std::wstring& className);
// `window`'s rectangle in the client coordinates of its parent.
[[nodiscard]] RECT rectInParent(HWND window);

}  // namespace devcollect::testing
