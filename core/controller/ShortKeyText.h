#pragma once
// Texts kept in the string table under a short key ("BackupString",
// "Welcomestring") rather than under their own wording.
//
// Thread-safety: reads the installed translators; any thread.

#include <QCoreApplication>
#include <QString>

/// The table's text under `key`, or the program's own `wording` when the table has none.
inline QString shortKeyText(const char* key, const char* wording) {
    const QString text = QCoreApplication::translate("QND", key);
    return text == QLatin1String(key) ? QString::fromUtf8(wording) : text;
}
