#pragma once
// The round trip of bound controls through the settings file: over a fixture that
// gives every bound key a value other than its default, in the form the save writes
// it, loading the controls and saving them again must give back the file as it was,
// key for key and character for character. A control that loads from the wrong key,
// saves under another, rounds a number or writes a boolean as "YES" instead of 1
// shows up as a difference; so does a bound key that the save does not write at all
// (the bound keys are taken out of the file between the load and the save).
//
// It runs with the plain load and save of the tables below one widget, or with the
// preferences window's own load and save passes.

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <vector>

#include "platform/Defaults.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/binding/ControlBinding.h"

namespace qnd::test {

/// An INI file's entries as written: "key" for the General section, "section/key"
/// for the others, each with its value's text as the file holds it.
inline QMap<QString, QString> iniEntries(const QString& path) {
    QMap<QString, QString> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return entries;
    QString section;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) continue;
        const QString key = QUrl::fromPercentEncoding(line.left(equals).trimmed().toUtf8());
        const QString name =
            section == QLatin1String("General") ? key : section + QLatin1Char('/') + key;
        entries.insert(name, line.mid(equals + 1).trimmed());
    }
    return entries;
}

/// Every key the tables bind, as the settings file names it (a colour's three).
inline QStringList boundKeys(const std::vector<qnd::prefs::BindingTable>& tables) {
    QStringList keys;
    for (const qnd::prefs::BindingTable& table : tables) {
        for (const qnd::prefs::ControlBinding& row : table) {
            if (row.colour) {
                keys << row.colour->red.name() << row.colour->green.name()
                     << row.colour->blue.name();
            } else {
                keys << row.keyName();
            }
        }
    }
    return keys;
}

struct RoundTripOutcome {
    QStringList notInFixture;  ///< bound keys the fixture file does not hold
    QStringList differences;   ///< "key: fixture text -> saved text"

    bool clean() const { return notInFixture.isEmpty() && differences.isEmpty(); }
    QString report() const {
        QStringList lines;
        for (const QString& key : notInFixture) lines << QStringLiteral("not in fixture: ") + key;
        lines << differences;
        return lines.join(u'\n');
    }
};

/// Loads with `load`, takes the bound keys out of the file, saves with `save`, and
/// compares the file before and after.
inline RoundTripOutcome roundTrip(Defaults& settings,
                                  const std::vector<qnd::prefs::BindingTable>& tables,
                                  const std::function<void()>& load,
                                  const std::function<void()>& save) {
    RoundTripOutcome outcome;
    settings.synchronize();
    const QMap<QString, QString> before = iniEntries(settings.filePath());
    const QStringList keys = boundKeys(tables);
    for (const QString& key : keys)
        if (!before.contains(key)) outcome.notInFixture << key;

    load();
    for (const QString& key : keys) settings.removeObject(key);
    settings.synchronize();
    save();
    settings.synchronize();

    const QMap<QString, QString> after = iniEntries(settings.filePath());
    QStringList names = before.keys() + after.keys();
    names.removeDuplicates();
    names.sort();
    for (const QString& name : names) {
        const QString was = before.value(name, QStringLiteral("(none)"));
        const QString now = after.value(name, QStringLiteral("(none)"));
        if (was != now) outcome.differences << name + QStringLiteral(": ") + was + " -> " + now;
    }
    return outcome;
}

/// The round trip through the tables' own load and save below `root`.
inline RoundTripOutcome roundTrip(QWidget& root, Defaults& settings,
                                  const std::vector<qnd::prefs::BindingTable>& tables) {
    QStringList missing;
    auto outcome = roundTrip(
        settings, tables,
        [&] {
            for (const qnd::prefs::BindingTable& table : tables)
                for (const qnd::prefs::ControlBinding& row : table)
                    if (!qnd::prefs::loadControl(root, row, settings))
                        missing << QStringLiteral("no control of its kind: ") + row.control;
        },
        [&] {
            for (const qnd::prefs::BindingTable& table : tables)
                qnd::prefs::saveControls(root, table, settings);
        });
    outcome.differences << missing;
    return outcome;
}

}  // namespace qnd::test
