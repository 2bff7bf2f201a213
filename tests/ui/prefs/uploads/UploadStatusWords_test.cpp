// The status panels' texts: the words of every code the three upload threads report,
// the start and stop buttons, the bytes sent and the exchange time.

#include "ui/prefs/uploads/UploadStatusWords.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cstdint>

namespace {

using qnd::prefs::UploadService;

/// The shown numbers follow the default locale; these tables are written in C's.
class UploadStatusWordsTest : public ::testing::Test {
protected:
    // By the time this body runs, saved_ already holds the locale that was the default before, so
    // the destructor can put it back.
    UploadStatusWordsTest() { QLocale::setDefault(QLocale::c()); }
    ~UploadStatusWordsTest() override { QLocale::setDefault(saved_); }

private:
    // A default-constructed QLocale is a copy of the current default locale, which is why no
    // initializer is needed.
    QLocale saved_;
};

// One code and the words each of the three services must show for it. The same code can mean
// different things: 720 is a password error for one service and a missing position for another.
struct WordsCase {
    int code;
    const char* weatherService;
    const char* cwop;
    const char* customCGI;
};

// The count-down shows the limit minus the code: 45 gives 89 - 45 = 44, 91 - 45 = 46 and 74 - 45 =
// 29, and -3 gives 92, 94 and 77. Code 0 has words of its own instead of a number, and one past a
// limit, such as 75 in the last column, reads "Error".
const WordsCase kWords[] = {
    // The start-up count-down runs to each thread's own limit: 89, 91, 74.
    {0, "Starting...", "Starting...", "Starting..."},
    {-3, "Starting in 92...", "Starting in 94...", "Starting in 77..."},
    {45, "Starting in 44...", "Starting in 46...", "Starting in 29..."},
    {74, "Starting in 15...", "Starting in 17...", "Starting in 0..."},
    {75, "Starting in 14...", "Starting in 16...", "Error"},
    {89, "Starting in 0...", "Starting in 2...", "Error"},
    {90, "Error", "Starting in 1...", "Error"},
    {91, "Error", "Starting in 0...", "Error"},
    {92, "Error", "Error", "Error"},
    {100, "Disabled", "Disabled", "Disabled"},
    {200, "Running", "Running", "Running"},
    {201, "Running (Historical)", "Error", "Error"},
    {210, "Transmitting", "Transmitting...", "Transmitting"},
    {211, "Receiving", "Error", "Receiving"},
    {212, "Waiting for response", "Error", "Waiting for response"},
    {250, "Error", "Running (Server 1)", "Error"},
    {251, "Error", "Running (Server 2)", "Error"},
    {252, "Error", "Running (Server 3)", "Error"},
    {253, "Error", "Running (Server 4)", "Error"},
    {254, "Error", "Running (Server 5)", "Error"},
    {255, "Error", "Running (CWOP OK)", "Error"},
    {400, "Data not ready - Retrying.", "Sensor error - will retry.", "Error"},
    {500, "Pwd/I.D. Error", "Station I.D. Error", "Error: No URL"},
    {510, "No Password", "Error", "No Password"},
    {700, "Server busy/unavailable", "Server busy", "Server busy"},
    {710, "No Response", "No Response", "No Response"},
    {711, "No Reply", "No Reply", "No Reply"},
    {712, "No Connection", "No Connection", "No Connection"},
    {720, "Pwd/I.D. Error", "Lat/Long not set", "Error"},
    {730, "Error", "Error", "Server not found. Check your URL above"},
    {731, "Error", "Error", "Malformed URL. Check your URL above"},
    {800, "No Internet?", "No Internet?", "No Internet?"},
    {801, "Error", "Server Busy. Retrying...", "Error"},
    {810, "Error", "Error", "Error - Unexpected response from server"},
    // Codes no thread lists.
    {101, "Error", "Error", "Error"},
    {249, "Error", "Error", "Error"},
    {256, "Error", "Error", "Error"},
    {999, "Error", "Error", "Error"},
};

TEST_F(UploadStatusWordsTest, EveryCodeReadsAsItsThreadMeansIt) {
    for (const WordsCase& c : kWords) {
        SCOPED_TRACE(c.code);
        // The function needs no qualifier here, since the UploadService argument brings its
        // namespace into the lookup.
        EXPECT_EQ(uploadStatusWords(UploadService::WeatherService, c.code),
                  QString::fromLatin1(c.weatherService));
        EXPECT_EQ(uploadStatusWords(UploadService::CWOP, c.code), QString::fromLatin1(c.cwop));
        EXPECT_EQ(uploadStatusWords(UploadService::CustomCGI, c.code),
                  QString::fromLatin1(c.customCGI));
    }
}

// Code 100 alone enables the start button, and the stop button is its opposite. A thread that
// reports an error such as 500, or an unlisted code such as 999, can therefore still be stopped.
TEST_F(UploadStatusWordsTest, OnlyADisabledThreadCanBeStarted) {
    struct Case {
        int code;
        bool start;
        bool stop;
    };
    const Case cases[] = {
        {-3, false, true},  {0, false, true},   {45, false, true},  {89, false, true},
        {100, true, false}, {200, false, true}, {500, false, true}, {999, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const qnd::prefs::UploadButtonStates buttons = qnd::prefs::uploadButtonStates(c.code);
        EXPECT_EQ(buttons.startEnabled, c.start);
        EXPECT_EQ(buttons.stopEnabled, c.stop);
    }
}

// A unit is used when the count is greater than it, not equal to it: 1024 stays a plain number,
// while 1025 / 1024 = 1.00098 reads "1.00 KB". In the same way 1048576 is still "1024.00 KB".
// Gigabytes take three decimals, the smaller units two.
TEST_F(UploadStatusWordsTest, BytesSentInTheLargestUnitTheyExceed) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {1024, "1024"},
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},
        {1073741824, "1024.00 MB"},
        // Beyond a 32-bit count.
        {(std::int64_t{1} << 31) + 1, "2.000 GB"},
        // The count is divided in single precision, which rounds it up to the next
        // thousandth here (in double precision it reads 64.000).
        {68720013606, "64.001 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // For the last row, single-precision values of this size lie 8192 apart, so 68720013606
        // becomes 68720017408. Divided by 2^30 that is 64.000504, which rounds to 64.001, while
        // the exact quotient stays just under 64.0005.
        EXPECT_EQ(qnd::prefs::uploadByteText(c.bytes), QString::fromLatin1(c.text));
    }
}

