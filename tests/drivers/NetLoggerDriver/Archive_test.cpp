// The console's archive: pages and both record layouts, the checks on record
// values, the running daily rain, the archive record handed to the host, and
// the download against the simulator (pages, repeats, failures, newer records).

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cstring>

#include "drivers/NetLoggerDriver/NetLoggerHost_fixture.h"
#include "drivers/NetLoggerDriver/NetLoggerSettings.h"
#include "drivers/NetLoggerDriver/VantageArchive.h"
#include "drivers/NetLoggerDriver/VantageCrc.h"
#include "platform/Defaults.h"
#include "support/ScopedTimeZone.h"

namespace {

using qnd::test::ConsoleCapture;
using qnd::test::NetLoggerTest;
using qnd::test::RecordingHost;
namespace key = vantage::record;

/// One 52-byte archive record, field by field.
class Record {
public:
    Record(const QDate& d, int hour, int minute) : bytes_(vantage::kArchiveRecordSize, '\0') {
        u16(0, d.day() | (d.month() << 5) | ((d.year() - 2000) << 9));
        u16(2, hour * 100 + minute);
        // Ordinary weather: 50 F, 29.9 inHg, 50 %.
        u16(4, 500).u16(14, 29900).u16(20, 700).u8(22, 40).u8(23, 50).u8(24, 5).u8(25, 9);
        u8(27, 8);  // south
        for (int at = 31; at <= 51; ++at) u8(at, 255);
    }
    static QByteArray empty() { return QByteArray(vantage::kArchiveRecordSize, '\xFF'); }
    Record& u8(int at, int v) {
        bytes_[at] = static_cast<char>(v & 0xFF);
        return *this;
    }
    Record& u16(int at, int v) {
        bytes_[at] = static_cast<char>(v & 0xFF);
        bytes_[at + 1] = static_cast<char>((v >> 8) & 0xFF);
        return *this;
    }
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

/// A page's five records, as storeArchiveData reads them (from the page's byte 1).
QByteArray records(const QList<QByteArray>& five) {
    QByteArray page;
    for (int i = 0; i < vantage::kRecordsPerPage; ++i)
        page += i < five.size() ? five.at(i) : Record::empty();
    return page;
}

QList<QVariantMap> decode(const QList<QByteArray>& five, std::int32_t collector = 0) {
    RecordingHost host;
    vantage::ArchiveDecoder decoder;
    decoder.collector = collector;
    QList<QVariantMap> into;
    const QByteArray page = records(five);
    vantage::storeArchiveData(page.constData(), decoder, host, into);
    return into;
}

HistoricalReading filled(const QVariantMap& record) {
    HistoricalReading h;
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    vantage::fillHistoricalReading(record, h, true);
    return h;
}

const QDate kDay(2024, 3, 10);

TEST(ArchivePage, BothRecordLayoutsOnOnePage) {
    const Record older = Record(kDay, 10, 0)
                             .u8(31, 20)   // Sm1
                             .u8(35, 150)  // St1
                             .u8(39, 7)    // Lw1
                             .u8(42, 255)  // Lw4, absent; not the newer layout's mark
                             .u8(43, 160)  // T1
                             .u8(45, 70);  // H1
    const Record newer = Record(kDay, 10, 10)
                             .u8(42, 0)    // the newer layout
                             .u8(36, 19)   // Lw1
                             .u8(37, 20)   // Lw2: beyond the scale
                             .u8(38, 140)  // St1
                             .u8(43, 55)   // H1
                             .u8(45, 150)  // T1
                             .u8(47, 165)  // T3
                             .u8(48, 25);  // Sm1
    const QList<QVariantMap> got =
        decode({older.bytes(), newer.bytes(), Record::empty(), Record(kDay, 10, 30).bytes()});
    ASSERT_EQ(got.size(), 2) << "an empty record ends the page";

    struct Row {
        const char* key;
        int older;
        int newer;
    };
    const Row raw[] = {
        {"Sm1", 20, 25},   {"Sm2", 255, 255}, {"St1", 150, 140}, {"Lw1", 7, 19},   {"Lw2", 255, 20},
        {"Lw3", 255, 255}, {"Lw4", 255, 255}, {"T1", 160, 150},  {"T2", 255, 255}, {"T3", 255, 165},
        {"T4", 255, 255},  {"H1", 70, 55},    {"H2", 255, 255},  {"H3", 255, 255}, {"H4", 255, 255},
    };
    for (const Row& r : raw) {
        EXPECT_EQ(got[0].value(QLatin1String(r.key)).toInt(), r.older) << r.key;
        EXPECT_EQ(got[1].value(QLatin1String(r.key)).toInt(), r.newer) << r.key;
    }

    const HistoricalReading a = filled(got[0]);
    const HistoricalReading b = filled(got[1]);
    EXPECT_TRUE(a.Sm1.valid);
    EXPECT_EQ(a.Sm1.value, 20.0f);
    EXPECT_FALSE(a.Sm2.valid);
    EXPECT_TRUE(a.T1.valid);
    EXPECT_NEAR(a.T1.value, 21.1f, 0.05f);  // (160 - 90 - 32) * 5 / 9
    EXPECT_TRUE(a.Lw1.valid);
    EXPECT_TRUE(b.Lw1.valid) << "leaf wetness 19 is on the scale";
    EXPECT_FALSE(b.Lw2.valid) << "20 is not";
    EXPECT_EQ(b.Lw2.value, 0.0f);
    EXPECT_TRUE(b.T3.valid);
    EXPECT_NEAR(b.T3.value, 23.89f, 0.01f);
    EXPECT_FALSE(b.T4.valid);
    EXPECT_NEAR(b.St1.value, 10.0f, 0.01f);
    EXPECT_EQ(b.H1.value, 55.0f);
    EXPECT_FALSE(b.H2.valid);
}

TEST(ArchivePage, FirstRecordEmptyStoresNothing) {
    EXPECT_TRUE(decode({Record::empty(), Record(kDay, 10, 0).bytes()}).isEmpty());
}

TEST(ArchivePage, RecordValuesAndTheirReplacements) {
    const Record base(kDay, 12, 0);
    struct Row {
        const char* what;
        Record record;
        const char* key;
        float value;
        const char* line;  // nullptr: no complaint
    };
    const Row rows[] = {
        {"outside temperature", Record(base).u16(4, 689), key::kTemperature, 20.5f, nullptr},
        {"too cold", Record(base).u16(4, -400), key::kTemperature, 10.0f,
         "Data Error: Invalid ext temperature -40.0"},
        {"solar too high", Record(base).u16(16, 2000), key::kSolar, 0.0f,
         "Data Error: Invalid solar 2000.0"},
        {"UV too high", Record(base).u8(28, 210), key::kUV, 0.0f, "Data Error: Invalid uv 21.0"},
        {"no UV sensor", Record(base).u8(28, 255), key::kUV, 25.5f, nullptr},
        {"humidity", Record(base).u8(23, 101), key::kHumidity, 50.0f,
         "Data Error: Invalid ext humidity 101.0"},
        {"barometer", Record(base).u16(14, 25000), key::kPressure, 1000.0f,
         "Data Error: Invalid barometer 846.6"},
        {"average wind", Record(base).u8(24, 200), key::kWindSpeed, 0.0f,
         "Data Error: Invalid average windspeed 321.9"},
        {"rain rate", Record(base).u16(12, 8000), key::kRainRate, 0.0f, "Invalid rain rate 2032.0"},
        {"rain of the period", Record(base).u16(10, 3), key::kTotalRain, 0.762f, nullptr},
        {"evapotranspiration", Record(base).u8(29, 10), key::kET, 0.254f, nullptr},
        {"gust", Record(base).u8(25, 20), key::kWindGust, 32.19f, nullptr},
    };
    for (const Row& r : rows) {
        ConsoleCapture console;
        const QList<QVariantMap> got = decode({r.record.bytes()});
        ASSERT_EQ(got.size(), 1) << r.what;
        EXPECT_NEAR(got[0].value(QLatin1String(r.key)).toFloat(), r.value, 0.01f) << r.what;
        const QStringList complaints =
            console.lines.filter(QRegularExpression(QStringLiteral("^(Data Error|Invalid rain)")));
        if (r.line) {
            EXPECT_EQ(complaints, QStringList{QLatin1String(r.line)}) << r.what;
        } else {
            EXPECT_TRUE(complaints.isEmpty()) << r.what;
        }
    }
}

TEST(ArchivePage, RecordWithoutADirectionTakesTheLastGoodOne) {
    const QList<QVariantMap> got =
        decode({Record(kDay, 10, 0).u8(27, 255).bytes(), Record(kDay, 10, 10).u8(27, 4).bytes(),
                Record(kDay, 10, 20).u8(27, 255).bytes()});
    ASSERT_EQ(got.size(), 3);
    const auto direction = [&](int i) { return got[i].value(key::kWindDirection).toFloat(); };
    EXPECT_EQ(direction(0), 0.0f);
    EXPECT_EQ(direction(1), 90.0f);
    EXPECT_EQ(direction(2), 90.0f);
}

TEST(ArchivePage, RainCollectorScalesTheRain) {
    EXPECT_NEAR(
        decode({Record(kDay, 1, 0).u16(10, 5).bytes()}, 1)[0].value(key::kTotalRain).toFloat(),
        1.0f, 1e-5);
    EXPECT_NEAR(
        decode({Record(kDay, 1, 0).u16(12, 10).bytes()}, 1)[0].value(key::kRainRate).toFloat(),
        2.0f, 1e-5);
}

TEST(ArchiveRecord, FlagsOfTheFilledValues) {
    struct Row {
        const char* key;
        float value;
        std::function<bool(const HistoricalReading&)> flag;
        bool valid;
    };
    const auto temperature = [](const HistoricalReading& h) { return h.got_ext_temperature; };
    const auto dewpoint = [](const HistoricalReading& h) { return h.got_dewpoint; };
    const auto chill = [](const HistoricalReading& h) { return h.got_windchill; };
    const auto pressure = [](const HistoricalReading& h) { return h.got_rel_pressure; };
    const auto direction = [](const HistoricalReading& h) { return h.got_winddirection; };
    const auto rate = [](const HistoricalReading& h) { return h.got_precipitation_per_hour; };
    const auto inside = [](const HistoricalReading& h) { return h.got_int_temperature; };
    const auto insideRh = [](const HistoricalReading& h) { return h.got_int_hum; };
    const auto uv = [](const HistoricalReading& h) { return h.got_uv_index; };
    const auto solar = [](const HistoricalReading& h) { return h.got_solar_radiation; };
    const Row rows[] = {
        {key::kTemperature, -40.0f, temperature, false},
        {key::kTemperature, 65.0f, temperature, true},
        {key::kDewpoint, -76.0f, dewpoint, true},
        {key::kDewpoint, 54.1f, dewpoint, false},
        {key::kWindChill, -100.0f, chill, false},
        {key::kWindChill, -99.0f, chill, true},
        {key::kPressure, 880.0f, pressure, true},
        {key::kPressure, 1080.1f, pressure, false},
        {key::kWindDirection, 360.0f, direction, true},
        {key::kRainRate, 1999.0f, rate, true},
        {key::kRainRate, 1999.5f, rate, false},
        {key::kInsideTemperature, 0.0f, inside, false},
        {key::kInsideHumidity, 0.0f, insideRh, false},
        {key::kInsideHumidity, 100.0f, insideRh, true},
        {key::kUV, 0.0f, uv, false},
        {key::kUV, 16.0f, uv, true},
        {key::kUV, 25.5f, uv, false},
        {key::kSolar, 1800.0f, solar, true},
    };
    QVariantMap base = decode({Record(kDay, 12, 0).u8(28, 30).bytes()})[0];
    for (const Row& r : rows) {
        QVariantMap record = base;
        record.insert(QLatin1String(r.key), r.value);
        EXPECT_EQ(r.flag(filled(record)), r.valid) << r.key << " " << r.value;
    }
    // The rain total, the gust and the evapotranspiration carry no flag.
    const HistoricalReading h = filled(base);
    EXPECT_FALSE(h.got_total_rain);
    EXPECT_FALSE(h.got_average_windspeed);
}

// --- The running daily rain ----------------------------------------------------------------

QList<QVariantMap> rainRecords(const QList<QPair<QDateTime, float>>& records) {
    QList<QVariantMap> list;
    for (const auto& [when, rain] : records) {
        QVariantMap r;
        r.insert(QLatin1String(key::kDateTime), when);
        r.insert(QLatin1String(key::kPeriodRain), rain);
        r.insert(QLatin1String(key::kTotalRain), rain);
        list.append(r);
    }
    return list;
}

TEST(RainCorrection, RunningTotalContinuesTheStoredDataAndStartsAgainEachDay) {
    const QDate d1(2024, 3, 10);
    const QDate d2 = d1.addDays(1);
    const auto at = [](const QDate& d, int h, int m) { return QDateTime(d, QTime(h, m)); };
    struct Row {
        const char* what;
        float stored_mm;
        QDateTime stored_at;
        int period_min;
        QList<QPair<QDateTime, float>> records;
        QList<float> totals;
    };
    const Row rows[] = {
        {"ten-minute records across midnight",
         5.0f,
         at(d1, 22, 50),
         10,
         {{at(d1, 23, 0), 0.1f},
          {at(d1, 23, 10), 0.2f},
          {at(d1, 23, 20), 0.4f},
          {at(d2, 0, 0), 0.2f},
          {at(d2, 0, 10), 0.3f}},
         // The record stamped 00:00 closes the old day.
         {5.0f, 5.2f, 5.6f, 5.8f, 0.3f}},
        {"two-hour records never stand in hours 23 and 0 together",
         3.0f,
         at(d1, 18, 0),
         120,
         {{at(d1, 20, 0), 0.3f}, {at(d1, 22, 0), 0.5f}, {at(d2, 0, 0), 0.4f}, {at(d2, 2, 0), 0.1f}},
         {3.0f, 3.5f, 3.9f, 0.1f}},
        {"a day without records near midnight",
         1.0f,
         at(d1, 21, 0),
         10,
         {{at(d1, 21, 30), 0.5f}, {at(d2, 1, 10), 0.2f}, {at(d2, 1, 20), 0.2f}},
         {1.5f, 0.2f, 0.4f}},
        {"the first new record on the next day",
         4.0f,
         at(d1, 23, 55),
         5,
         {{at(d1, 23, 55), 0.0f}, {at(d2, 0, 5), 0.3f}},
         {4.0f, 0.3f}},
        {"records older than the stored data keep their own rain",
         2.0f,
         at(d1, 12, 0),
         10,
         {{at(d1, 11, 0), 0.7f}, {at(d1, 11, 55), 0.1f}, {at(d1, 12, 20), 0.2f}},
         {0.7f, 2.0f, 2.2f}},
        {"nothing stored yet",
         0.0f,
         QDateTime(),
         10,
         {{at(d1, 23, 50), 0.2f}, {at(d2, 0, 0), 0.1f}, {at(d2, 0, 10), 0.1f}},
         {0.2f, 0.3f, 0.1f}},
        // The log holds the whole day (5 mm before 01:20). A reading at 01:45:30 stored
        // 6.8 mm, 0.2 mm more than the record of 01:40 knows of: the record of 01:50 adds
        // what its day total puts after it, and the totals end each period with the
        // console's own.
        {"a reading between two records, the log holding the day",
         6.8f,
         QDateTime(d1, QTime(1, 45, 30)),
         10,
         {{at(d1, 1, 20), 5.0f},
          {at(d1, 1, 30), 1.0f},
          {at(d1, 1, 40), 0.6f},
          {at(d1, 1, 50), 0.6f},
          {at(d1, 2, 0), 1.0f}},
         {5.0f, 1.0f, 6.8f, 7.2f, 8.2f}},
        // An archive minute stored on a record's stamp holds that record's total: the
        // whole of the next record's rain fell after it.
        {"a stored minute on a record's stamp, the log holding the day",
         6.6f,
         at(d1, 1, 40),
         10,
         {{at(d1, 1, 20), 5.0f},
          {at(d1, 1, 30), 1.0f},
          {at(d1, 1, 40), 0.6f},
          {at(d1, 1, 50), 0.6f}},
         {5.0f, 1.0f, 6.6f, 7.2f}},
        // A log cleared since the day began tells less than fell: nothing is added that
        // the stored total may already hold.
        {"a reading between two records, the log starting late in the day",
         6.8f,
         QDateTime(d1, QTime(1, 45, 30)),
         10,
         {{at(d1, 1, 40), 0.6f}, {at(d1, 1, 50), 0.6f}, {at(d1, 2, 0), 1.0f}},
         {6.8f, 6.8f, 7.8f}},
    };
    for (const Row& r : rows) {
        QList<QVariantMap> list = rainRecords(r.records);
        vantage::correctRain(list, r.stored_mm, r.stored_at, r.period_min);
        QList<float> totals;
        for (const QVariantMap& m : list) totals.append(m.value(key::kTotalRain).toFloat());
        ASSERT_EQ(totals.size(), r.totals.size()) << r.what;
        for (qsizetype i = 0; i < totals.size(); ++i)
            EXPECT_NEAR(totals[i], r.totals[i], 1e-5) << r.what << ", record " << i;
        // Worked out again (as after a later download), the totals stay the same.
        vantage::correctRain(list, r.stored_mm, r.stored_at, r.period_min);
        for (qsizetype i = 0; i < list.size(); ++i)
            EXPECT_NEAR(list[i].value(key::kTotalRain).toFloat(), r.totals[i], 1e-5) << r.what;
    }
}

TEST(ArchiveSearch, LastRecordAtOrBeforeTheWantedTime) {
    const QList<QVariantMap> list = rainRecords({{QDateTime(kDay, QTime(10, 0)), 0},
                                                 {QDateTime(kDay, QTime(10, 10)), 0},
                                                 {QDateTime(kDay, QTime(10, 20)), 0}});
    struct Row {
        QTime wanted;
        qsizetype index;
    };
    const Row rows[] = {{QTime(9, 59), -1}, {QTime(10, 0), 0},  {QTime(10, 9, 59), 0},
                        {QTime(10, 10), 1}, {QTime(10, 20), 2}, {QTime(23, 0), 2}};
    for (const Row& r : rows)
        EXPECT_EQ(vantage::recordIndexAtOrBefore(list, QDateTime(kDay, r.wanted)), r.index)
            << r.wanted.toString().toStdString();
}

// The console stamps its records with its wall clock. Where the local clock moves back
// in autumn, each pass of the repeated hour finds the record stamped with its own
// minute, not the last one of the hour: a console that logs the hour once answers
// both passes with it, one whose clock moved back with the computer's (it logs the
// hour twice) answers each pass with its own.
TEST(ArchiveSearch, EachPassOfTheRepeatedHourFindsItsOwnStamp) {
    qnd::test::ScopedTimeZone zone("Europe/Berlin");
    const QDate day(2024, 10, 27);  // 03:00 summer time becomes 02:00 winter time
    const auto utc = [&](int h, int m) {
        return QDateTime(day, QTime(h, m), QTimeZone::utc()).toLocalTime();
    };
    const auto stamp = [&](int h, int m) { return QDateTime(day, QTime(h, m)); };
    QList<QPair<QDateTime, float>> once, twice;
    for (int m = 50; m < 60; m += 10) once.append({stamp(1, m), 0.0f});
    for (int m = 0; m < 60; m += 10) once.append({stamp(2, m), 0.0f});
    once.append({stamp(3, 0), 0.0f});
    // Logged in this order; sorted by stamp, a stamp's two records keep it.
    for (int pass = 0; pass < 2; ++pass)
        for (int m = 0; m < 60; m += 10) twice.append({stamp(2, m), float(pass)});
    QList<QVariantMap> logged = rainRecords(twice);
    std::stable_sort(logged.begin(), logged.end(), &vantage::stampedBefore);
    const QList<QVariantMap> loggedOnce = rainRecords(once);
    struct Row {
        const char* what;
        QDateTime wanted;
        QTime stampOnce;  // the stamp answered from the console that logs the hour once
        float pass;       // which pass answers from the console that logs it twice
    };
    const Row rows[] = {
        {"first pass, on a record", utc(0, 30), QTime(2, 30), 0.0f},
        {"first pass, between records", utc(0, 34), QTime(2, 30), 0.0f},
        {"second pass, on a record", utc(1, 30), QTime(2, 30), 1.0f},
        {"second pass, between records", utc(1, 34), QTime(2, 30), 1.0f},
        {"second pass, its first minute", utc(1, 0), QTime(2, 0), 1.0f},
        {"after the hour", utc(2, 0), QTime(3, 0), 1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const qsizetype i = vantage::recordIndexAtOrBefore(loggedOnce, r.wanted);
        ASSERT_GE(i, 0);
        EXPECT_EQ(loggedOnce[i].value(key::kDateTime).toDateTime().time(), r.stampOnce);
        if (r.stampOnce.hour() != 2) continue;
        const qsizetype j = vantage::recordIndexAtOrBefore(logged, r.wanted);
        ASSERT_GE(j, 0);
        EXPECT_EQ(logged[j].value(key::kDateTime).toDateTime().time(), r.stampOnce);
        EXPECT_EQ(logged[j].value(key::kPeriodRain).toFloat(), r.pass);
    }
}

// A console whose clock moves back with the computer's logs the repeated hour twice
// under the same stamps. Its records are dated by the pass they were logged in, and
// the day's total runs through them in that order: from a stored minute in the first
// pass, the first pass's later records and then the whole second pass add their rain,
// once each. A second-pass minute the console has not logged yet is answered by its
// newest record of that pass, not by the first pass's record an hour older.
TEST(RainCorrection, TheRepeatedHourRunsItsTotalsInTheOrderTheConsoleLoggedThem) {
    qnd::test::ScopedTimeZone zone("Europe/London");
    const QDate day(2027, 10, 31);  // 02:00 BST becomes 01:00 GMT
    const auto stamp = [&](int h, int m) { return QDateTime(day, QTime(h, m)); };
    const auto utc = [&](int h, int m) {
        return QDateTime(day, QTime(h, m), QTimeZone::utc()).toLocalTime();
    };
    // Logged every ten minutes, 0.2 mm each, from 00:50 BST to 02:00 GMT.
    QList<QPair<QDateTime, float>> twice{{stamp(0, 50), 0.2f}};
    for (int pass = 0; pass < 2; ++pass)
        for (int m = 0; m < 60; m += 10) twice.append({stamp(1, m), 0.2f});
    twice.append({stamp(2, 0), 0.2f});
    QList<QVariantMap> logged = rainRecords(twice);
    vantage::datePasses(logged, QDateTime());
    for (qsizetype i = 0; i < logged.size(); ++i) {
        const QDateTime t = logged[i].value(key::kDateTime).toDateTime();
        // 00:50 BST is 23:50 UTC; one record every ten minutes from there.
        EXPECT_EQ(t, utc(0, 0).addSecs(-600 + 600 * i)) << i;
    }
    // Dated once, they stay so.
    QList<QVariantMap> again = logged;
    vantage::datePasses(again, QDateTime());
    EXPECT_EQ(again, logged);

    QList<QVariantMap> sorted = logged;
    std::stable_sort(sorted.begin(), sorted.end(), &vantage::stampedBefore);
    // The stored data ends at 01:20 BST with the day's counter at 3.0 mm.
    vantage::correctRain(sorted, 3.0f, utc(0, 20), 10);
    struct Row {
        const char* what;
        QDateTime wanted;
        float total;
    };
    const Row rows[] = {
        {"first pass, stored", utc(0, 20), 3.0f},
        // The record that closes the stored minute's period holds what was stored.
        {"first pass, the period after the stored end", utc(0, 35), 3.0f},
        {"first pass, its last record", utc(0, 50), 3.4f},
        {"second pass, its first record", utc(1, 0), 3.6f},
        {"second pass, between records", utc(1, 25), 4.0f},
        {"second pass, its last record", utc(1, 50), 4.6f},
        {"after the hour", utc(2, 0), 4.8f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const qsizetype i = vantage::recordIndexAtOrBefore(sorted, r.wanted);
        ASSERT_GE(i, 0);
        EXPECT_NEAR(vantage::dayRainAt(sorted[i], r.wanted), r.total, 1e-5);
    }

    // The console has logged the second pass to 01:20 GMT; it is 01:45 GMT.
    QList<QVariantMap> sofar = logged.mid(0, 10);
    vantage::datePasses(sofar, QDateTime());
    std::stable_sort(sofar.begin(), sofar.end(), &vantage::stampedBefore);
    const qsizetype i = vantage::recordIndexAtOrBefore(sofar, utc(1, 45));
    ASSERT_GE(i, 0);
    EXPECT_EQ(sofar[i].value(key::kDateTime).toDateTime(), utc(1, 20));

    // Records downloaded later, after the ones kept, are dated on from the newest kept.
    QList<QVariantMap> fresh = rainRecords({{stamp(1, 30), 0.2f}, {stamp(1, 40), 0.2f}});
    vantage::datePasses(fresh, utc(1, 20));
    EXPECT_EQ(fresh[0].value(key::kDateTime).toDateTime(), utc(1, 30));
    EXPECT_EQ(fresh[1].value(key::kDateTime).toDateTime(), utc(1, 40));

    // A console that logged the hour once keeps its stamps' first pass.
    QList<QVariantMap> once = rainRecords({{stamp(1, 10), 0.2f}, {stamp(1, 20), 0.2f}});
    vantage::datePasses(once, QDateTime());
    EXPECT_EQ(once[0].value(key::kDateTime).toDateTime(), utc(0, 10));
    EXPECT_EQ(once[1].value(key::kDateTime).toDateTime(), utc(0, 20));
}

TEST(ArchiveSearch, TheDayTotalAtAnInstantIsTheRecordsOnItsOwnDayOnly) {
    const QDate d1 = kDay;
    const QDate d2 = kDay.addDays(1);
    // Corrected totals: 5.8 mm by the record that closes the day at 00:00.
    QList<QVariantMap> list = rainRecords({{QDateTime(d1, QTime(23, 55)), 0.0f},
                                           {QDateTime(d2, QTime(0, 0)), 0.0f},
                                           {QDateTime(d2, QTime(0, 5)), 0.0f}});
    list[0].insert(QLatin1String(key::kTotalRain), 5.4f);
    list[1].insert(QLatin1String(key::kTotalRain), 5.8f);
    list[2].insert(QLatin1String(key::kTotalRain), 0.3f);
    struct Row {
        QDateTime wanted;
        float total;
    };
    const Row rows[] = {
        {QDateTime(d1, QTime(23, 59, 59)), 5.4f},
        {QDateTime(d2, QTime(0, 0)), 5.8f},  // midnight ends the old day
        {QDateTime(d2, QTime(0, 0, 30)), 0.0f},
        {QDateTime(d2, QTime(0, 4)), 0.0f},
        {QDateTime(d2, QTime(0, 5)), 0.3f},
        {QDateTime(d2, QTime(0, 9)), 0.3f},
    };
    for (const Row& r : rows) {
        const qsizetype i = vantage::recordIndexAtOrBefore(list, r.wanted);
        ASSERT_GE(i, 0);
        EXPECT_FLOAT_EQ(vantage::dayRainAt(list[i], r.wanted), r.total)
            << r.wanted.toString().toStdString();
    }
}

TEST(ArchiveDump, DateBlockAsksForRecordsAfterATime) {
    EXPECT_EQ(vantage::dumpAfterBlock(QDateTime()), QByteArray(6, '\0'));
    const QByteArray block = vantage::dumpAfterBlock(QDateTime(kDay, QTime(13, 40)));
    ASSERT_EQ(block.size(), 6);
    EXPECT_TRUE(vantage::check_CRC(block));
    const auto u16 = [&](int at) {
        return static_cast<quint8>(block.at(at)) | (static_cast<quint8>(block.at(at + 1)) << 8);
    };
    EXPECT_EQ(u16(0), 10 | (3 << 5) | (24 << 9));
    EXPECT_EQ(u16(2), 1340);
}

// --- Downloads from the simulator --------------------------------------------------------------

class ArchiveDownload : public NetLoggerTest {
protected:
    /// The console's log: `records` of `period` minutes, the newest closing at 12:00.
    void startConsole(int records, int period = 10, const QString& layout = QStringLiteral("B")) {
        startSim({QStringLiteral("--archive-records"), QString::number(records),
                  QStringLiteral("--archive-period"), QString::number(period),
                  QStringLiteral("--layout"), layout});
        driver();
        driver_->prepareToRun();  // reads the period
        host_.logs.clear();
    }
    bool ask(const QTime& wanted, HistoricalReading* where = nullptr) {
        HistoricalReading scratch;
        return driver_->getHistoricalFromHW(QDateTime(kDay, wanted), where ? where : &scratch);
    }
    QDateTime answeredTime(const QTime& wanted) {
        if (!ask(wanted)) return {};
        const qsizetype i =
            vantage::recordIndexAtOrBefore(driver_->archiveRecords(), QDateTime(kDay, wanted));
        return driver_->archiveRecords().at(i).value(key::kDateTime).toDateTime();
    }
};

TEST_F(ArchiveDownload, PagesOfBothLayoutsAnswerTheHost) {
    for (const QString& layout : {QStringLiteral("A"), QStringLiteral("B")}) {
        SCOPED_TRACE(layout.toStdString());
        driver_.reset();
        host_.progress.clear();
        startConsole(12, 10, layout);
        HistoricalReading h;
        std::memset(static_cast<void*>(&h), 0xAB, sizeof h);
        ASSERT_TRUE(ask(QTime(11, 25), &h));
        EXPECT_EQ(driver_->archiveRecords().size(), 12);
        EXPECT_EQ(driver_->archiveRecords().first().value(key::kDateTime).toDateTime(),
                  QDateTime(kDay, QTime(10, 10)));
        EXPECT_EQ(host_.progress,
                  (QStringList{QStringLiteral("show:512"), QStringLiteral("show:3"),
                               QStringLiteral("update:1"), QStringLiteral("update:2"),
                               QStringLiteral("update:3"), QStringLiteral("close")}));
        // The console's usual sensors, with one of each optional one.
        EXPECT_TRUE(h.got_ext_temperature);
        EXPECT_TRUE(h.got_rel_pressure);
        EXPECT_TRUE(h.got_ext_hum);
        EXPECT_TRUE(h.got_int_temperature);
        EXPECT_TRUE(h.T1.valid);
        EXPECT_FALSE(h.T2.valid);
        EXPECT_TRUE(h.H1.valid);
        EXPECT_FALSE(h.H2.valid);
        EXPECT_TRUE(h.St1.valid);
        EXPECT_TRUE(h.Sm1.valid);
        EXPECT_FALSE(h.Sm2.valid);
        EXPECT_TRUE(h.Lw1.valid);
        EXPECT_FALSE(h.Lw2.valid);
        EXPECT_EQ(h.current_conditions, 0u) << "the record was cleared first";
        EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 1);
    }
}

TEST_F(ArchiveDownload, RecordsForTheWantedTimes) {
    startConsole(12);
    struct Row {
        QTime wanted;
        QTime answer;  // invalid: no answer
    };
    const Row rows[] = {
        {QTime(11, 30), QTime(11, 30)},  // exactly a record's time
        {QTime(11, 25), QTime(11, 20)},  // between two: the earlier
        {QTime(10, 5), QTime()},         // before the first
        {QTime(12, 0), QTime(12, 0)},
        {QTime(12, 10), QTime(12, 0)},  // within the newest record's period
    };
    for (const Row& r : rows) {
        EXPECT_EQ(answeredTime(r.wanted),
                  r.answer.isValid() ? QDateTime(kDay, r.answer) : QDateTime())
            << r.wanted.toString().toStdString();
    }
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 1) << "the archive is downloaded once";

    // The oldest record fills only its own fields.
    HistoricalReading h;
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    h.et_1hour = 9.0f;
    h.T1 = SensorValue{99.0f, true};
    ASSERT_TRUE(driver_->getOldestHistoricalFromHW(&h));
    EXPECT_TRUE(h.got_ext_temperature);
    EXPECT_EQ(h.et_1hour, 9.0f);
    EXPECT_EQ(h.T1.value, 99.0f);
}

TEST_F(ArchiveDownload, RunningRainOfTheDownloadedRecords) {
    startConsole(30);
    host_.last_good_date = QDateTime(kDay, QTime(11, 0));
    host_.last_raw_rain_mm = 2.5f;
    ASSERT_TRUE(ask(QTime(11, 0)));
    float running = 2.5f;
    for (const QVariantMap& r : driver_->archiveRecords()) {
        const QDateTime t = r.value(key::kDateTime).toDateTime();
        const float own = r.value(key::kPeriodRain).toFloat();
        const float total = r.value(key::kTotalRain).toFloat();
        if (t <= QDateTime(kDay, QTime(10, 50))) {
            EXPECT_EQ(total, own) << "older than the stored data";
        } else if (t <= QDateTime(kDay, QTime(11, 10))) {
            EXPECT_EQ(total, 2.5f) << "overlapping the stored data";
        } else {
            running += own;
            EXPECT_NEAR(total, running, 1e-4);
        }
    }
}

TEST_F(ArchiveDownload, EmptyLogDownloadsButAnswersNothing) {
    startConsole(0);
    EXPECT_FALSE(ask(QTime(11, 0)));
    EXPECT_FALSE(ask(QTime(12, 0)));
    HistoricalReading h;
    EXPECT_FALSE(driver_->getOldestHistoricalFromHW(&h));
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 1);
}

TEST_F(ArchiveDownload, OldestNeedsADownload) {
    startConsole(12);
    HistoricalReading h;
    EXPECT_FALSE(driver_->getOldestHistoricalFromHW(&h));
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 0);
}

