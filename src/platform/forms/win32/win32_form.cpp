// A form on Win32: a top-level window of the description's class name
// (TForm1), owned by the application's window, with BUTTON and LISTBOX
// children. The form moves the keyboard focus itself (Tab, Shift+Tab, the
// first control on activation), presses a focused button on Enter, and
// refuses to close while one of its event handlers runs. Made smaller than
// its controls need, it scrolls to them (ClientScroll).

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "forms/form_errors.h"
#include "forms/win32/win32_controls.h"
#include "forms/win32/win32_native.h"

namespace win32 = devcollect::forms::win32;

namespace {

int systemColorIndex(SystemColor color) {
  switch (color) {
    case SystemColor::BtnFace:
      return COLOR_BTNFACE;
    case SystemColor::BtnText:
      return COLOR_BTNTEXT;
    case SystemColor::Window:
      return COLOR_WINDOW;
    case SystemColor::WindowText:
      return COLOR_WINDOWTEXT;
  }
  return COLOR_BTNFACE;
}

constexpr int kFirstControlId = 100;

enum class Axis { Horizontal, Vertical };

// How far to scroll so that the span [low, high) of a control shows in a
// client area [0, size): all of it where it fits, else as much as fits from
// its near edge on. Negative: back towards the start.
int shiftIntoView(int low, int high, int size) {
  if (low < 0) return low;
  if (high > size) return std::min(high - size, low);
  return 0;
}

// Scrolls a form's client area over the area that its controls cover, when
// the window is smaller than that: a horizontal and a vertical bar, each
// shown only while its direction needs it. Scrolling moves the controls
// (ScrollWindowEx), never resizes them; at position 0 they stand at their
// places. Positions and sizes are client pixels.
class ClientScroll {
 public:
  void attach(HWND window) { window_ = window; }

  // The area that the controls cover, from the client area's origin, and the
  // step of a line (a bar's arrow, a notch of the wheel); then fits the bars.
  void setCovered(SIZE covered, int line) {
    horizontal_.covered = std::max(0, static_cast<int>(covered.cx));
    vertical_.covered = std::max(0, static_cast<int>(covered.cy));
    line_ = std::max(1, line);
    fit();
  }

