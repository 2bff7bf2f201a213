// The test archive: the settings of a debug location and the generated months.

#include <gtest/gtest.h>

#include "store/DataManager_fixture.h"

namespace {

using dmtest::DataManagerTest;
using dmtest::Host;

// Checks both debug helpers by reading back what they left on disk: the settings through a second
// qnd::Defaults on the same file, the generated months through the month file reader and then
// through a manager set up later on top of them.
class DataManagerArchiveTest : public DataManagerTest {};

TEST_F(DataManagerArchiveTest, SetLocationForTestWritesTheFourSettings) {
    setInUse(1, false);
    auto dm = make(1);
    dm->setLocationForTest();
    // A second object on the same file sees what was written out, so a setting held in memory
    // alone would fail here. YES replaces the not-in-use state set above.
    qnd::Defaults reread(defaults_->filePath());
    EXPECT_EQ(reread.stringForKey(QStringLiteral("Location2_URL1")), QStringLiteral("No URL"));
    EXPECT_EQ(reread.stringForKey(QStringLiteral("Location2")), QStringLiteral("Debug Location 2"));
    EXPECT_EQ(reread.stringForKey(QStringLiteral("Location2InUse")), QStringLiteral("YES"));
    EXPECT_EQ(reread.stringForKey(QStringLiteral("Location2decoderName1")),
              QStringLiteral("No Decoder"));
    EXPECT_TRUE(dm->isLocationInUse());
}

TEST_F(DataManagerArchiveTest, GeneratedMonthsAreWholeMonthsOfTestMinutes) {
    clock_.setNow(at(2024, 6, 15, 12, 0));
    // An existing month of the archive's years is overwritten.
    writeMonth(1, 2001, 3, {{0, 25.0f}});
    auto dm = make(1);
    QNDDataManagerTestAccess::generateDebugArchiveYears(*dm, 2001, 2001);
    EXPECT_TRUE(
        Host::has(host_.logs, QStringLiteral("Created test data for year 2001, location 2")));

    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        const QString path = monthFile(1, 2001, month);
        EXPECT_EQ(monthfile::get_number_of_entries_from_qn2_file(path),
                  storecal::daysInMonth(2001, month) * 1440);
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".hrs")));
    }
    auto march = readMonth(1, 2001, 3);
    ASSERT_TRUE(march);
    // Slot 0 held 25.0 before the run, so 0.0 there shows the overwrite; 44639 is the last minute
    // of a 31-day month (31 * 1440 - 1).
    for (const int slot : {0, 1, 20000, 44639}) {
        SCOPED_TRACE(slot);
        const SampleRecord s = march->samples.record(slot);
        EXPECT_EQ(s.core.validation, kGoodSample);
        EXPECT_FLOAT_EQ(s.get(SampleField::Temperature), 0.0f);
        EXPECT_FLOAT_EQ(s.get(SampleField::Pressure), 0.0f);
        EXPECT_FLOAT_EQ(s.get(SampleField::RainTotal), 0.0f);
        EXPECT_EQ(s.conditions, "N/A");
    }

    // A set-up in the January after reaches back through the whole year.
    auto later = startAt(1, at(2002, 1, 3, 12, 5));
    // 3 January 12:05 is slot 3605, so January takes 3606 indexes; the 365 days of 2001 add 525600
    // minutes, and each of its 12 months one extra index.
    EXPECT_EQ(later->getOldestIndex(), slotOf(3, 12, 5) + 1 + 525600 + 12);
    EXPECT_EQ(later->getSampleByIndex(later->getOldestIndex() - 1).validation, kGoodSample);
}

}  // namespace
