#include "forms/qt/window_handle.h"

#include <QApplication>

HWND handleOf(QWidget* window) { return reinterpret_cast<HWND>(window); }

QWidget* windowOf(HWND handle) {
  // Only a live widget answers to a handle: a stale one names nothing.
  for (QWidget* widget : QApplication::allWidgets()) {
    if (reinterpret_cast<HWND>(widget) == handle) return widget;
  }
  return nullptr;
}
