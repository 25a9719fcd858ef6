#pragma once
// The controls of a form's window as the tests find and compare them: by
// their window class, by where they stand and how large they are.

#include <windows.h>

#include <ostream>
#include <string>
#include <string_view>

namespace devcollect::testing {

struct Place {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const Place&, const Place&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Place& p) {
    return out << p.width << "x" << p.height << " at (" << p.left << ", " << p.top << ")";
  }
  [[nodiscard]] int right() const { return left + width; }
  [[nodiscard]] int bottom() const { return top + height; }
  [[nodiscard]] Place movedBy(int dx, int dy) const { return {left + dx, top + dy, width, height}; }
};

// `control`'s place in the client area of its parent; works across processes.
inline Place placeOf(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The first child window of `form` of `className` (Button, ListBox), shown or
// not; null when there is none.
inline HWND controlOf(HWND form, const std::wstring& className) {
  for (HWND child = GetWindow(form, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    const int length = GetClassNameW(child, name, 32);
    if (std::wstring_view(name, static_cast<std::size_t>(length > 0 ? length : 0)) == className) return child;
  }
  return nullptr;
}

}  // namespace devcollect::testing
