/*
 * Builds a fresh archive under a fixed clock, then exports February 2024 from it through a second
 * data manager.
 */
#include "bench/support/BenchExport.h"

#include "bench/support/BenchArchive.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"

namespace bench {

dataexport::Request februaryExport(double now) {
    dataexport::Request request;
    request.from = storecal::localMidnight(2024, 2, 1);
    request.to = storecal::localMidnight(2024, 3, 1);
    request.ticks.fill(true);
    request.locationMenu = 0;
    request.createdAt = now;
    return request;
}

// For the 60 days to cover all of February, now must lie between 1 March and about 1 April 2024.
bool writeFebruaryExport(qnd::Defaults& defaults, double now, const QString& path) {
    for (int location = 1; location <= 3; ++location)
        defaults.set(qnd::setting::LocationInUse(location), location == 1);
    qnd::ManualClock clock(now);
    qnd::Clock::setShared(&clock);
    QuietHost host;
    {
        // Scoped so that the writer is gone before the reading manager for the same location is
        // created.
        QNDDataManager writer(0, host, defaults);
        writeMinuteArchive(writer, now, 60);
    }
    QNDDataManager dm(0, host, defaults);
    dm.init();
    dataexport::DataExporter exporter(defaults, host,
                                      [&](int location) { return location == 0 ? &dm : nullptr; });
    const bool written = exporter.write(path, exporter.build(februaryExport(now))).ok();
    // The shared pointer must be cleared before the local clock goes out of scope.
    qnd::Clock::setShared(nullptr);
    return written;
}

}  // namespace bench
