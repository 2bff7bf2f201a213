/*
 * Reads a V4L2 device's controls through libv4l2 into ControlInfo records, and carries their
 * values to and from a text. listControls() is the base: currentControls() narrows its result to a
 * map of values that can be set again, and serialiseControls() writes such a map as text.
 * parseControls() and applyControls() go the other way, from text to map to device. Nothing is
 * kept between calls, so the descriptor must be open at each call that takes one.
 */
#include "platform/capture/V4l2Controls.h"

#include <libv4l2.h>
#include <linux/videodev2.h>

#include <QStringList>
#include <cerrno>
#include <cstring>

namespace qnd::capture {

namespace {

// The kernel's name fields are arrays of fixed size, so the length is bounded by `size` and a name
// without a closing zero is not read past its end.
QString fixedText(const unsigned char* text, std::size_t size) {
    const auto* chars = reinterpret_cast<const char*>(text);
    return QString::fromUtf8(chars, static_cast<int>(qstrnlen(chars, size)));
}

/// A control the settings can hold: a plain 32-bit value.
bool storable(const v4l2_queryctrl& q) {
    switch (q.type) {
        case V4L2_CTRL_TYPE_INTEGER:
        case V4L2_CTRL_TYPE_BOOLEAN:
        case V4L2_CTRL_TYPE_MENU:
        case V4L2_CTRL_TYPE_INTEGER_MENU:
        case V4L2_CTRL_TYPE_BUTTON:
            return true;
        default:
            return false;
    }
}

ControlInfo::Kind kindOf(quint32 type) {
    switch (type) {
        case V4L2_CTRL_TYPE_BOOLEAN:
            return ControlInfo::Kind::Boolean;
        case V4L2_CTRL_TYPE_MENU:
        case V4L2_CTRL_TYPE_INTEGER_MENU:
            return ControlInfo::Kind::Menu;
        case V4L2_CTRL_TYPE_BUTTON:
            return ControlInfo::Kind::Button;
        default:
            return ControlInfo::Kind::Integer;
    }
}

// Each index is kept beside its text because the position in the list may differ from it: a device
// offering 0, 1 and 3 gives three items, the last with index 3.
QList<std::pair<qint32, QString>> menuItems(int fd, const v4l2_queryctrl& q) {
    QList<std::pair<qint32, QString>> items;
    for (qint32 index = q.minimum; index <= q.maximum; ++index) {
        v4l2_querymenu m{};
        m.id = q.id;
        m.index = static_cast<quint32>(index);
        // A menu may skip indexes the device does not offer.
        if (v4l2_ioctl(fd, VIDIOC_QUERYMENU, &m) != 0) continue;
        // An integer menu delivers a number in `value`, which shares a union with `name`, so
        // `name` holds no text there.
        items.append({index, q.type == V4L2_CTRL_TYPE_INTEGER_MENU
                                 ? QString::number(m.value)
                                 : fixedText(m.name, sizeof m.name)});
    }
    return items;
}

}  // namespace

QString serialiseControls(const ControlValues& values) {
    QStringList pairs;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        pairs << QString::number(it.key()) + QLatin1Char('=') + QString::number(it.value());
    return pairs.join(QLatin1Char(';'));
}

// A later pair replaces an earlier one with the same id, and a number outside 32 bits fails to
// convert, so its pair is dropped. "7=1;x=2;7=3" gives the single entry 7 to 3.
ControlValues parseControls(const QString& text) {
    ControlValues values;
    for (const QString& pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        if (parts.size() != 2) continue;
        bool idOk = false;
        bool valueOk = false;
        const quint32 id = parts[0].trimmed().toUInt(&idOk);
        const qint32 value = parts[1].trimmed().toInt(&valueOk);
        if (idOk && valueOk) values.insert(id, value);
    }
    return values;
}

QList<ControlInfo> listControls(int fd) {
    QList<ControlInfo> controls;
    v4l2_queryctrl q{};
    // With this flag the driver answers with the first control whose id is above the given one,
    // here above 0.
    q.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (v4l2_ioctl(fd, VIDIOC_QUERYCTRL, &q) == 0) {
        // The driver has put the found id into `q`, so the next request is built before `q` is
        // cleared, and also for controls the filter below leaves out.
        const quint32 next = q.id | V4L2_CTRL_FLAG_NEXT_CTRL;
        if (!(q.flags & V4L2_CTRL_FLAG_DISABLED) && q.type != V4L2_CTRL_TYPE_CTRL_CLASS &&
            storable(q)) {
            ControlInfo info;
            info.id = q.id;
            info.name = fixedText(q.name, sizeof q.name);
            info.kind = kindOf(q.type);
            info.minimum = q.minimum;
            info.maximum = q.maximum;
            info.step = q.step > 0 ? q.step : 1;
            info.defaultValue = q.default_value;
            info.readOnly = (q.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE |
                                        V4L2_CTRL_FLAG_GRABBED)) != 0;
            // A button has no value to read; its `value` stays 0.
            if (info.kind != ControlInfo::Kind::Button) {
                v4l2_control c{};
                c.id = q.id;
                info.value = v4l2_ioctl(fd, VIDIOC_G_CTRL, &c) == 0 ? c.value : q.default_value;
            }
            if (info.kind == ControlInfo::Kind::Menu) info.menuItems = menuItems(fd, q);
            controls.append(info);
        }
        q = v4l2_queryctrl{};
        q.id = next;
    }
    return controls;
}

Status setControl(int fd, quint32 id, qint32 value) {
    v4l2_control c{};
    c.id = id;
    c.value = value;
    if (v4l2_ioctl(fd, VIDIOC_S_CTRL, &c) == 0) return Status::success();
    // Saved first, since building the message may change errno.
    const int error = errno;
    return Status::ioError(QStringLiteral("The camera refused control %1 = %2: %3")
                               .arg(id)
                               .arg(value)
                               .arg(QString::fromLocal8Bit(std::strerror(error))));
}

ControlValues currentControls(int fd) {
    ControlValues values;
    for (const ControlInfo& info : listControls(fd)) {
        // Buttons are left out because setting one triggers its action.
        if (!info.readOnly && info.kind != ControlInfo::Kind::Button)
            values.insert(info.id, info.value);
    }
    return values;
}

int applyControls(int fd, const ControlValues& values) {
    // A control may take a value only once another is set (a manual exposure time
    // after the automatic exposure is turned off), so what is refused gets a second
    // try after the rest.
    ControlValues refused;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!setControl(fd, it.key(), it.value()).ok()) refused.insert(it.key(), it.value());
    }
    // Only second refusals count: if two controls are refused at first and one is then accepted,
    // the result is 1.
    int failed = 0;
    for (auto it = refused.cbegin(); it != refused.cend(); ++it) {
        if (!setControl(fd, it.key(), it.value()).ok()) ++failed;
    }
    return failed;
}

}  // namespace qnd::capture
