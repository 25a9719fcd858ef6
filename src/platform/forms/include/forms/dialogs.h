#pragma once
// The message box: modal to the whole program, captioned with the application
// title, no icon, the text and one "OK" button that Enter, Esc, a click and
// the close button press alike; it stands in the centre of the screen.

#include <string>

// Shows `ansiText` (CP949) and returns once the box has been closed.
void showMessageBox(const std::string& ansiText);
