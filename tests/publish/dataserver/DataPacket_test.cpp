// The data server's packet: its fixed layout with every value zero, a populated
// packet byte for byte against golden/populated.packet (also under a locale that
// writes decimal commas), the fields where clients look for them, the 8000-byte
// limit, and an outside reader's view of the packet (tests/peers/dataserver).

#include "publish/dataserver/DataPacket.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QtGlobal>
#include <clocale>
#include <cstdio>
#include <string>

#include "peers/PeerScript.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace {

using qnd::publish::dataserver::buildDataPacket;
using qnd::publish::dataserver::kDataPacketLimit;
using qnd::test::PrintTo;

QString goldenPath() {
    return qnd::test::sourceDir() +
           QStringLiteral("/tests/publish/dataserver/golden/populated.packet");
}

// A reading, wind run and extremes where every field differs from its neighbours, so
// a field written in the wrong place shows. Some flags are off: their values are
// written all the same.
struct Populated {
    WeatherReading reading;
    WindRunData windRun;
    MinMaxStruct today;

    Populated() {
        WeatherReading& r = reading;
        r.good_comms = 4294967295u;  // the largest count: written unsigned
        r.bad_comms = 17;
        r.implausible_data = 2;
        r.ext_temperature_in_C = 21.5f;
        r.got_ext_temperature = true;
        r.ext_humidity = 64;
        r.got_ext_hum = true;
        r.int_temperature_in_C = -3.25f;
        r.got_int_temperature = true;
        r.int_humidity = 41;
        r.got_int_hum = false;
        r.dewpoint_in_C = 14.1f;  // not exact in binary: the widened float is written
        r.got_dewpoint = true;
        r.rel_pressure_in_MB = 1013.25f;
        r.got_rel_pressure = true;
        r.precipitation_in_mm_per_hour = 2.5f;
        r.got_precipitation_per_hour = false;
        r.precipitation_in_mm_24hour = 12.75f;
        r.got_precipitation_per_24hour = true;
        r.windspeed_in_KMH = 18.0f;
        r.got_windspeed = true;
        r.winddirection_in_degrees = 247.5f;
        r.got_winddirection = true;
        r.windchill_in_C = 19.875f;
        r.got_windchill = false;
        r.average_windspeed_in_KMH = 11.5f;
        r.windgust_in_KMH_10_mins = 33.0f;
        r.average_winddirection = 251.0f;
        r.solar_radiation_WM2 = 512.0f;
        r.uv_index = 4.5f;
        // not part of the packet
        r.windgust_in_KMH_1_mins = 99.0f;
        r.total_rain_in_mm = 999.0f;

        windRun.live_bucket = 247;
        windRun.windrun_max = 40.25f;
        windRun.live_windrun = 18.0f;
        for (int i = 0; i < 360; ++i)
            windRun.windrun_buckets[i] = static_cast<float>(i % 50) * 0.75f;
        windRun.windrun_buckets[359] = 40.25f;

        float v = -12.5f;
        for (float* f : {&today.min_temp,
                         &today.max_temp,
                         &today.min_dew,
                         &today.max_dew,
                         &today.min_windchill,
                         &today.max_windchill,
                         &today.min_heatindex,
                         &today.max_heatindex,
                         &today.min_cloudbase,
                         &today.max_cloudbase,
                         &today.min_rh,
                         &today.max_rh,
                         &today.min_pressure,
                         &today.max_pressure,
                         &today.min_windspeed,
                         &today.max_windspeed,
                         &today.min_precipitation,
                         &today.max_precipitation,
                         &today.min_cum_precipitation,
                         &today.max_cum_precipitation,
                         &today.min_windgust,
                         &today.max_windgust,
                         &today.min_int_temp,
                         &today.max_int_temp,
                         &today.min_int_hum,
                         &today.max_int_hum}) {
            *f = v;
            v += 1.5f;
        }
        today.max_solar_radiation = 780.5f;
        today.max_uv = 6.0f;
        // not part of the packet
        today.min_solar_radiation = -1.0f;
        today.min_uv = -1.0f;
        today.max_temp_index = 7;
    }

    QByteArray build() const {
        auto packet = buildDataPacket(reading, windRun, today);
        EXPECT_TRUE(packet.ok()) << packet.status.message().toStdString();
        return packet.value;
    }
};

