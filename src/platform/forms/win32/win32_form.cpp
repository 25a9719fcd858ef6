// A form on Win32: a top-level window of the description's class name
// (TForm1), owned by the application's window, with BUTTON and LISTBOX
// children. The form moves the keyboard focus itself (Tab, Shift+Tab, the
// first control on activation), presses a focused button on Enter, and
// refuses to close while one of its event handlers runs. Made smaller than
// its controls need, it scrolls to them (client_scroll.h).

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "forms/form_errors.h"
#include "forms/win32/client_scroll.h"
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
  win32::ClientScroll scroll;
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
          scroll.request(message == WM_HSCROLL ? win32::Axis::Horizontal : win32::Axis::Vertical, LOWORD(wParam));
          return 0;
        }
        break;
      case WM_MOUSEWHEEL:
      case WM_MOUSEHWHEEL:
        // The wheel over the form, or over a control that passes it on.
        scroll.wheel(message == WM_MOUSEHWHEEL ? win32::Axis::Horizontal : win32::Axis::Vertical, GET_WHEEL_DELTA_WPARAM(wParam));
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
