#pragma once
// The station's months as the data export and the import script meet them: months
// 0, 1, 2, 9 and 12 back from 10:00 on 16 December 2026 (Europe/London), each minute
// telling its own slot and month (SlotMonths_fixture.h). The current month holds
// the minutes before now; October holds the autumn change and March the spring one;
// the cache reaches back to October, and January, February and April to September
// 2026 are missing, so March and December 2025 lie behind missing months.

#include <memory>
#include <vector>

#include "store/DataManager_fixture.h"
#include "store/SlotMonths_fixture.h"
#include "store/export/DataExport.h"

namespace exporttest {

class ExportMonthsTest : public dmtest::DataManagerTest {
protected:
    struct Month {
        int year;
        int month;
        int endSlot;  ///< -1: the whole month
    };

    void SetUp() override {
        DataManagerTest::SetUp();
        zone_.reset();
        zone_ = std::make_unique<storetest::ScopedTimeZone>("Europe/London");
        for (const Month& m : months()) {
            const int written = slotmonths::writeSlotMonth(monthFile(0, m.year, m.month), m.year,
                                                           m.month, m.endSlot);
            ASSERT_GT(written, 0);
            stored_ += written;
        }
        dm_ = startAt(0, now());
        setInUse(1, false);
        setInUse(2, false);
        exporter_ = std::make_unique<dataexport::DataExporter>(
            *defaults_, host_,
            [this](int location) { return location == 0 ? dm_.get() : nullptr; });
    }

    static double now() { return at(2026, 12, 16, 10, 0); }
    static std::vector<Month> months() {
        return {{2026, 12, slotOf(16, 10, 0)},
                {2026, 11, -1},
                {2026, 10, -1},
                {2026, 3, -1},
                {2025, 12, -1}};
    }

    /// The export of the station's location: every item ticked, no names or headers.
    dataexport::Request request(double from, double to) const {
        dataexport::Request r;
        r.from = from;
        r.to = to;
        r.ticks.fill(true);
        r.locationMenu = 0;
        r.showLocation = false;
        r.showHeader = false;
        r.createdAt = now();
        return r;
    }

    std::unique_ptr<QNDDataManager> dm_;
    std::unique_ptr<dataexport::DataExporter> exporter_;
    int stored_ = 0;  ///< minutes written into the months
};

}  // namespace exporttest