  // For the client area's present size (WM_SIZE): shows the bars it needs,
  // hides the others, and keeps both positions in their ranges, so that a
  // window grown back shows the controls at their places again. A minimised
  // window keeps its bars and positions.
  void fit() {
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

  // A request of the form's own bar (WM_HSCROLL, WM_VSCROLL without a
  // control): a line or a page either way, an end, the thumb dragged.
  void request(Axis axis, WORD code) {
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

  // The wheel turned by `delta` (WM_MOUSEWHEEL: positive away from the
  // person, which shows what lies above) or tilted (WM_MOUSEHWHEEL: positive
  // to the right). Each notch of WHEEL_DELTA scrolls the lines or characters
  // that the system's setting asks, or a page; finer wheels add up to notches.
  void wheel(Axis axis, int delta) {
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

  // Scrolls as little as brings `control` into view (see shiftIntoView).
  void bringIntoView(HWND control) {
    RECT rect;
    RECT client;
    if (window_ == nullptr || !GetWindowRect(control, &rect) || !GetClientRect(window_, &client)) return;
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    scrollTo(horizontal_.position + shiftIntoView(rect.left, rect.right, client.right),
             vertical_.position + shiftIntoView(rect.top, rect.bottom, client.bottom));
  }

 private:
  struct Span {
    int covered = 0;
    int page = 0;
    int position = 0;
    int wheelRest = 0;  // wheel turns short of a notch
  };

  static int barOf(Axis axis) { return axis == Axis::Horizontal ? SB_HORZ : SB_VERT; }
  Span& spanOf(Axis axis) { return axis == Axis::Horizontal ? horizontal_ : vertical_; }
  static int clamped(const Span& span, int position) {
    return std::clamp(position, 0, std::max(0, span.covered - span.page));
  }

  void scrollAlong(Axis axis, int position) {
    if (axis == Axis::Horizontal) {
      scrollTo(position, vertical_.position);
    } else {
      scrollTo(horizontal_.position, position);
    }
  }

  void scrollTo(int x, int y) {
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

  void setBar(int bar, const Span& span, bool shown) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = std::max(0, span.covered - 1);
    info.nPage = static_cast<UINT>(span.page);
    info.nPos = span.position;
    SetScrollInfo(window_, bar, &info, TRUE);
    ShowScrollBar(window_, bar, shown ? TRUE : FALSE);
  }

  HWND window_ = nullptr;
  Span horizontal_;
  Span vertical_;
  int line_ = 1;
  bool fitting_ = false;
};

}  // namespace

struct TForm::Native {
  struct Child {
    TControl* control;
    ControlClass kind;
    HWND window;
    WNDPROC original;
  };

  TForm* form = nullptr;
  HWND window = nullptr;
  HFONT font = nullptr;
  COLORREF textColor = 0;
  std::vector<Child> children;  // in tab order
  ClientScroll scroll;
  HWND savedFocus = nullptr;
  int handlersRunning = 0;
  bool focusByPointer = false;  // while a click gives a control the focus

  ~Native() {
    if (window != nullptr) DestroyWindow(window);
    if (font != nullptr) DeleteObject(font);
  }

  // Counts an event handler while it runs: the form cannot close meanwhile.
  class HandlerRunning {
   public:
    explicit HandlerRunning(Native& native) : native_(native) { ++native_.handlersRunning; }
    ~HandlerRunning() { --native_.handlersRunning; }
    HandlerRunning(const HandlerRunning&) = delete;
    HandlerRunning& operator=(const HandlerRunning&) = delete;

   private:
    Native& native_;
  };

  // Marks the focus that comes meanwhile as the pointer's (see controlMessage).
  class PointerFocus {
   public:
    explicit PointerFocus(Native& native) : native_(native), before_(native.focusByPointer) {
      native_.focusByPointer = true;
    }
    ~PointerFocus() { native_.focusByPointer = before_; }
    PointerFocus(const PointerFocus&) = delete;
    PointerFocus& operator=(const PointerFocus&) = delete;

   private:
    Native& native_;
    bool before_;
  };

  Child* childOf(HWND control) {
    const auto found =
        std::find_if(children.begin(), children.end(), [&](const Child& c) { return c.window == control; });
    return found == children.end() ? nullptr : &*found;
  }

  void press(Child& child) {
    HandlerRunning running(*this);
    static_cast<TButton*>(child.control)->click();
  }

  static bool canFocus(HWND control) { return IsWindowVisible(control) && IsWindowEnabled(control); }

  // The next control after `from` in tab order (before it when `backwards`)
  // that can take the focus; `from` null starts at the ends.
  void focusNext(HWND from, bool backwards) {
    if (children.empty()) return;
    const auto count = static_cast<std::ptrdiff_t>(children.size());
    std::ptrdiff_t start = backwards ? count : -1;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
      if (children[static_cast<std::size_t>(i)].window == from) start = i;
    }
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
      const std::ptrdiff_t index = ((start + (backwards ? -step : step)) % count + count) % count;
      const HWND candidate = children[static_cast<std::size_t>(index)].window;
      if (canFocus(candidate)) {
        SetFocus(candidate);
        return;
      }
    }
  }

  // As the form becomes active: the control that had the focus gets it back,
  // else the first control in tab order that can take it.
  void restoreFocus() {
    if (savedFocus != nullptr && childOf(savedFocus) != nullptr && canFocus(savedFocus)) {
      SetFocus(savedFocus);
      return;
    }
    SetFocus(window);
    focusNext(nullptr, false);
  }

  // The keys that the form handles for a control; true when it has.
  bool controlKey(Child& child, UINT message, WPARAM key) {
    const bool chord = (GetKeyState(VK_CONTROL) < 0) || (GetKeyState(VK_MENU) < 0);
    if (message == WM_KEYDOWN && key == VK_TAB && !chord) {
      focusNext(child.window, GetKeyState(VK_SHIFT) < 0);
      return true;
    }
    if (message == WM_KEYDOWN && key == VK_RETURN && child.kind == ControlClass::Button && !chord) {
      press(child);
      return true;
    }
    // Tab, Enter and Esc typed as characters mean nothing here (no beep, no
    // search in the list). Esc does nothing at all: there is no cancel button.
    return message == WM_CHAR && (key == L'\t' || key == L'\r' || key == 0x1B);
  }

  static bool isPointerPress(UINT message) {
    switch (message) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDOWN:
      case WM_MBUTTONDBLCLK:
      case WM_XBUTTONDOWN:
      case WM_XBUTTONDBLCLK:
        return true;
      default:
        return false;
    }
  }

