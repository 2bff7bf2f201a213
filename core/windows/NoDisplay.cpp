/*
 * Compares Qt's platform name with the two that draw to no screen.
 */
#include "core/windows/NoDisplay.h"

#include <QGuiApplication>

bool noDisplayToShowWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}
