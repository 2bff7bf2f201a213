// Evaluating rules: the text conditions' word matching, the numeric tests on the
// current values and their changes, the joins without short cut, and the number
// a rule's text holds.

#include "alerts/rules/RuleEvaluation.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

RuleDictionary ruleOf(std::array<RuleConditionRecord, 3> conditions, int logic1 = 0, int logic2 = 0,
                      int locationMenu = 0) {
    RuleDictionary rule;
    rule.conditions = std::move(conditions);
    rule.logical1Menu = logic1;
    rule.logical2Menu = logic2;
    rule.locationMenu = locationMenu;
    return rule;
}

RuleConditionRecord cond(int var, int test, const char* text) {
    return {var, test, QString::fromUtf8(text)};
}

}  // namespace

TEST(RuleEvaluation, TextConditionsMatchWholeWordsIgnoringCase) {
    struct Case {
        const char* conditions;  // nullptr: the location has no text at all
        int test;
        const char* ruleText;
        bool expected;
    };
    const Case cases[] = {
        {"Mostly Sunny", 0, "sunny", true},
        {"Mostly Sunny", 2, "sunny", false},
        {"Mostly Sunny", 2, "mostly sunny", true},
        {"Mostly Sunny", 3, "mostly sunny", false},
        {"Sunny, warm", 0, "sunny", false},          // the comma stays part of the word
        {"Mostly Sunny", 0, "mostly sunny", false},  // several words never equal one word
        {"Mostly  Sunny", 0, "", true},              // two blanks give an empty word
        {"Rain", 1, "rain", false},
        {"Light rain", 1, "snow", true},
        {nullptr, 0, "rain", false},
        {nullptr, 1, "rain", true},
        {nullptr, 2, "rain", false},
        {nullptr, 3, "rain", true},
    };
    for (const Case& c : cases) {
        CurrentAlertData data;
        if (c.conditions) data.currentConditionsStr = QString::fromUtf8(c.conditions);
        SCOPED_TRACE(std::string(c.conditions ? c.conditions : "(none)") + " / " +
                     std::to_string(c.test) + " / " + c.ruleText);
        EXPECT_EQ(runRule(0, c.test, QString::fromUtf8(c.ruleText), 0.0f, data), c.expected);
    }
}

TEST(RuleEvaluation, NumericConditionsCompareCurrentValuesAndChanges) {
    CurrentAlertData data;
    data.currentTemperature = 25.0f;
    data.deltaTemperature = -2.5f;
    data.currentDailyRain = 4.0f;
    data.currentHumidity = 80.0f;
    data.deltaHumidity = 6.0f;
    struct Case {
        int var, test;
        float value;
        bool expected;
    };
    const Case
        cases[] =
            {
                {1, 4, 20.0f, true}, {1, 4, 25.0f, false},  // strict
                {1, 5, 30.0f, true}, {1, 5, 25.0f, false},
                {1, 7, 2.0f, true},  // fallen by more than 2: -2.5 < -2
                {1, 7, 3.0f, false}, {1, 6, -3.0f, true},
                {8, 6, 0.0f, false},  // the daily rain's change is always 0
                {8, 6, -1.0f, true}, {8, 7, -1.0f, true},
                {8, 7, 1.0f, false}, {11, 4, 79.0f, true},
                {11, 6, 5.0f, true},
            };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.var) + " / " + std::to_string(c.test) + " / " +
                     std::to_string(c.value));
        EXPECT_EQ(runRule(c.var, c.test, QString(), c.value, data), c.expected);
    }
}

// A quantity the location does not measure has no current value: neither above nor
// below holds, whatever the number, while its change is still compared as known.
TEST(RuleEvaluation, AQuantityWithoutACurrentValueIsNeitherAboveNorBelow) {
    CurrentAlertData data;
    data.currentTemperature = 25.0f;
    data.deltaInternalTemperature = 1.5f;
    struct Case {
        int var, test;
        float value;
        bool expected;
    };
    const Case cases[] = {
        {5, 5, 5.0f, false}, {5, 4, -100.0f, false}, {5, 6, 1.0f, true},     {10, 5, 1.0f, false},
        {9, 5, 1.0f, false}, {8, 5, 1.0f, false},    {11, 5, 100.0f, false}, {1, 5, 30.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.var) + " / " + std::to_string(c.test) + " / " +
                     std::to_string(c.value));
        EXPECT_EQ(runRule(c.var, c.test, QString(), c.value, data), c.expected);
    }
}

