// A program that imports a DLL outside the system list (advapi32), for the
// import check to refuse.
#include <windows.h>

int main() {
  HKEY key = nullptr;
  return static_cast<int>(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key));
}
