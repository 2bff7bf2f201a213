#pragma once
// The driver's console: diagnostics the user does not see (port search, open and
// close, retries, archive records), written whole, one line each.
//
// Thread-safety: any thread.

#include <QDebug>
#include <QString>

inline void ws2300Console(const QString& line) {
    qInfo().noquote() << line;
}
