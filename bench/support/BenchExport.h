#pragma once
// The data export the benchmarks measure and feed on: February 2024 of the station's
// location, every item ticked, out of the shared minute archive.
//
// Thread-safety: the benchmark's thread.

#include <QString>

#include "store/export/DataExport.h"

namespace qnd {
class Defaults;
}

namespace bench {

/// The request for February 2024, location 1, all eight items, made at `now`.
dataexport::Request februaryExport(double now);

/// Writes the 60-day archive up to `now` for location 1 (in use alone in `defaults`),
/// exports February 2024 into `path` and returns whether it was written.
bool writeFebruaryExport(qnd::Defaults& defaults, double now, const QString& path);

}  // namespace bench
