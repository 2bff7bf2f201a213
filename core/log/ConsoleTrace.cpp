/*
 * Prints a line when either of two atomic flags is set; the Shift check sets its flag first, so
 * its own notice passes the same gate.
 */
#include "core/log/ConsoleTrace.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>
#include <atomic>

namespace {
std::atomic<bool> verbose_flag{true};
std::atomic<bool> verbose_force_flag{false};
}  // namespace

void QNDLog(const QString& text) {
    if (!verbose_flag.load() && !verbose_force_flag.load()) return;
    qInfo("%s", qUtf8Printable(text));
}

void CheckForceVerbose() {
    // The cast also gives null when no application object exists, so the static keyboard query is
    // never reached without one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    CheckForceVerboseWith(QGuiApplication::queryKeyboardModifiers());
}

void CheckForceVerboseWith(Qt::KeyboardModifiers modifiers) {
    if (!modifiers.testFlag(Qt::ShiftModifier)) return;
    verbose_force_flag.store(true);
    QNDLog(QStringLiteral("(Shift key forcing verbose logging)"));
}

bool isVerboseForced() {
    return verbose_force_flag.load();
}
