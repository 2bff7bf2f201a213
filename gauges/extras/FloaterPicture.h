#pragma once
// The floating conditions picture's choices, as pure functions: which picture a
// conditions text and rain rate call for, its night variant, where the picture
// lives among the program's resources, the cold tint, and where a dragged window
// may go.
//
// Picture names are the program's own ("rain.psd", "n rain.psd", "na.jpg"); the
// pictures behind them are PNG resources compiled into the program.
//
// Thread-safety: stateless; every function may be called from any thread.

#include <QImage>
#include <QPoint>
#include <QString>

namespace Floater {

/// The picture for a conditions text (plain words or coded report groups, letter
/// case ignored) and the newest rain rate in millimetres per hour, as kept.
QString pictureNameFor(const QString& conditions, float rainRate_mm_h);

/// True from 19:00 to 05:59.
bool isNightHour(int hour);

/// The night variant of a day picture's name.
QString nightName(const QString& dayName);

/// The picture shown when a location has no conditions text.
QString noConditionsName();

/// The resource path of a picture name; empty for a name the program has no
/// picture for.
QString resourcePath(const QString& pictureName);

/// The picture of that name; a null image when there is none.
QImage loadPicture(const QString& pictureName);

/// Every picture name the program has a picture for.
QStringList pictureNames();

/// The picture with a pale blue laid over its opaque parts, for a location below
/// one degree.
QImage coldTint(const QImage& picture);

/// Where a dragged window's top-left corner goes: the point pressed inside the
/// window (`pressInWindow`) stays under the mouse, but the top edge never rises
/// above the primary screen's available top.
QPoint dragTopLeft(QPoint pressInWindow, QPoint globalMouse, int screenAvailableTop);

}  // namespace Floater