TEST_F(ArchiveDownload, CorruptedPageIsAskedForAgain) {
    startConsole(12);
    control(QStringLiteral("bad-page 3 2"));
    ASSERT_TRUE(ask(QTime(11, 0)));
    EXPECT_EQ(sim_.stat(QStringLiteral("page_naks")), 3);
    EXPECT_EQ(driver_->archiveRecords().size(), 12);
}

TEST_F(ArchiveDownload, PageThatNeverChecksOutFailsTheDownload) {
    startConsole(12);
    control(QStringLiteral("bad-page 1000 2"));
    {
        ConsoleCapture console;
        EXPECT_FALSE(ask(QTime(11, 0)));
        EXPECT_TRUE(console.lines.contains(QStringLiteral(
            "***Failed*** - Aborting. I'm sure DataManager won't be happy with my rather shoddy "
            "performance and will retry...")));
    }
    EXPECT_EQ(sim_.stat(QStringLiteral("page_naks")), 10);
    EXPECT_TRUE(driver_->archiveRecords().isEmpty());
    // Not at once again, but once the hold is over the download starts afresh.
    control(QStringLiteral("clear-faults"));
    EXPECT_FALSE(ask(QTime(11, 0)));
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 1);
    clock_.advance(NetLoggerDriver::kFailedArchiveHold_s);
    EXPECT_TRUE(ask(QTime(11, 0)));
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 2);
}

