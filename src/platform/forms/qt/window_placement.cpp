/*
 * Fits a window's outer frame into a screen's free area by arithmetic alone, and separately polls
 * a shown window with single-shot timers until its frame margins are usable, then runs the
 * callback once.
 */
#include "forms/qt/window_placement.h"

#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

// How long to wait for a window manager's frame: 40 checks 50 ms apart.
constexpr int kFramingChecks = 40;
constexpr int kFramingCheckMs = 50;

void checkFramed(QWidget& window, std::function<void()> place, int checksLeft) {
  if (window.windowHandle() == nullptr || checksLeft <= 0) return;
  const QMargins frame = window.windowHandle()->frameMargins();
  if (frame.isNull() || frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) {
    // With the window as context object, its destruction cancels the pending check, so the
    // captured reference stays valid.
    QTimer::singleShot(kFramingCheckMs, &window, [&window, place = std::move(place), checksLeft]() mutable {
      checkFramed(window, std::move(place), checksLeft - 1);
    });
    return;
  }
  place();
}

}  // namespace

QRect fitOnScreen(const QRect& wanted, const QRect& available) {
  if (available.isEmpty() || available.contains(wanted)) return wanted;
  // 1000x800 wanted in 800x600 gives min(1, 0.8, 0.75) = 0.75, so 750x600.
  const double scale = std::min({1.0, static_cast<double>(available.width()) / wanted.width(),
                                 static_cast<double>(available.height()) / wanted.height()});
  const QSize size(std::min(available.width(), static_cast<int>(std::lround(wanted.width() * scale))),
                   std::min(available.height(), static_cast<int>(std::lround(wanted.height() * scale))));
  // QRect::right() is left + width - 1, hence the + 1; the size cap above keeps clamp's bounds in
  // order.
  const int left = std::clamp(wanted.left(), available.left(), available.right() + 1 - size.width());
  const int top = std::clamp(wanted.top(), available.top(), available.bottom() + 1 - size.height());
  return {QPoint(left, top), size};
}

void whenFramed(QWidget& window, std::function<void()> place) { checkFramed(window, std::move(place), kFramingChecks); }
