// End to end: the real QND2 loads the program's own application plug-ins at start-up
// and says so in its log; with a rules file of one rule that always holds (written by
// Python's plistlib, as an outside program would), every minute it stores carries
// that rule's result as its conditions text.

#include <gtest/gtest.h>

#include "app/qnd2_fixture.h"
#include "store/MonthFile.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

const SettingsList kSimulatorSettings = {
    {QStringLiteral("seed"), QStringLiteral("11")},
    {QStringLiteral("archive_records"), QStringLiteral("0")},
    {QStringLiteral("loop_interval_ms"), QStringLiteral("2000")},
};

// Any channel 0 value a working station gives is above -9000; a channel without data
// holds no rule at all.
const char kRulesScript[] = R"PY(
import plistlib, sys
rule = dict(rule_name='Always', result_string='Breezy Test Weather',
            station_channel_number_1=0, value_1=-9000.0, compare_operation_1=2,
            logical_operation=0, station_channel_number_2=-1, value_2=0.0,
            compare_operation_2=2)
with open(sys.argv[1], 'wb') as f:
    plistlib.dump([rule], f)
)PY";

using QND2PlugIns = QND2Test;

TEST_F(QND2PlugIns, NowcasterLoadsAndItsRuleNamesEveryStoredMinute) {
    ASSERT_TRUE(startSimulator(kSimulatorSettings)) << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-plugins-home"));
    ASSERT_TRUE(writeSettings(home, quietSettings()));
    const QString rules = home + QStringLiteral("/Library/QNDData/QNDCurrentConditionsRules.plist");
    ASSERT_TRUE(writeFile(rules, {}));
    ASSERT_EQ(runProgram(QStringLiteral("python3"),
                         {QStringLiteral("-c"), QString::fromLatin1(kRulesScript), rules}),
              0);
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    ASSERT_TRUE(pollUntil([&] { return output().contains(QLatin1String("QND is running...")); },
                          kStartUpLimit_ms))
        << "QND2 did not complete its start-up\n"
        << diagnosis();
    for (const char* line : {"QND Plugin Manager loading...", "QND Nowcaster initialising.",
                             "QNDPlugInManager: Loaded Nowcaster."}) {
        EXPECT_TRUE(output().contains(QString::fromLatin1(line))) << line << "\n" << diagnosis();
    }
    EXPECT_FALSE(output().contains(QLatin1String("not able to find a valid QNDPlugIns folder")));

    ASSERT_TRUE(pollUntil([&] { return storedLines(home) >= 1; }, kSamplesLimit_ms))
        << "no minute was stored\n"
        << diagnosis();
    int minutes = 0;
    for (const MonthFileFound& file : monthFiles(home)) {
        const monthfile::ReadResult read =
            monthfile::readMonthFile(file.path, file.month, file.year, nullptr);
        ASSERT_EQ(read.status, monthfile::ReadStatus::Ok);
        const MonthSamples& month = read.month->samples;
        for (int slot = 0; slot < month.slotCount(); ++slot) {
            const DMSample& d = month.at(slot);
            if (d.validation == kNoSample || d.validation == kFillCopy) continue;
            ++minutes;
            EXPECT_EQ(month.record(slot).conditions, "Breezy Test Weather") << "slot " << slot;
        }
    }
    EXPECT_GE(minutes, 1);
    // The user's rules file was followed, not replaced.
    EXPECT_TRUE(readFile(rules).contains("Breezy Test Weather"));
}

}  // namespace
}  // namespace qnd::test