// A gap fill asks once from the first missing minute on, up to five times for the
// newest minute, then up to four times for each missing minute, one after the
// other, while the sampling cycle waits for it. The minutes answered from the
// archive are counted.
int gapFill(NetLoggerDriver& driver, const QDateTime& newest, int missing) {
    HistoricalReading h;
    driver.getHistoricalFromHW(newest.addSecs(-60 * missing), &h);
    for (int i = 0; i < 5 && !driver.getHistoricalFromHW(newest, &h); ++i) {
    }
    int answered = 0;
    for (int m = missing; m >= 1; --m) {
        for (int i = 0; i < 4; ++i) {
            if (driver.getHistoricalFromHW(newest.addSecs(-60 * m), &h)) {
                ++answered;
                break;
            }
        }
    }
    return answered;
}

TEST_F(ArchiveDownload, ArchiveThatFailsIsNotDownloadedForEveryMinuteOfAGap) {
    startConsole(30);
    control(QStringLiteral("bad-page 1000 3"));
    const QDateTime newest(kDay, QTime(12, 0));
    const double start = clock_.now();
    EXPECT_EQ(gapFill(*driver_, newest, 29), 0);
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 1);
    EXPECT_EQ(sim_.stat(QStringLiteral("page_naks")), 10);
    // The fill waited for that one download (the driver's pauses move the clock).
    EXPECT_LT(clock_.now() - start, 60.0);
    EXPECT_EQ(host_.logs.filter(QStringLiteral("Could not read the station's archive")).size(), 1);

    // The next sample's fill, a minute later, does not try again either, and the
    // cycle goes on reading the console.
    clock_.advance(60.0);
    EXPECT_EQ(gapFill(*driver_, newest.addSecs(60), 29), 0);
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 1);
    driver_->updateData();
    EXPECT_EQ(status(0), 1);

    // After the hold the archive is read again.
    control(QStringLiteral("clear-faults"));
    clock_.advance(NetLoggerDriver::kFailedArchiveHold_s);
    EXPECT_EQ(gapFill(*driver_, newest, 29), 29);
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 2);
}