// With no reading an hour old the data manager marks each change as unknown; a
// change condition then does not hold, whichever way round its number is.
TEST(RuleEvaluation, ChangeConditionsDoNotHoldWithoutAReadingAnHourOld) {
    CurrentAlertData data;
    data.currentTemperature = 25.0f;
    data.deltaTemperature = kNoChangeKnown;
    data.deltaDewpoint = kNoChangeKnown;
    data.deltaPressure = kNoChangeKnown;
    data.deltaWindspeed = kNoChangeKnown;
    data.deltaInternalTemperature = kNoChangeKnown;
    data.deltaHeatIndex = kNoChangeKnown;
    data.deltaRainRate = kNoChangeKnown;
    data.deltaHumidity = kNoChangeKnown;
    data.deltaSolar = kNoChangeKnown;
    data.deltaUV = kNoChangeKnown;
    struct Case {
        int var, test;
        float value;
        bool expected;
    };
    const Case cases[] = {
        {1, 6, 5.0f, false},   // risen by more than 5
        {1, 7, 5.0f, false},   // fallen by more than 5
        {1, 6, -5.0f, false},  // a negative number holds for any change known
        {1, 7, -5.0f, false},  {2, 6, 1.0f, false},
        {3, 6, 1.0f, false},   {4, 7, 1.0f, false},
        {5, 6, 1.0f, false},   {6, 6, 1.0f, false},
        {7, 6, 1.0f, false},   {9, 6, 1.0f, false},
        {10, 6, 1.0f, false},  {11, 6, 1.0f, false},
        {11, 7, -1.0f, false}, {1, 4, 20.0f, true},  // the current value is still compared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.var) + " / " + std::to_string(c.test) + " / " +
                     std::to_string(c.value));
        EXPECT_EQ(runRule(c.var, c.test, QString(), c.value, data), c.expected);
    }
    // The wind direction's mark is minus ten million: unknown as well.
    data.deltaTemperature = -kNoChangeKnown;
    EXPECT_FALSE(runRule(1, 7, QString(), 5.0f, data));
    EXPECT_FALSE(runRule(1, 6, QString(), -5.0f, data));
    // A rule joining a change with a current value holds only through the latter.
    EXPECT_FALSE(testRuleWithDict(ruleOf({cond(1, 6, "5"), cond(1, 4, "20"), {}}, 1), data));
    EXPECT_TRUE(testRuleWithDict(ruleOf({cond(1, 6, "5"), cond(1, 4, "20"), {}}, 2), data));
}

TEST(RuleEvaluation, CodesOutsideTheTablesTraceAndGiveNo) {
    CurrentAlertData data;
    data.currentConditionsStr = QStringLiteral("Sunny");
    QStringList trace;
    const RuleTrace keep = [&trace](const QString& line) { trace.append(line); };

    EXPECT_FALSE(runRule(0, 5, QStringLiteral("Sunny"), 0.0f, data, keep));
    ASSERT_EQ(trace.size(), 1);
    EXPECT_EQ(trace.last(), QStringLiteral("Hit default in QNDRulesController:runRule in "
                                           "varConditionMenu (0 to 3) processing. Please report "
                                           "this to Quillmoor."));
    EXPECT_FALSE(runRule(1, 2, QString(), 0.0f, data, keep));
    EXPECT_EQ(trace.last(), QStringLiteral("Hit default in QNDRulesController:runRule in "
                                           "varConditionMenu processing. Please report this to "
                                           "Quillmoor."));
    // An unknown quantity has no value: nothing compares with it.
    EXPECT_FALSE(runRule(12, 5, QString(), 1.0f, data, keep));
    EXPECT_EQ(trace.last(), QStringLiteral("Hit default in QNDRulesController:runRule in varMenu "
                                           "processing. Please report this to Quillmoor."));
}

