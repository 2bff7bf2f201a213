#pragma once
// Where a capture source writes its lines for the console trace. The web cam
// controller passes a function that routes them to its own trace, so the lines
// read the same whichever source produced them.
//
// Thread-safety: the sources call it on the main thread only.

#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace qnd::capture {

using Trace = std::function<void(const QString& line)>;

/// The lines every source writes, kept in one place so both sources write them alike.
inline constexpr const char* kOpenFailedLine = "QNDVideoController: Failed to open selected webcam";
inline constexpr const char* kAcquiredLine = "QNDVideoController: Acquired webcam.";
inline constexpr const char* kReleasedLine = "QNDVideoController: Webcam released.";

/// "Camera attributes = { Width = 320; Height = 240; ... }" from name/value pairs.
QString cameraAttributesLine(const QList<std::pair<QString, QString>>& attributes);

}  // namespace qnd::capture
