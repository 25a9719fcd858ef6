#pragma once
// The few Windows types that the platform functions' signatures use, declared
// here with their Windows widths so the program's code reads as it would
// against the real functions.

#include <cstdint>

using BOOL = std::int32_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LPCSTR = const char*;
using LPSTR = char*;
using LPVOID = void*;

// A window handle: names a window of the application object's window system.
using HWND = struct HWND__*;