// The last exchange is rounded to two decimals and the average to three. A negative count is shown
// as it is, not raised to zero.
TEST_F(UploadStatusWordsTest, ExchangeTimeAndCounts) {
    EXPECT_EQ(qnd::prefs::uploadTimeText(12.3456, 0.25), QStringLiteral("12.35 (Av: 0.250)"));
    EXPECT_EQ(qnd::prefs::uploadTimeText(0.0, 1.2345678), QStringLiteral("0.00 (Av: 1.235)"));
    EXPECT_EQ(qnd::prefs::uploadCountText(123456), QStringLiteral("123456"));
    EXPECT_EQ(qnd::prefs::uploadCountText(-1), QStringLiteral("-1"));
}

TEST_F(UploadStatusWordsTest, NumbersFollowTheUsersLocaleWithoutGrouping) {
    // Replaces the C locale set by the constructor; the destructor still restores the one saved
    // before both.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(qnd::prefs::uploadByteText(1536), QStringLiteral("1,50 KB"));
    EXPECT_EQ(qnd::prefs::uploadTimeText(1.5, 0.25), QStringLiteral("1,50 (Av: 0,250)"));
    // German grouping would give 123.456, which could be misread as a decimal number.
    EXPECT_EQ(qnd::prefs::uploadCountText(123456), QStringLiteral("123456"));
    EXPECT_EQ(uploadStatusWords(UploadService::WeatherService, 45),
              QStringLiteral("Starting in 44..."));
}

}  // namespace
