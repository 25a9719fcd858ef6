#include "forms/qt/window_placement.h"

#include <algorithm>
#include <cmath>

QRect fitOnScreen(const QRect& wanted, const QRect& available) {
  if (available.isEmpty() || available.contains(wanted)) return wanted;
  const double scale = std::min({1.0, static_cast<double>(available.width()) / wanted.width(),
                                 static_cast<double>(available.height()) / wanted.height()});
  const QSize size(std::min(available.width(), static_cast<int>(std::lround(wanted.width() * scale))),
                   std::min(available.height(), static_cast<int>(std::lround(wanted.height() * scale))));
  const int left = std::clamp(wanted.left(), available.left(), available.right() + 1 - size.width());
  const int top = std::clamp(wanted.top(), available.top(), available.bottom() + 1 - size.height());
  return {QPoint(left, top), size};
}
