/*
 * Writes a platform preference into the process environment, where Qt reads it at start-up.
 */
#include "forms/qt/window_system.h"

#include <QByteArray>
#include <QtGlobal>

void preferX11WhereAnXServerIsNamed() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY")) return;
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb;wayland"));
}