// The fields as a client splits them: the marker taken out, split on the commas.
QList<QByteArray> fieldsOf(QByteArray packet) {
    packet.replace("\nW:", "");
    QList<QByteArray> fields = packet.split(',');
    if (!fields.isEmpty() && fields.last().isEmpty()) fields.removeLast();
    return fields;
}

// The process switched to German, with its decimal comma, for printf and for Qt, put
// back afterwards. Where the system has no German locale, one is compiled into the
// scratch folder and found through LOCPATH.
class GermanNumbers {
public:
    GermanNumbers()
        : previousC_(std::setlocale(LC_ALL, nullptr)),
          previousQt_(QLocale()),
          previousLocPath_(qgetenv("LOCPATH")) {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            const QString dir = qnd::test::makeScratchFolder(QStringLiteral("locales"));
            QByteArray err;
            qnd::test::runProgram(
                QStringLiteral("localedef"),
                {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                 QStringLiteral("UTF-8"), dir + QStringLiteral("/de_DE.UTF-8")},
                {}, nullptr, &err, 120000);
            qputenv("LOCPATH", QFile::encodeName(dir));
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~GermanNumbers() {
        std::setlocale(LC_ALL, previousC_.c_str());
        QLocale::setDefault(previousQt_);
        if (previousLocPath_.isNull()) {
            qunsetenv("LOCPATH");
        } else {
            qputenv("LOCPATH", previousLocPath_);
        }
    }
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;

    /// Whether printf in the process locale now writes a decimal comma.
    static bool active() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 21.5);
        return std::string(text) == "21,5";
    }

private:
    std::string previousC_;
    QLocale previousQt_;
    QByteArray previousLocPath_;
};

TEST(DataPacket, AllZeroPacketHasTheFixedLayout) {
    const auto packet = buildDataPacket(WeatherReading{}, WindRunData{}, MinMaxStruct{});
    ASSERT_TRUE(packet.ok()) << packet.status.message().toStdString();
    const QByteArray head =
        "3,0,0,0,"                      // version, good, bad and implausible counts
        "0.000000,0,0,0,"               // outdoor temperature and humidity
        "0.000000,0,0,0,"               // indoor temperature and humidity
        "0.000000,0,0.000000,0,"        // dew point, pressure
        "0.000000,0,0.000000,0,"        // rain rate, rain over 24 hours
        "0.000000,0,0.000000,0,"        // wind speed, direction
        "0.000000,0,"                   // wind chill
        "0.000000,0.000000,0.000000,";  // average wind, gust, average direction
    ASSERT_EQ(head.size(), 142);
    EXPECT_EQ(packet.value.size(), 3675);
    EXPECT_EQ(packet.value.count(','), 422);
    EXPECT_EQ(packet.value.left(142), head);
    EXPECT_EQ(packet.value.mid(142, 6), QByteArray("\nW:0,0"));
    EXPECT_TRUE(packet.value.endsWith("0.000000,")) << packet.value.right(20).constData();
}

