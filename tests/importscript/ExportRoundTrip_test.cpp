// Exports of months 0 to 12 back, across both clock changes, the ends of months and
// missing months, imported by the shipped script into a fresh home: every exported
// minute comes back at its own minute with the values it was exported with, and no
// other minute is stored.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <map>

#include "importscript/importscript_fixture.h"
#include "store/export/ExportMonths_fixture.h"
#include "support/TestSupport.h"

namespace importscripttest {
namespace {

using sampleindex::MonthSlot;

// The quantities the export carries.
constexpr SampleField kExported[] = {SampleField::Temperature, SampleField::DewPoint,
                                     SampleField::WindSpeed,   SampleField::WindDirection,
                                     SampleField::Pressure,    SampleField::RainTotal};

class ExportRoundTripTest : public exporttest::ExportMonthsTest {};

TEST_F(ExportRoundTripTest, ExportsImportedIntoAFreshHomeGiveBackEachMinute) {
    struct WallMinute {
        int year, month, day, hour, minute;
        double instant() const { return at(year, month, day, hour, minute); }
        MonthSlot place() const { return {year, month, slotOf(day, hour, minute)}; }
    };
    struct Range {
        WallMinute from;
        WallMinute to;  ///< left out
    };
    // One file each, as the window writes them by default.
    const std::vector<Range> ranges = {
        {{2025, 12, 30, 0, 0}, {2026, 1, 2, 0, 0}},     // twelve months back, into missing months
        {{2026, 3, 28, 12, 0}, {2026, 3, 30, 0, 0}},    // the spring change
        {{2026, 10, 24, 12, 0}, {2026, 10, 26, 0, 0}},  // the autumn change
        {{2026, 10, 31, 22, 0}, {2026, 11, 1, 2, 0}},   // the end of a month
        {{2026, 11, 30, 22, 0}, {2026, 12, 1, 2, 0}},   // and of the next
        {{2026, 12, 16, 0, 0}, {2026, 12, 16, 10, 0}},  // today up to now
    };
    const QString work = qnd::test::makeScratchFolder(QStringLiteral("roundtrip"));
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    int exported = 0;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        dataexport::Request r = request(ranges[k].from.instant(), ranges[k].to.instant());
        r.showLocation = true;
        r.showHeader = true;
        int lines = 0;
        const QString path = work + QStringLiteral("/QND Export %1.txt").arg(k);
        ASSERT_TRUE(exporter_->write(path, exporter_->build(r, &lines)).ok());
        EXPECT_GT(lines, 0) << k;
        exported += lines;
    }
    const auto wasExported = [&ranges](const MonthSlot& minute) {
        for (const Range& r : ranges) {
            if (!(minute < r.from.place()) && minute < r.to.place()) return true;
        }
        return false;
    };

    std::map<std::pair<int, int>, std::unique_ptr<MonthData>> before;
    for (const Month& m : months()) {
        std::unique_ptr<MonthData> month = readMonth(0, m.year, m.month);
        ASSERT_NE(month, nullptr);
        before[std::make_pair(m.year, m.month)] = std::move(month);
    }
    dm_.reset();
    ASSERT_TRUE(QDir(DataPaths::dataFolder()).removeRecursively());

    const ScriptRun run = runImportScript(work);
    EXPECT_EQ(run.state.numberOfErrors(), 0) << run.output.constData();
    EXPECT_TRUE(run.state.statusText().startsWith(
        QStringLiteral("STATUS: done: %1 minutes imported into Location1").arg(exported)))
        << run.state.statusText().toStdString();

    // The months exported from, and no other.
    QStringList files;
    QDirIterator it(DataPaths::dataFolder(), {QStringLiteral("*.qn2")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << QFileInfo(it.next()).fileName();
    EXPECT_EQ(files.size(), static_cast<qsizetype>(months().size()))
        << files.join(' ').toStdString();

    int compared = 0;
    for (const Month& m : months()) {
        SCOPED_TRACE(testing::Message() << m.year << '-' << m.month);
        const MonthData& was = *before[std::make_pair(m.year, m.month)];
        const std::unique_ptr<MonthData> back = readMonth(0, m.year, m.month);
        ASSERT_NE(back, nullptr);
        for (int slot = 0; slot < was.samples.slotCount(); ++slot) {
            const bool stored =
                was.samples.validation(slot) == kGoodSample && wasExported({m.year, m.month, slot});
            ASSERT_EQ(back->samples.validation(slot) == kGoodSample, stored) << slot;
            if (!stored) continue;
            const DMSample a = was.samples.at(slot);
            const DMSample b = back->samples.at(slot);
            for (const SampleField field : kExported) {
                ASSERT_EQ(b.has(field), a.has(field)) << slot << ' ' << static_cast<int>(field);
                ASSERT_EQ(b.get(field), a.get(field)) << slot << ' ' << static_cast<int>(field);
            }
            ASSERT_EQ(b.get(SampleField::Temperature), static_cast<float>(slot));
            ++compared;
        }
    }
    EXPECT_EQ(compared, exported);
}

}  // namespace
}  // namespace importscripttest
