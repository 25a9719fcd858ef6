#pragma once
// Where a window with a fixed place and size goes on a screen that cannot
// hold it there: scaled screens (QT_SCALE_FACTOR) and small ones.

#include <QRect>

// The outer frame for a window that wants `wanted` (its outer frame) within
// `available` (the screen's free area, in the same units): `wanted` itself
// when it lies wholly inside; else, keeping its proportions, shrunk as far
// as needed to fit and moved as little as needed to lie wholly inside. An
// empty `available` (no screen known) gives `wanted`.
[[nodiscard]] QRect fitOnScreen(const QRect& wanted, const QRect& available);
