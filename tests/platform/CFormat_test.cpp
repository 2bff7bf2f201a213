/*
 * Checks that number formatting and parsing give C-locale results while the process runs under
 * another locale. The fixture switches the locale around each test, and the tables pair an input
 * with the exact text, or the value and the number of characters used, that must come out.
 */
#include "platform/CFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

// The process locale is switched to one with a decimal comma where the system has
// one; the C-locale formatter must not notice.
class CFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // setlocale returns null for a locale that is not installed, so the first one present
        // wins. With only C.UTF-8 there is no decimal comma, and the tests then run without that
        // challenge.
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
            if (std::setlocale(LC_ALL, name)) break;
        }
    }
    // The locale belongs to the whole process; left switched, it would reach later tests.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

struct FormatCase {
    const char* format;
    double value;
    const char* expected;
};

TEST_F(CFormatTest, FixedFormatsMatchCPrintfIncludingHalves) {
    const FormatCase cases[] = {
        {"%.1f", 0.25, "0.2"},  // 0.25 is exact: ties go to even
        {"%.1f", 0.35, "0.3"},  // 0.35 is just below in binary
        {"%.1f", 0.45, "0.5"},  // 0.45 is just above in binary
        {"%.0f", 2.5, "2"},
        {"%.0f", 3.5, "4"},
        {"%.2f", 1.005, "1.00"},
        {"%.2f", -0.001, "-0.00"},
        {"%.3f", 1013.25, "1013.250"},
        {"%g", 0.8, "0.8"},
        {"%g", 1e21, "1e+21"},
        {"%5.1f", 3.14159, "  3.1"},
        {"%f", 1.5, "1.500000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qnd::cformat(c.format, c.value).toStdString(), c.expected)
            << c.format << " " << c.value;
    }
}

TEST_F(CFormatTest, IntegersAndTextsPassThrough) {
    // The precision in "%.2d" sets a minimum number of digits, so 5 becomes "05".
    EXPECT_EQ(qnd::cformat("%i:%.2d", 7, 5).toStdString(), "7:05");
    EXPECT_EQ(qnd::cformatStd("%s=%d", "t", -12), "t=-12");
    // Long enough to show a result cut off by a small fixed buffer.
    const std::string longText(1000, 'x');
    EXPECT_EQ(qnd::cformatStd("%s", longText.c_str()).size(), 1000u);
}

struct ParseCase {
    const char* text;
    double value;
    int consumed;
};

// The count includes leading blanks ("  -4" uses 4) and ends before whatever does not belong to
// the number: "1e" uses only the 1, "0x10" only the 0, and "1,5" stops at the comma under any
// locale.
TEST_F(CFormatTest, LeadingDecimalNumber) {
    const ParseCase cases[] = {
        {"30.5abc", 30.5, 4}, {"  -4", -4.0, 4}, {"abc", 0.0, 0}, {"", 0.0, 0},
        {"1e3", 1000.0, 3},   {"0x10", 0.0, 1},  {"inf", 0.0, 0}, {"nan", 0.0, 0},
        {".5", 0.5, 2},       {"5.", 5.0, 2},    {"1e", 1.0, 1},  {"+2.25", 2.25, 5},
        {"-", 0.0, 0},        {"1,5", 1.0, 1},
    };
    for (const auto& c : cases) {
        // Starting at -1 proves that the parser writes the count even when it is 0.
        int used = -1;
        EXPECT_DOUBLE_EQ(qnd::parseLeadingDouble(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.consumed) << c.text;
    }
}

TEST_F(CFormatTest, LeadingIntegerSaturates) {
    int used = 0;
    EXPECT_EQ(qnd::parseLeadingInt("30.0", &used), 30);
    EXPECT_EQ(used, 2);
    // Passing a null count is allowed.
    EXPECT_EQ(qnd::parseLeadingInt("99999999999999999999999", nullptr), LLONG_MAX);
    EXPECT_EQ(qnd::parseLeadingInt("-99999999999999999999999", nullptr), LLONG_MIN);
    EXPECT_EQ(qnd::parseLeadingInt("x1", &used), 0);
    EXPECT_EQ(used, 0);
}

TEST_F(CFormatTest, WholeTextParsesRefuseTrailingText) {
    double d = 0;
    long long i = 0;
    EXPECT_TRUE(qnd::parseDouble(QStringLiteral(" 1.25 "), &d));
    EXPECT_DOUBLE_EQ(d, 1.25);
    EXPECT_FALSE(qnd::parseDouble(QStringLiteral("1.25x"), &d));
    EXPECT_FALSE(qnd::parseDouble(QString(), &d));
    EXPECT_TRUE(qnd::parseInt(QStringLiteral("-17"), &i));
    EXPECT_EQ(i, -17);
    // parseLeadingInt would accept this text and stop at the point; the whole-text parse refuses
    // it.
    EXPECT_FALSE(qnd::parseInt(QStringLiteral("17.0"), &i));
}

}  // namespace