TEST(RuleEvaluation, JoinsRunLeftToRightWithoutShortCut) {
    CurrentAlertData data;
    data.currentTemperature = 10.0f;
    data.currentConditionsStr = QStringLiteral("Rain");
    const RuleConditionRecord yes = cond(1, 4, "5");  // 10 > 5
    const RuleConditionRecord no = cond(1, 4, "50");
    const RuleConditionRecord traced = cond(1, 9, "1");  // a code that traces when evaluated
    struct Case {
        RuleConditionRecord c1, c2, c3;
        int l1, l2;
        bool expected;
        int traces;
    };
    const Case cases[] = {
        {yes, no, no, 0, 1, true, 0},       // logical1 0: only condition 1 counts
        {yes, no, no, 1, 0, false, 0},      // AND
        {no, yes, no, 2, 0, true, 0},       // any other value: OR
        {yes, no, yes, 1, 2, true, 0},      // (yes AND no) OR yes
        {no, yes, no, 2, 1, false, 0},      // (no OR yes) AND no
        {no, traced, no, 1, 0, false, 1},   // AND with a false first: the second still runs
        {yes, no, traced, 1, 1, false, 1},  // and the third too
    };
    for (const Case& c : cases) {
        QStringList trace;
        const bool value = testRuleWithDict(ruleOf({c.c1, c.c2, c.c3}, c.l1, c.l2), data,
                                            [&trace](const QString& l) { trace.append(l); });
        EXPECT_EQ(value, c.expected) << c.l1 << "/" << c.l2;
        EXPECT_EQ(trace.size(), c.traces) << c.l1 << "/" << c.l2;
    }
}

TEST(RuleEvaluation, TheRulesNumberIsReadFromTheStartOfItsText) {
    struct Case {
        const char* text;
        std::optional<float> number;
    };
    const Case cases[] = {
        {"3.5 mm", 3.5f},   {"12abc", 12.0f},    {"  -2", -2.0f},
        {"+.5", 0.5f},      {"5.", 5.0f},        {"warm", std::nullopt},
        {"", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanLeadingNumber(QString::fromUtf8(c.text)), c.number) << c.text;

    // A numeric condition whose text holds no number cannot hold, either way round.
    CurrentAlertData data;
    data.currentTemperature = 10.0f;
    EXPECT_FALSE(testRuleWithDict(ruleOf({cond(1, 4, "warm"), {}, {}}), data));
    EXPECT_FALSE(testRuleWithDict(ruleOf({cond(1, 5, "warm"), {}, {}}), data));
    EXPECT_TRUE(testRuleWithDict(ruleOf({cond(1, 4, "5 degrees"), {}, {}}), data));
}

TEST(RuleEvaluation, LocationMasksAndTheLocationFilter) {
    // Menu index m covers the locations whose bit is set in m + 1.
    const bool covers[7][3] = {{true, false, false}, {false, true, false}, {true, true, false},
                               {false, false, true}, {true, false, true},  {false, true, true},
                               {true, true, true}};
    for (int m = 0; m < 7; ++m)
        for (int loc = 0; loc < 3; ++loc)
            EXPECT_EQ(locationMaskCovers(m, loc), covers[m][loc]) << m << "/" << loc;
    EXPECT_FALSE(locationMaskCovers(0, 3));

    CurrentAlertData data;
    data.currentTemperature = 10.0f;
    const RuleDictionary rule = ruleOf({cond(1, 4, "5"), {}, {}}, 0, 0, /*locationMenu*/ 5);
    EXPECT_FALSE(testRule(rule, 0, data));
    EXPECT_TRUE(testRule(rule, 1, data));
    EXPECT_TRUE(testRule(rule, 2, data));
    EXPECT_TRUE(testRuleWithDict(rule, data));
}

TEST(RuleEvaluation, ClearMinutesReadAsAWholeNumber) {
    struct Case {
        QVariant value;
        int minutes;
    };
    const Case cases[] = {{QVariant(), 120},
                          {QVariant(10), 10},
                          {QVariant(QStringLiteral("30")), 30},
                          {QVariant(QStringLiteral("45 min")), 45},
                          {QVariant(QStringLiteral("soon")), 120},
                          {QVariant(QStringLiteral("")), 120},
                          {QVariant(2.9), 2}};
    for (const Case& c : cases) {
        RuleDictionary rule;
        rule.alertClearMinutes = c.value;
        EXPECT_EQ(rule.clearMinutes(), c.minutes) << c.value.toString().toStdString();
    }
}
