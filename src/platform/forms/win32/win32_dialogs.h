#pragma once
// The error box on Win32 (the message box is forms/dialogs.h).

#include <string>

namespace devcollect::forms::win32 {

// Shows `ansiText` (CP949) in a system message box with the stop icon and one
// OK button, captioned with the application title and modal to the whole
// program; returns once it has been closed.
void showErrorBox(const std::string& ansiText);

}  // namespace devcollect::forms::win32