TEST(DataPacket, FieldsStandWhereClientsReadThem) {
    const QList<QByteArray> fields = fieldsOf(Populated().build());
    ASSERT_EQ(fields.size(), 422);
    struct FieldCase {
        int number;  // counted from 1
        const char* text;
    };
    const FieldCase cases[] = {
        {1, "3"},           {2, "4294967295"},   {3, "17"},
        {4, "2"},           {5, "21.500000"},    {6, "1"},
        {7, "64"},          {9, "-3.250000"},    {11, "41"},
        {12, "0"},          {13, "14.100000"},   {15, "1013.250000"},
        {17, "2.500000"},   {18, "0"},           {19, "12.750000"},
        {23, "247.500000"}, {25, "19.875000"},   {26, "0"},
        {27, "11.500000"},  {28, "33.000000"},   {29, "251.000000"},
        {30, "247"},        {31, "40.250000"},   {32, "18.000000"},
        {33, "0.000000"},   {34, "0.750000"},    {391, "6.000000"},
        {392, "40.250000"}, {393, "-12.500000"}, {394, "-11.000000"},
        {418, "25.000000"}, {419, "512.000000"}, {420, "780.500000"},
        {421, "4.500000"},  {422, "6.000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fields.at(c.number - 1), QByteArray(c.text)) << "field " << c.number;
    }
}

TEST(DataPacket, PopulatedPacketMatchesGoldenInAnyLocale) {
    const QByteArray golden = qnd::test::readFile(goldenPath());
    const QByteArray plain = Populated().build();
    if (plain != golden) {
        // Kept for a look when the test runs with QND_KEEP_TEST_HOME set.
        const QString actual = qnd::test::makeScratchFolder(QStringLiteral("packet")) +
                               QStringLiteral("/populated.packet");
        ASSERT_TRUE(qnd::test::writeFile(actual, plain));
        FAIL() << "packet differs from the golden file; it was written to " << actual.toStdString();
    }

    GermanNumbers german;
    if (!GermanNumbers::active()) GTEST_SKIP() << "no locale with a decimal comma could be set";
    EXPECT_EQ(QLocale().toString(21.5), QStringLiteral("21,5"));
    EXPECT_EQ(Populated().build(), golden);
}

struct LimitCase {
    const char* name;
    float bucket;  // every wind-run bucket
    quint32 goodComms;
    bool sent;
    qsizetype size;  // of a packet that is sent
};

class DataPacketLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(DataPacketLimit, LongPacketIsRefusedWhole) {
    const LimitCase& c = GetParam();
    WeatherReading reading;
    reading.good_comms = c.goodComms;
    WindRunData windRun;
    for (float& bucket : windRun.windrun_buckets) bucket = c.bucket;
    const auto packet = buildDataPacket(reading, windRun, MinMaxStruct{});
    EXPECT_EQ(packet.ok(), c.sent) << packet.status.message().toStdString();
    if (c.sent) {
        EXPECT_EQ(packet.value.size(), c.size);
        EXPECT_EQ(packet.value.count(','), 422);
    } else {
        EXPECT_TRUE(packet.value.isEmpty()) << packet.value.size();
        EXPECT_TRUE(packet.status.message().contains(QStringLiteral("8000")))
            << packet.status.message().toStdString();
    }
}

// 2^40 is 13 digits: 360 buckets of 21 bytes leave a packet of 7995 bytes, and the
// good-reads count adds the last few.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataPacketLimit,
    ::testing::Values(LimitCase{"fits_below", 1099511627776.0f, 0, true, 7995},
                      LimitCase{"exactly_the_limit", 1099511627776.0f, 100000, true, 8000},
                      LimitCase{"one_byte_over", 1099511627776.0f, 1000000, false, 0},
                      LimitCase{"buckets_cut_short", 1152921504606846976.0f, 0, false, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DataPacket, CutShortBucketsAreNamedInTheMessage) {
    WindRunData windRun;
    for (float& bucket : windRun.windrun_buckets) bucket = 1152921504606846976.0f;
    const auto packet = buildDataPacket(WeatherReading{}, windRun, MinMaxStruct{});
    ASSERT_FALSE(packet.ok());
    EXPECT_TRUE(packet.status.message().startsWith(
        QStringLiteral("Memory error in QND Server whilst forming packet for client")))
        << packet.status.message().toStdString();
}

// An outside reader: the checker splits the bytes itself and must accept what the
// builder writes and refuse packets with the faults a client would trip over.
TEST(DataPacket, OutsideReaderAcceptsBuiltPacketsAndRefusesDamagedOnes) {
    const QString checker =
        qnd::test::sourceDir() + QStringLiteral("/tests/peers/dataserver/check_packet.py");
    const QByteArray zero = buildDataPacket(WeatherReading{}, WindRunData{}, MinMaxStruct{}).value;
    const QByteArray populated = Populated().build();

    QByteArray markerLate = populated;
    markerLate.replace("\nW:", "");
    markerLate.insert(markerLate.indexOf(',', markerLate.indexOf("251.000000,") + 11) + 1, "\nW:");
    QByteArray decimalComma = populated;
    decimalComma.replace("21.500000", "21,500000");

    struct CheckCase {
        const char* name;
        QByteArray packet;
        bool accepted;
    };
    const CheckCase cases[] = {
        {"all zero", zero, true},
        {"populated", populated, true},
        {"marker one field late", markerLate, false},
        {"decimal comma", decimalComma, false},
        {"last comma missing", populated.chopped(1), false},
        {"a bucket missing", QByteArray(zero).remove(165 + 3 * 9, 9), false},
    };
    for (const auto& c : cases) {
        QByteArray out;
        const int rc = qnd::test::runProgram(qnd::test::systemPython(), {checker}, c.packet, &out);
        EXPECT_EQ(rc == 0, c.accepted) << c.name << ": " << out.constData();
    }
}

}  // namespace
