#pragma once
// The scrolling of a form's client area on Win32, apart from the form's
// message handling (win32_form.cpp), which hands it the messages below.

#include <windows.h>

namespace devcollect::forms::win32 {

enum class Axis { Horizontal, Vertical };

// Scrolls a form's client area over the area that its controls cover, when
// the window is smaller than that: a horizontal and a vertical bar, each
// shown only while its direction needs it. Scrolling moves the controls
// (ScrollWindowEx), never resizes them; at position 0 they stand at their
// places. Positions and sizes are client pixels.
class ClientScroll {
 public:
  // The form's window, once it exists (WM_NCCREATE), and null once it is
  // gone (WM_NCDESTROY); without a window every call does nothing.
  void attach(HWND window) { window_ = window; }

  // The area that the controls cover, from the client area's origin, and the
  // step of a line (a bar's arrow, a notch of the wheel); then fits the bars.
  void setCovered(SIZE covered, int line);

  // For the client area's present size (WM_SIZE): shows the bars it needs,
  // hides the others, and keeps both positions in their ranges, so that a
  // window grown back shows the controls at their places again. A minimised
  // window keeps its bars and positions.
  void fit();

  // A request of the form's own bar (WM_HSCROLL, WM_VSCROLL without a
  // control): a line or a page either way, an end, the thumb dragged.
  void request(Axis axis, WORD code);

  // The wheel turned by `delta` (WM_MOUSEWHEEL: positive away from the
  // person, which shows what lies above) or tilted (WM_MOUSEHWHEEL: positive
  // to the right). Each notch of WHEEL_DELTA scrolls the lines or characters
  // that the system's setting asks, or a page; finer wheels add up to notches.
  void wheel(Axis axis, int delta);

  // Scrolls as little as brings `control` into view: all of it where it
  // fits, else as much as fits from its near edge on.
  void bringIntoView(HWND control);

 private:
  struct Span {
    int covered = 0;
    int page = 0;
    int position = 0;
    int wheelRest = 0;  // wheel turns short of a notch
  };

  Span& spanOf(Axis axis) { return axis == Axis::Horizontal ? horizontal_ : vertical_; }
  void scrollAlong(Axis axis, int position);
  void scrollTo(int x, int y);
  void setBar(int bar, const Span& span, bool shown);

  HWND window_ = nullptr;
  Span horizontal_;
  Span vertical_;
  int line_ = 1;
  bool fitting_ = false;
};

}  // namespace devcollect::forms::win32
