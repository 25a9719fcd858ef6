// Holds Wine's desktop for the length of a test session: Wine ends its
// desktop process a moment after the last window of the session is gone, and
// starting it again takes 10 s, which every test program would then pay.
// One hidden window, never shown; the session's end stops it.

#include <windows.h>

int main() {
  if (CreateWindowExW(0, L"STATIC", L"desktop keeper", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr) == nullptr) {
    return 1;
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
