#pragma once
// Which of Qt's platforms the program's windows use, chosen before the
// QApplication loads one.

// Where the user has chosen no platform (QT_QPA_PLATFORM unset or empty) and
// an X server is named (DISPLAY), sets the choice to "xcb;wayland": X11
// first, through XWayland on a Wayland desktop, and Wayland only when that X
// server cannot be reached. Under X11 the main window stands where its form
// description puts it and the boxes in the middle of the screen; a Wayland
// compositor places every window itself. Anything else leaves Qt's own choice.
// The program starts no other program, so the variable reaches nothing else.
void preferX11WhereAnXServerIsNamed();
