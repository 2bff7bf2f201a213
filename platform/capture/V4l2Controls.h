#pragma once
// A V4L2 device's controls (brightness, contrast, exposure, white balance, ...):
// listing them for the settings dialog, setting them, and the text they are kept
// in (the setting CamSettingsData) between runs.
//
// The stored text is "id=value" pairs joined by ';', ids and values as decimal
// numbers in the C locale ("9963776=128;9963777=32"). Control ids are the
// kernel's, so the text stays valid for any camera; a control the camera lacks
// is skipped when the settings are applied.
//
// Thread-safety: the functions keep no state. Calls on one device descriptor are
// made by the thread that owns it.

#include <QList>
#include <QMap>
#include <QString>
#include <utility>

#include "platform/Status.h"

namespace qnd::capture {

/// Control id to value.
using ControlValues = QMap<quint32, qint32>;

struct ControlInfo {
    enum class Kind { Integer, Boolean, Menu, Button };
    quint32 id = 0;
    QString name;
    Kind kind = Kind::Integer;
    qint32 minimum = 0;
    qint32 maximum = 0;
    qint32 step = 1;
    qint32 defaultValue = 0;
    qint32 value = 0;
    /// For a menu: the index and name of each item the device offers.
    QList<std::pair<qint32, QString>> menuItems;
    /// Read-only or inactive controls are listed but cannot be changed.
    bool readOnly = false;
};

/// The stored text of `values`.
QString serialiseControls(const ControlValues& values);
/// The values of a stored text. Pairs that do not read as two numbers are skipped.
ControlValues parseControls(const QString& text);

/// The user controls of the device open on `fd` (a descriptor of libv4l2's), in the
/// device's order. Controls the settings cannot hold (texts, 64-bit values) are left out.
QList<ControlInfo> listControls(int fd);
/// Sets one control. A failure names the control and the system's reason.
Status setControl(int fd, quint32 id, qint32 value);
/// The current values of the changeable controls (what the settings dialog stores).
ControlValues currentControls(int fd);
/// Sets every stored value, in id order; returns the number the device refused or lacks.
int applyControls(int fd, const ControlValues& values);

}  // namespace qnd::capture
