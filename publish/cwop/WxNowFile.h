#pragma once
// WXNOW.txt: the latest CWOP report as a file in the web folder, for programs and
// pages that read a station's current weather from it. The file holds the report
// line alone, "\r\n" included, and is replaced whole at every report.
//
// Thread-safety: may be called from any thread; two writers leave one whole file.

#include <QByteArray>
#include <QString>

#include "platform/Status.h"

namespace qnd::publish::cwop {

/// WXNOW.txt in `webFolder`.
QString wxNowPath(const QString& webFolder);

/// Makes `webFolder` when it is missing and replaces WXNOW.txt there atomically.
/// A failure's message is the line for the CWOP log.
qnd::Status saveWxNow(const QString& webFolder, const QByteArray& report);

}  // namespace qnd::publish::cwop
