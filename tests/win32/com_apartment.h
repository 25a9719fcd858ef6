#pragma once
// COM for the tests that use the system's COM objects (MSXML, shell links).

#include <windows.h>
// After windows.h:
#include <objbase.h>

namespace devcollect::testing {

// COM on this thread, in a single-threaded apartment, for as long as it lives.
class ComApartment {
 public:
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() { CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

}  // namespace devcollect::testing
