// The conditions text from the rules, the outside text and the manual override; the
// rules file, its defaults and what happens to a file that cannot be read.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/PropertyList.h"
#include "plugins/nowcaster/NowcasterRule.h"
#include "plugins/nowcaster/nowcaster_fixture.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

using qnd::test::PrintTo;

// ---- The default rules against channel values ----

struct ReadingCase {
    const char* name;
    float rain_mm_h;
    float cloudBase_ft;
    const char* expected;
};

// The fixture is already a gtest test class, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base.
class NowcasterDefaultRules : public NowcasterFixture,
                              public ::testing::WithParamInterface<ReadingCase> {};

// The readings are set after start(), so getCC has to read the channels when it is called and not
// keep values from start-up. The list is walked from the top and the first rule that holds gives
// the text.
TEST_P(NowcasterDefaultRules, GiveTheFirstHoldingRulesResult) {
    const ReadingCase& c = GetParam();
    Nowcaster& n = start();
    host.setValue(kRain, c.rain_mm_h);
    host.setValue(kCloudBase, c.cloudBase_ft);
    EXPECT_EQ(n.getCC(), QString::fromUtf8(c.expected));
}

// The default rules ask rain > 15, 10, 5 and 1 first, then cloud base > 4500 down to > 0. With
// 12.0 and 4600 the first rule fails and the second holds, so "Heavy Rain" hides the "Clear" that
// would also hold. A cloud base of 0 or -50 is not above even the last threshold, which leaves
// "N/A".
INSTANTIATE_TEST_SUITE_P(
    Readings, NowcasterDefaultRules,
    ::testing::Values(ReadingCase{"HeavyRainWhateverTheCloudBase", 12.0f, 4600.0f, "Heavy Rain"},
                      // "greater", not "greater or equal": exactly 15 is not torrential.
                      ReadingCase{"ExactlyFifteenIsStillHeavyRain", 15.0f, 0.0f, "Heavy Rain"},
                      ReadingCase{"AboveFifteenIsTorrential", 15.5f, 0.0f, "Torrential Rain"},
                      ReadingCase{"HighCloudBaseWithoutRainIsClear", 0.0f, 4600.0f, "Clear"},
                      ReadingCase{"NothingHoldsGivesNA", 0.0f, 0.0f, "N/A"},
                      ReadingCase{"NegativeCloudBaseGivesNA", 0.0f, -50.0f, "N/A"},
                      // A dead rain gauge and cloud-base calculation say nothing at all.
                      ReadingCase{"NoDataChannelsHoldNoRule", kNoChannelValue, kNoChannelValue,
                                  "N/A"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- One rule's comparison ----

struct CompareCase {
    const char* name;
    // Codes 0 to 5 mean equal, differs, greater, greater or equal, less, less or equal. The field
    // is a plain integer so that a case can also pass a code outside that range, as a rules file
    // could.
    std::int32_t operation;
    float channelValue;
    bool holds;
};

class NowcasterCompare : public NowcasterFixture,
                         public ::testing::WithParamInterface<CompareCase> {};

// check_rule is called directly on a hand-made rule, with no start() and no rules file. The
// threshold stays at 0.0, so the case's reading and operation alone decide. A rule that holds
// returns its result text, and one that does not returns an empty optional.
TEST_P(NowcasterCompare, HoldsAsItsOperationSays) {
    const CompareCase& c = GetParam();
    NowcasterRule rule;
    rule.result_string = QStringLiteral("Frost");
    rule.station_channel_number_1 = kTemperature;
    rule.value_1 = 0.0;
    rule.compare_operation_1 = c.operation;
    host.setValue(kTemperature, c.channelValue);
    const auto result = NowcasterRuleLogic::check_rule(rule, host);
    EXPECT_EQ(result.has_value(), c.holds);
    if (c.holds) {
        EXPECT_EQ(*result, QStringLiteral("Frost"));
    }
}

// Equality cases use a reading of 0.0, the threshold itself, because that is where "greater" and
// "greater or equal" part. The two unknown codes get 5.0, which would satisfy "differs", "greater"
// and "greater or equal", so falling back to one of those would show up here.
INSTANTIATE_TEST_SUITE_P(
    Operations, NowcasterCompare,
    ::testing::Values(CompareCase{"EqualHolds", 0, 0.0f, true},
                      CompareCase{"DiffersFails", 1, 0.0f, false},
                      CompareCase{"DiffersHolds", 1, 2.0f, true},
                      CompareCase{"GreaterFailsAtEquality", 2, 0.0f, false},
                      CompareCase{"GreaterOrEqualHoldsAtEquality", 3, 0.0f, true},
                      CompareCase{"LessHolds", 4, -3.0f, true},
                      CompareCase{"LessOrEqualHoldsAtEquality", 5, 0.0f, true},
                      CompareCase{"OperationSevenNeverHolds", 7, 5.0f, false},
                      CompareCase{"NegativeOperationNeverHolds", -1, 5.0f, false},
                      // A dead sensor must not look like a hard frost to a "below" rule.
                      CompareCase{"BelowRuleIgnoresNoData", 4, kNoChannelValue, false},
                      CompareCase{"DiffersRuleIgnoresNoData", 1, kNoChannelValue, false}),
    [](const auto& p) { return std::string(p.param.name); });

using NowcasterRuleText = NowcasterFixture;

// Both rules have the same condition, and 20 > 0 satisfies it. The first one therefore holds but
// has no text to give, and the walk must pass it by instead of answering with an empty string.
TEST_F(NowcasterRuleText, RuleWithoutResultLetsTheWalkGoOn) {
    Nowcaster& n = start();
    NowcasterRule empty = NowcasterRuleLogic::newRule(host);  // on the temperature, "> 0"
    NowcasterRule warm = empty;
    warm.result_string = QStringLiteral("Warm");
    // This replaces the ten defaults. The order matters: with "Warm" in front, the empty rule
    // would never be reached.
    state().setRules({empty, warm});
    host.setValue(kTemperature, 20.0f);
    // Confirms that the empty rule really looks at the temperature. On another channel its
    // condition might fail, and the walk would go on for a different reason than the one tested.
    EXPECT_EQ(empty.station_channel_number_1, kTemperature);
    EXPECT_EQ(n.getCC(), QStringLiteral("Warm"));
}

// ---- The outside text and the manual override ----

TEST_F(NowcasterRuleText, OutsideTextShowsInTheWindowLineButNeverInGetCC) {
    Nowcaster& n = start();
    // 4600 is above the 4500 of the "Clear" rule, so the rules have an answer of their own to set
    // against the outside text.
    host.setValue(kCloudBase, 4600.0f);
    n.setCC(QStringLiteral("Fog"));
    // This has to be asked before getCC, which discards the outside text as it answers from the
    // rules.
    EXPECT_EQ(n.getCC1(), QStringLiteral("Fog (Ext)"));
    EXPECT_EQ(n.getCC(), QStringLiteral("Clear"));
    // Dropped by that getCC: the window's line shows the rules again.
    EXPECT_EQ(n.getCC1(), QStringLiteral("Clear"));
    // The text is set again because the getCC above dropped it. Passing nullopt then withdraws it
    // with no getCC in between.
    n.setCC(QStringLiteral("Fog"));
    n.setCC(std::nullopt);
    EXPECT_EQ(n.getCC1(), QStringLiteral("Clear"));
}

// No timer is involved: getCC compares the expiry with the clock when it is asked, and switches
// the override off itself once that time has passed.
TEST_F(NowcasterRuleText, ManualOverrideHoldsUntilItsExpiryOnTheClock) {
    Nowcaster& n = start();
    host.setValue(kRain, 12.0f);
    state().setOverrideString(QStringLiteral("Snow"));
    // The expiry is an absolute time in seconds on the fixture's clock, here two hours ahead, and
    // not a duration.
    state().setManualOverride(true, clock.now() + 7200.0);
    EXPECT_EQ(n.getCC(), QStringLiteral("Snow"));
    clock.advance(7200.0);
    EXPECT_EQ(n.getCC(), QStringLiteral("Snow")) << "the expiry moment itself has not passed";
    EXPECT_FALSE(host.logged(QStringLiteral("Manual current conditions override switched off.")));
    clock.advance(1.0);
    // At 7201 seconds the override is over. The same call clears the flag, logs the change and
    // falls through to the rules, where 12 > 10 gives "Heavy Rain".
    EXPECT_EQ(n.getCC(), QStringLiteral("Heavy Rain"));
    EXPECT_FALSE(state().getManualOverride());
    EXPECT_EQ(host.log().count(QStringLiteral("Manual current conditions override switched off.")),
              1);
    // A further call finds the flag already off, so the message must still have been logged just
    // once.
    EXPECT_EQ(n.getCC(), QStringLiteral("Heavy Rain"));
    EXPECT_EQ(host.log().count(QStringLiteral("Manual current conditions override switched off.")),
              1);
}

// ---- The rules file ----

TEST_F(NowcasterRuleText, DefaultsFileReadsInPythonAsTenRulesInOrder) {
    Nowcaster& n = start();
    // 2.0 is above 1 but not above 5, so the three heavier rain rules fail and the fourth answers.
    host.setValue(kRain, 2.0f);
    EXPECT_EQ(n.getCC(), QStringLiteral("Light Rain"));
    ASSERT_TRUE(QFile::exists(rulesPath));
    EXPECT_TRUE(host.logged(QStringLiteral("QND Nowcaster initialising.")));

    // Python's plistlib reads the file independently of the plug-in's own reader. Each rule must
    // have exactly the nine keys, and the types are compared with "is", so a threshold of 15
    // written as an integer instead of a real would fail. The second condition's fields must hold
    // the same filler values in each rule.
    const QByteArray script = R"PY(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    rules = plistlib.load(f)
assert isinstance(rules, list), type(rules)
types = {'rule_name': str, 'result_string': str, 'station_channel_number_1': int,
         'value_1': float, 'compare_operation_1': int, 'logical_operation': int,
         'station_channel_number_2': int, 'value_2': float, 'compare_operation_2': int}
for r in rules:
    assert set(r) == set(types), sorted(r)
    for k, t in types.items():
        assert type(r[k]) is t, (k, type(r[k]))
    assert (r['compare_operation_1'], r['logical_operation'], r['station_channel_number_2'],
            r['value_2'], r['compare_operation_2']) == (2, 0, -1, 0.0, 2), r
for r in rules:
    print('%s|%s|%d|%g' % (r['rule_name'], r['result_string'], r['station_channel_number_1'],
                           r['value_1']))
)PY";
    QByteArray out;
    QByteArray err;
    // A failed assert in the script ends Python with a non-zero exit code, and its traceback
    // arrives in err, which is shown with the failure.
    ASSERT_EQ(
        runProgram(QStringLiteral("python3"),
                   {QStringLiteral("-c"), QString::fromUtf8(script), rulesPath}, {}, &out, &err),
        0)
        << err.toStdString();
    // Each line is name, result, channel number and threshold, where %g prints 15.0 as 15. The
    // order is part of the check: within a channel the thresholds fall, because the first rule
    // that holds wins. With "Light Rain" on top, a reading of 12 would never get as far as "Heavy
    // Rain".
    const QStringList expected = {
        QStringLiteral("Torrential Rain|Torrential Rain|0|15"),
        QStringLiteral("Heavy Rain|Heavy Rain|0|10"),
        QStringLiteral("Rain|Rain|0|5"),
        QStringLiteral("Light Rain|Light Rain|0|1"),
        QStringLiteral("Clear|Clear|2|4500"),
        QStringLiteral("Scattered Clouds|Scattered Clouds|2|4000"),
        QStringLiteral("Light Clouds|Light Clouds|2|2000"),
        QStringLiteral("Cloudy|Cloudy|2|1500"),
        QStringLiteral("Overcast|Overcast|2|600"),
        QStringLiteral("Heavy Clouds|Heavy Clouds|2|0"),
    };
    // The output ends with a newline, which would otherwise add an empty last entry to the list.
    EXPECT_EQ(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

TEST_F(NowcasterRuleText, RulesFileWrittenByPythonIsFollowed) {
    const QByteArray script = R"PY(
import plistlib, sys
rule = dict(rule_name='Always', result_string='Breezy', station_channel_number_1=1,
            value_1=-1000.0, compare_operation_1=2, logical_operation=0,
            station_channel_number_2=-1, value_2=0.0, compare_operation_2=2)
keyed = dict(rule, rule_name='Heavy Rain Rule Name', result_string='Heavy Rain',
             value_1=10.0)
with open(sys.argv[1], 'wb') as f:
    plistlib.dump([rule, keyed], f)
)PY";
    // The file has to be in place before start(), which writes the defaults when it finds none.
    ASSERT_EQ(runProgram(QStringLiteral("python3"),
                         {QStringLiteral("-c"), QString::fromUtf8(script), rulesPath}),
              0);
    Nowcaster& n = start();
    // "Breezy" is not a result of any default rule, so this answer can come only from the file.
    EXPECT_EQ(n.getCC(), QStringLiteral("Breezy"));
    // An assertion that stops the test, since the next lines index into the list.
    ASSERT_EQ(state().getCurrentRules().size(), 2);
    EXPECT_EQ(state().getCurrentRules()[0].rule_name, QStringLiteral("Always"));
    // A default rule saved under its string-table key shows its name.
    EXPECT_EQ(state().getCurrentRules()[1].rule_name, QStringLiteral("Heavy Rain"));
    // A file that was accepted must not have been moved aside as damaged.
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.bad*")}, QDir::Files).isEmpty());
}

TEST_F(NowcasterRuleText, WithoutRainRateChannelNoDefaultsAreMade) {
    // The channels are replaced before start() because the defaults are made during start-up and
    // need the rain rate channel.
    host.setChannels({{ChannelType::OutsideTemperature, QStringLiteral("Temperature"), 1.0f}});
    Nowcaster& n = start();
    EXPECT_EQ(n.getCC(), QStringLiteral("N/A"));
    EXPECT_TRUE(state().getCurrentRules().isEmpty());
    EXPECT_TRUE(host.logged(QStringLiteral(
        "ERROR: Current Conditions Plug-in: Could not find rain rate channel! Aborting init.")));
    // A file is still written, with an empty list as its root, so it reads back as a valid
    // property list with no rules.
    const PropertyListResult file = readPropertyListFile(rulesPath);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.value, QVariant(QVariantList{}));
}

TEST_F(NowcasterRuleText, UnwritableFolderIsLoggedAndRulesStillWork) {
    // The rules file's parent is itself an ordinary file, so the path cannot be created whatever
    // permissions the test runs with. It has to be set before start() uses it.
    rulesPath = folder + QStringLiteral("/no-such-folder/file-in-the-way/rules.plist");
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/no-such-folder/file-in-the-way"), "x"));
    Nowcaster& n = start();
    host.setValue(kRain, 6.0f);
    // 6 > 5 gives "Rain": the defaults work from memory although they could not be saved.
    EXPECT_EQ(n.getCC(), QStringLiteral("Rain"));
    EXPECT_TRUE(host.logged(QStringLiteral(
        "ERROR: Current Conditions Plug-in: Could not create Current Conditions rules file.")));
}

// ---- A file that cannot be read is kept, never overwritten ----

struct DamagedCase {
    const char* name;
    // Kept as bytes, so the file that was moved aside can be compared exactly with what was
    // written.
    QByteArray content;
};

class NowcasterDamagedFile : public NowcasterFixture,
                             public ::testing::WithParamInterface<DamagedCase> {};

// The damaged content must survive under the ".bad" name while the original path receives a fresh,
// readable file with the ten defaults. If the defaults were written first, the user's rules would
// be lost.
TEST_P(NowcasterDamagedFile, IsMovedAsideBeforeTheDefaultsAreWritten) {
    const DamagedCase& c = GetParam();
    ASSERT_TRUE(writeFile(rulesPath, c.content));
    Nowcaster& n = start();
    host.setValue(kRain, 12.0f);
    EXPECT_EQ(n.getCC(), QStringLiteral("Heavy Rain"));

    const QString bad = rulesPath + QStringLiteral(".bad");
    ASSERT_TRUE(QFile::exists(bad));
    EXPECT_EQ(readFile(bad), c.content);
    EXPECT_EQ(state().getCurrentRules().size(), 10);
    EXPECT_TRUE(readPropertyListFile(rulesPath).ok());
    // Named to the user: in the log and in the settings window's problem line.
    EXPECT_FALSE(state().problem().isEmpty());
    EXPECT_TRUE(state().problem().contains(bad)) << state().problem().toStdString();
    EXPECT_TRUE(host.logged(state().problem()));
}

// The first two cases fail as XML. The other two are well-formed property lists of the wrong
// shape, a dictionary as the root and a string where a rule belongs, so successful parsing alone
// must not count as a readable rules file.
INSTANTIATE_TEST_SUITE_P(
    Contents, NowcasterDamagedFile,
    ::testing::Values(
        DamagedCase{"NotAPropertyList", QByteArray("this is not XML at all")},
        DamagedCase{"CutShort", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                                           "<dict><key>rule_name</key><string>Mine")},
        DamagedCase{"RootIsNoList",
                    QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>")},
        DamagedCase{"RuleIsNoDictionary", QByteArray("<?xml version=\"1.0\"?><plist "
                                                     "version=\"1.0\"><array><string>x</string>"
                                                     "</array></plist>")}),
    [](const auto& p) { return std::string(p.param.name); });

// With ".bad" already taken, the next damaged file goes to ".bad.1", and the earlier copy keeps
// its content.
TEST_F(NowcasterRuleText, SecondDamagedFileDoesNotReplaceTheFirstEvidence) {
    ASSERT_TRUE(writeFile(rulesPath + QStringLiteral(".bad"), "first"));
    ASSERT_TRUE(writeFile(rulesPath, "second"));
    start();
    EXPECT_EQ(state().getCurrentRules().size(), 10);
    EXPECT_EQ(readFile(rulesPath + QStringLiteral(".bad")), QByteArray("first"));
    EXPECT_EQ(readFile(rulesPath + QStringLiteral(".bad.1")), QByteArray("second"));
}

}  // namespace
}  // namespace qnd::test
