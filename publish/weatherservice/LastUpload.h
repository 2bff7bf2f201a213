#pragma once
// The last-upload file: when the weather service last accepted a record, kept across
// runs so that the next start can catch up on what was missed.
//
// "~/Library/Application Support/QNDTemp/QNDLastWundergroundUpload.plist", a
// property list holding a dictionary with one real number, "lastUploadTime": the
// record's time in seconds since 1970, kept to full double precision (at present-day
// times a single-precision value would be off by up to two minutes, and a catch-up
// would restart from a step already sent). The file is replaced atomically.
//
// Thread-safety: pure functions over one file; only the weather-service worker's
// thread reads or writes it.

#include <QString>

#include "platform/Status.h"

namespace qnd::publish::weatherservice {

/// The folder and the file, under the current home.
QString lastUploadFolder();
QString lastUploadFile();

/// The time stored in the file at `path`. NotFound when there is no file;
/// InvalidData when it is no property list, or has no "lastUploadTime" number.
Result<double> readLastUploadTime(const QString& path);

/// Replaces the file at `path` with `time_s` (the folder must exist).
Status writeLastUploadTime(const QString& path, double time_s);

}  // namespace qnd::publish::weatherservice