TEST_F(ArchiveDownload, ConsoleClockBehindTheGapIsAskedOnce) {
    // The console's newest record closed at 12:00; the computer's samples stopped
    // at 12:30 and start again at 13:00, beyond anything the console logged.
    startConsole(12);
    EXPECT_EQ(gapFill(*driver_, QDateTime(kDay, QTime(13, 0)), 29), 0);
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 1);
    // Once the console may have logged a record, a later gap asks for newer ones.
    clock_.advance(10 * 60.0);
    EXPECT_EQ(gapFill(*driver_, QDateTime(kDay, QTime(13, 10)), 5), 0);
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 2);
}

TEST_F(ArchiveDownload, PageWithMissingBytesFailsTheDownload) {
    startConsole(12);
    quickGiveUp();
    // The header, one page and part of the next, then the connection ends.
    control(QStringLiteral("drop-after 400"));
    ConsoleCapture console;
    EXPECT_FALSE(ask(QTime(11, 0)));
    EXPECT_TRUE(console.lines.filter(QStringLiteral("***Failed*** - Aborting.")).size() == 1);
    EXPECT_TRUE(driver_->archiveRecords().isEmpty());
}

TEST_F(ArchiveDownload, TimeBeyondTheNewestRecordFetchesTheNewerRecords) {
    startConsole(12);
    ASSERT_TRUE(ask(QTime(11, 0)));
    // The console logs three more records.
    control(QStringLiteral("advance 1800"));
    EXPECT_EQ(answeredTime(QTime(12, 25)), QDateTime(kDay, QTime(12, 20)));
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 2);
    EXPECT_EQ(driver_->archiveRecords().size(), 15);
    // Within the newest record's period: no need to ask.
    EXPECT_EQ(answeredTime(QTime(12, 40)), QDateTime(kDay, QTime(12, 30)));
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 2);
    // Beyond it, and the console has nothing newer: no stale answer.
    EXPECT_FALSE(ask(QTime(13, 30)));
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 3);
    EXPECT_EQ(driver_->archiveRecords().size(), 15);
}

TEST_F(ArchiveDownload, LogIsClearedAfterADownloadWhenAsked) {
    startConsole(12);
    qnd::Defaults::standard().setBool(nlgr::settings::kDeleteLog.name(), true);
    ASSERT_TRUE(ask(QTime(11, 0)));
    EXPECT_EQ(sim_.stat(QStringLiteral("clrlog")), 1);
    EXPECT_EQ(sim_.stat(QStringLiteral("records")), 0);
}

}  // namespace
