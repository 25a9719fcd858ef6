#pragma once
// Where a window with a fixed place and size goes on a screen that cannot
// hold it there (scaled screens, QT_SCALE_FACTOR, and small ones), and the
// moment its place can count the window manager's frame.

#include <QRect>
#include <functional>

class QWidget;

// The outer frame for a window that wants `wanted` (its outer frame) within
// `available` (the screen's free area, in the same units): `wanted` itself
// when it lies wholly inside; else, keeping its proportions, shrunk as far
// as needed to fit and moved as little as needed to lie wholly inside. An
// empty `available` (no screen known) gives `wanted`.
[[nodiscard]] QRect fitOnScreen(const QRect& wanted, const QRect& available);

// Calls `place` once the window manager has framed the shown `window`: a
// place that counts the frame is then set once more. A window manager adds
// its frame after the window has been shown, at a moment Qt learns of later
// still, and no event says when (under load, even after the window became
// active); so this looks every 50 ms, for 2 s at most. Nobody can have moved
// or sized a window that has no frame yet. While the manager's frame window
// is still being made, Qt may report margins below zero; without a window
// manager there is never a frame, and `place` is not called. Nor is it once
// `window` is gone.
void whenFramed(QWidget& window, std::function<void()> place);
