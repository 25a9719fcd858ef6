#pragma once
// Window handles on Qt: the HWND of a top-level widget, and back.

#include <QWidget>

#include "forms/form.h"

// The handle of `window`, which stays valid as long as the window exists.
[[nodiscard]] HWND handleOf(QWidget* window);

// The window of `handle`, or null when no such window exists (any more).
[[nodiscard]] QWidget* windowOf(HWND handle);
