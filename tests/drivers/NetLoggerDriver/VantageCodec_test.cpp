// The console's checks and texts, on their own: the CRC, the forecast texts and
// the clock command's bytes.

#include <gtest/gtest.h>

#include <QDateTime>

#include "drivers/NetLoggerDriver/NetLoggerDriver.h"
#include "drivers/NetLoggerDriver/VantageCrc.h"
#include "drivers/NetLoggerDriver/VantageForecast.h"

namespace {

// Pins the console's block checksum, its forecast sentences and the payload of its clock command
// to fixed expected values. The checks call the functions directly, with no driver object or port,
// and compare byte for byte or character for character. A change in byte order, spelling or table
// length therefore shows up here.
TEST(VantageCrc, CheckValueAndBlocksSealedWithTheirCrc) {
    EXPECT_EQ(vantage::calculateCRC(QByteArrayLiteral("123456789")), 0x31C3);
    EXPECT_EQ(vantage::calculateCRC(QByteArray()), 0);
    // The CRC is appended high byte first, so 0x31C3 must end the block as 31 C3.
    EXPECT_EQ(vantage::withCRC(QByteArrayLiteral("123456789")).right(2),
              QByteArray::fromHex("31C3"));
    // With a CRC that starts at 0, the block of zeros is sealed with two more zeros; the others
    // give a short text and a long run of 0xFF.
    for (const QByteArray& block :
         {QByteArray(4, '\0'), QByteArrayLiteral("LOO"), QByteArray(265, '\xFF')}) {
        const QByteArray sealed = vantage::withCRC(block);
        EXPECT_TRUE(vantage::check_CRC(sealed)) << block.toHex().constData();
        // Any one byte changed, in the data or in the CRC itself, fails the check.
        for (int at = 0; at < sealed.size(); ++at) {
            QByteArray spoiled = sealed;
            // Flipping only the lowest bit is the smallest change a byte can have.
            spoiled[at] = static_cast<char>(spoiled.at(at) ^ 0x01);
            EXPECT_FALSE(vantage::check_CRC(spoiled)) << "byte " << at;
        }
    }
    // Too short to carry a CRC at all.
    EXPECT_FALSE(vantage::check_CRC(QByteArray(1, '\0')));
}

TEST(VantageForecast, RulesGiveTheirSentencesAsTheConsoleWritesThem) {
    struct Row {
        int rule;
        const char* text;
    };
    // The comparison is exact, so the spelling "likley" and the "Windy" without a full stop belong
    // to the expected text.
    const Row rows[] = {
        {0, "Mostly clear and cooler."},
        {12, "Increasing clouds and warmer. Precipitation possible within 24 to 48 hours."},
        {69, "Increasing clouds and warmer. Precipitation likley."},
        {136,
         "Mostly cloudy and cooler. Precipitation continuing, possible heavy at times. Windy."},
        {157,
         "Increasing clouds with little temperature change. Precipitation possible within 6 "
         "hours. Windy"},
        {178,
         "Mostly cloudy and cooler. Precipitation possibly heavy at times and ending within 12 "
         "hours. Windy with possible wind shift to the W, NW, or N."},
        {193, "FORECAST REQUIRES 3 HOURS OF RECENT DATA"},
        {196, "Mostly clear and cooler."},
        {197, ""},
        {-1, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(vantage::forecastText(r.rule).toStdString(), r.text) << "rule " << r.rule;
}

TEST(VantageForecast, EveryRuleHasATextThatFitsItsSlot) {
    qsizetype longest = 0;
    // The loop includes kLastForecastRule, which is the last valid rule and not a count.
    for (int rule = 0; rule <= vantage::kLastForecastRule; ++rule) {
        const QString text = vantage::forecastText(rule);
        EXPECT_FALSE(text.isEmpty()) << rule;
        EXPECT_FALSE(text.contains(QLatin1String("  "))) << rule;
        longest = std::max(longest, text.size());
    }
    // The texts were held in slots of 180 bytes; the longest is 166 characters.
    EXPECT_EQ(longest, 166);
}

TEST(SetTimeCommand, DataBytesForAFixedLocalTime) {
    struct Row {
        QDateTime local;
        QByteArray bytes;
    };
    // The bytes are second, minute, hour, day, month, year less 1900 and the CRC. For 12:34:56 on
    // 10 March 2024 they are 38 22 0c 0a 03 7c, where 7c is 124, then 0c 42.
    const Row rows[] = {
        {QDateTime(QDate(2024, 3, 10), QTime(12, 34, 56)), QByteArray::fromHex("38220c0a037c0c42")},
        {QDateTime(QDate(2025, 1, 1), QTime(0, 5, 0)), QByteArray::fromHex("00050001017d886c")},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(NetLoggerDriver::setTimeBytes(r.local).toHex().toStdString(),
                  r.bytes.toHex().toStdString());
    }
}

}  // namespace