  LRESULT controlMessage(Child& child, UINT message, WPARAM wParam, LPARAM lParam) {
    if (controlKey(child, message, wParam)) return 0;
    if (child.kind == ControlClass::ListBox && (message == WM_SETFOCUS || message == WM_KILLFOCUS)) {
      win32::switchInputMethod(static_cast<TListBox*>(child.control)->native_->imeName, message == WM_SETFOCUS);
    }
    if (isPointerPress(message)) {
      const PointerFocus pressing(*this);
      return CallWindowProcW(child.original, child.window, message, wParam, lParam);
    }
    const LRESULT result = CallWindowProcW(child.original, child.window, message, wParam, lParam);
    // A control that gets the focus from the keyboard or the form is scrolled
    // into view. One that a click focuses stays where the person aimed:
    // moved now, it could leave the pointer before the button comes up.
    if (message == WM_SETFOCUS && !focusByPointer && child.window != nullptr) scroll.bringIntoView(child.window);
    return result;
  }

  LRESULT formMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
          if (Child* child = childOf(reinterpret_cast<HWND>(lParam)); child && child->kind == ControlClass::Button) {
            press(*child);
          }
          return 0;
        }
        break;
      case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
          const HWND focus = GetFocus();
          savedFocus = childOf(focus) != nullptr ? focus : nullptr;
        } else if (!IsIconic(window)) {
          if (LOWORD(wParam) == WA_CLICKACTIVE) {
            const PointerFocus clicked(*this);
            restoreFocus();
          } else {
            restoreFocus();
          }
        }
        return 0;
      case WM_KEYDOWN:
        // The form itself has the focus when no control could take it.
        if (wParam == VK_TAB) {
          focusNext(nullptr, GetKeyState(VK_SHIFT) < 0);
          return 0;
        }
        break;
      case WM_SIZE:
        scroll.fit();
        break;
      case WM_HSCROLL:
      case WM_VSCROLL:
        // The form's own bars; a scroll bar control would name itself.
        if (lParam == 0) {
          scroll.request(message == WM_HSCROLL ? Axis::Horizontal : Axis::Vertical, LOWORD(wParam));
          return 0;
        }
        break;
      case WM_MOUSEWHEEL:
      case WM_MOUSEHWHEEL:
        // The wheel over the form, or over a control that passes it on.
        scroll.wheel(message == WM_MOUSEHWHEEL ? Axis::Horizontal : Axis::Vertical, GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
      case WM_CTLCOLORLISTBOX: {
        const auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, textColor);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      case WM_SYSCOMMAND:
        // The main form minimises with the application's window, which stands
        // for the program on the taskbar (an owned window has no entry).
        if ((wParam & 0xFFF0) == SC_MINIMIZE && window == win32::mainFormWindow() &&
            win32::applicationWindow() != nullptr) {
          ShowWindow(win32::applicationWindow(), SW_MINIMIZE);
          return 0;
        }
        break;
      case WM_CLOSE:
        // Not while a handler runs (a run waits in a box or in the copy):
        // closing then would end the program under the running handler.
        if (handlersRunning == 0) DestroyWindow(window);
        return 0;
      case WM_DESTROY:
        if (window == win32::mainFormWindow()) PostQuitMessage(0);
        break;
      case WM_NCDESTROY:
        window = nullptr;
        scroll.attach(nullptr);
        for (Child& child : children) child.window = nullptr;
        clearControlWindows();
        break;
      default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  void clearControlWindows() {
    for (Child& child : children) {
      if (child.kind == ControlClass::Button) {
        static_cast<TButton*>(child.control)->native_->window = nullptr;
      } else {
        static_cast<TListBox*>(child.control)->native_->window = nullptr;
      }
    }
  }

  static LRESULT CALLBACK formProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* native = static_cast<Native*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      native->window = window;
      native->scroll.attach(window);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(native));
    }
    auto* native = reinterpret_cast<Native*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (native == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = win32::guarded(0, [&] { return native->formMessage(message, wParam, lParam); });
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return result;
  }

  static LRESULT CALLBACK controlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* native = reinterpret_cast<Native*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    Child* child = native != nullptr ? native->childOf(window) : nullptr;
    if (child == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return win32::guarded(0, [&] { return native->controlMessage(*child, message, wParam, lParam); });
  }

  void registerClass(const FormLayout& layout) {
    const std::wstring className = win32::wideFromUtf8(layout.className);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = formProc;
    windowClass.hInstance = win32::moduleInstance();
    windowClass.hIcon = LoadIconW(win32::moduleInstance(), L"MAINICON");
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(systemColorIndex(layout.color));
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      throw std::runtime_error("cannot register the window class " + layout.className);
    }
  }

  // The font at the screen's density, and the factor for positions and sizes
  // (the font's new line height over TextHeight) when the density differs.
  struct Scale {
    int numerator = 1;
    int denominator = 1;
    [[nodiscard]] int operator()(int value) const { return MulDiv(value, numerator, denominator); }
    // A control's place: its edges are scaled, not its size, so that edges
    // that meet at the description's density meet at every density (the
    // list's and the button's bottoms).
    [[nodiscard]] RECT operator()(const Bounds& b) const {
      return {(*this)(b.left), (*this)(b.top), (*this)(b.left + b.width), (*this)(b.top + b.height)};
    }
  };

  Scale createFont(const FormLayout& layout) {
    const HDC screen = GetDC(nullptr);
    const int density = GetDeviceCaps(screen, LOGPIXELSY);
    const FontLayout& f = layout.font;
    font = CreateFontW(MulDiv(f.height, density, layout.pixelsPerInch), 0, 0, 0, f.style.bold ? FW_BOLD : FW_NORMAL,
                       f.style.italic, f.style.underline, f.style.strikeOut, static_cast<DWORD>(f.charset),
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       win32::wideFromUtf8(f.name).c_str());
    Scale scale;
    if (density != layout.pixelsPerInch && font != nullptr) {
      const HGDIOBJ previous = SelectObject(screen, font);
      TEXTMETRICW metrics{};
      GetTextMetricsW(screen, &metrics);
      SelectObject(screen, previous);
      scale = {static_cast<int>(metrics.tmHeight), layout.textHeight};
    }
    ReleaseDC(nullptr, screen);
    textColor = GetSysColor(systemColorIndex(f.color));
    return scale;
  }

  void createWindow(const FormLayout& layout) {
    registerClass(layout);
    const Scale scale = createFont(layout);
    const Bounds& b = layout.bounds;
    // The outer frame at the description's place and size, not placed by the system.
    CreateWindowExW(0, win32::wideFromUtf8(layout.className).c_str(), win32::wideFromUtf8(layout.caption).c_str(),
                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, b.left, b.top, b.width, b.height, win32::applicationWindow(),
                    nullptr, win32::moduleInstance(), this);
    if (window == nullptr) throw std::runtime_error("cannot create the window of " + layout.name);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    int id = kFirstControlId;
    SIZE covered{0, 0};
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
      const RECT place = scale(layout.controls[i].bounds);
      createControl(layout.controls[i], *form->controls_[i], place, scale, id++);
      covered.cx = std::max(covered.cx, place.right);
      covered.cy = std::max(covered.cy, place.bottom);
    }
    // A line of the form's font: the step of the bars' arrows and the wheel.
    scroll.setCovered(covered, scale(layout.textHeight));
  }

  void createControl(const ControlLayout& layout, TControl& control, const RECT& place, const Scale& scale, int id) {
    const bool button = layout.kind == ControlClass::Button;
    const DWORD style =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (button ? BS_PUSHBUTTON : WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT);
    const HWND child =
        CreateWindowExW(button ? 0 : WS_EX_CLIENTEDGE, button ? L"BUTTON" : L"LISTBOX",
                        button ? win32::wideFromUtf8(layout.caption).c_str() : L"", style, place.left, place.top,
                        place.right - place.left, place.bottom - place.top, window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), win32::moduleInstance(), nullptr);
    if (child == nullptr) throw std::runtime_error("cannot create the control " + layout.name);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (button) {
      static_cast<TButton&>(control).native_->window = child;
    } else {
      auto& list = static_cast<TListBox&>(control);
      list.native_->window = child;
      list.native_->imeName = win32::wideFromUtf8(layout.imeName);
      SendMessageW(child, LB_SETITEMHEIGHT, 0, scale(layout.itemHeight));
    }
    SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const auto original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Native::controlProc)));
    children.push_back({&control, layout.kind, child, original});
  }
};

TForm::TForm() : native_(std::make_unique<Native>()) { native_->form = this; }

TForm::~TForm() {
  // The window goes first, while the controls its messages name still exist.
  native_.reset();
  controls_.clear();
}

HWND TForm::Handle() const { return native_ != nullptr ? native_->window : nullptr; }

void TForm::createWindow(const FormLayout& layout) { native_->createWindow(layout); }
