#include "forms/win32/client_scroll.h"

#include <algorithm>

namespace devcollect::forms::win32 {

namespace {

// How far to scroll so that the span [low, high) of a control shows in a
// client area [0, size): all of it where it fits, else as much as fits from
// its near edge on. Negative: back towards the start.
int shiftIntoView(int low, int high, int size) {
  if (low < 0) return low;
  if (high > size) return std::min(high - size, low);
  return 0;
}

int barOf(Axis axis) { return axis == Axis::Horizontal ? SB_HORZ : SB_VERT; }

}  // namespace

void ClientScroll::setCovered(SIZE covered, int line) {
  horizontal_.covered = std::max(0, static_cast<int>(covered.cx));
  vertical_.covered = std::max(0, static_cast<int>(covered.cy));
  line_ = std::max(1, line);
  fit();
}

void ClientScroll::fit() {
  if (window_ == nullptr || fitting_ || IsIconic(window_)) return;
  RECT client;
  if (!GetClientRect(window_, &client)) return;
  const LONG style = GetWindowLongW(window_, GWL_STYLE);
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
  const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
  // The client area without bars: the bars shown now take their room from it.
  const int width = client.right + ((style & WS_VSCROLL) != 0 ? barWidth : 0);
  const int height = client.bottom + ((style & WS_HSCROLL) != 0 ? barHeight : 0);
  bool sideways = horizontal_.covered > width;
  bool upright = vertical_.covered > height;
  // A bar takes its room from the other direction, which may need a bar then.
  if (sideways && !upright) upright = vertical_.covered > height - barHeight;
  if (upright && !sideways) sideways = horizontal_.covered > width - barWidth;
  horizontal_.page = std::max(0, width - (upright ? barWidth : 0));
  vertical_.page = std::max(0, height - (sideways ? barHeight : 0));
  // Showing or hiding a bar resizes the client area: that WM_SIZE is this one's.
  fitting_ = true;
  scrollTo(horizontal_.position, vertical_.position);
  setBar(SB_HORZ, horizontal_, sideways);
  setBar(SB_VERT, vertical_, upright);
  fitting_ = false;
}

void ClientScroll::request(Axis axis, WORD code) {
  const Span& span = spanOf(axis);
  int target = span.position;
  switch (code) {
    case SB_LINEUP:
      target -= line_;
      break;
    case SB_LINEDOWN:
      target += line_;
      break;
    case SB_PAGEUP:
      target -= span.page;
      break;
    case SB_PAGEDOWN:
      target += span.page;
      break;
    case SB_TOP:
      target = 0;
      break;
    case SB_BOTTOM:
      target = span.covered;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The 32-bit track position: the message carries only 16 bits.
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      if (!GetScrollInfo(window_, barOf(axis), &info)) return;
      target = info.nTrackPos;
      break;
    }
    default:
      return;  // SB_ENDSCROLL
  }
  scrollAlong(axis, target);
}

void ClientScroll::wheel(Axis axis, int delta) {
  Span& span = spanOf(axis);
  span.wheelRest += delta;
  const int notches = span.wheelRest / WHEEL_DELTA;
  if (notches == 0) return;
  span.wheelRest -= notches * WHEEL_DELTA;
  UINT lines = 3;
  SystemParametersInfoW(axis == Axis::Vertical ? SPI_GETWHEELSCROLLLINES : SPI_GETWHEELSCROLLCHARS, 0, &lines, 0);
  const int step = lines == WHEEL_PAGESCROLL ? span.page : static_cast<int>(std::min(lines, 1000U)) * line_;
  scrollAlong(axis, span.position + (axis == Axis::Vertical ? -notches : notches) * step);
}

void ClientScroll::bringIntoView(HWND control) {
  RECT rect;
  RECT client;
  if (window_ == nullptr || !GetWindowRect(control, &rect) || !GetClientRect(window_, &client)) return;
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
  scrollTo(horizontal_.position + shiftIntoView(rect.left, rect.right, client.right),
           vertical_.position + shiftIntoView(rect.top, rect.bottom, client.bottom));
}

void ClientScroll::scrollAlong(Axis axis, int position) {
  if (axis == Axis::Horizontal) {
    scrollTo(position, vertical_.position);
  } else {
    scrollTo(horizontal_.position, position);
  }
}

void ClientScroll::scrollTo(int x, int y) {
  const auto clamped = [](const Span& span, int position) {
    return std::clamp(position, 0, std::max(0, span.covered - span.page));
  };
  x = clamped(horizontal_, x);
  y = clamped(vertical_, y);
  const int dx = horizontal_.position - x;
  const int dy = vertical_.position - y;
  horizontal_.position = x;
  vertical_.position = y;
  if (dx == 0 && dy == 0) return;
  if (IsWindowVisible(window_) && !IsIconic(window_)) {
    ScrollWindowEx(window_, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  } else {
    // ScrollWindowEx moves nothing in a window that is not drawn.
    for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT rect;
      GetWindowRect(child, &rect);
      MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
      SetWindowPos(child, nullptr, rect.left + dx, rect.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  info.nPos = x;
  SetScrollInfo(window_, SB_HORZ, &info, TRUE);
  info.nPos = y;
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
}

void ClientScroll::setBar(int bar, const Span& span, bool shown) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMax = std::max(0, span.covered - 1);
  info.nPage = static_cast<UINT>(span.page);
  info.nPos = span.position;
  SetScrollInfo(window_, bar, &info, TRUE);
  ShowScrollBar(window_, bar, shown ? TRUE : FALSE);
}

}  // namespace devcollect::forms::win32
