// The station's logger: archive information and records, the download of the ring,
// the answers to the host's history requests, the archive period and the log.

#include <gtest/gtest.h>

#include <QDateTime>
#include <cstring>
#include <functional>

#include "drivers/NibbleSerialDriver/nibbleserial_fixture.h"
#include "platform/Defaults.h"

namespace {

using namespace qnd::test;
using Sim = SerialStationSimProcess;

// Fills the simulated station's ring of 175 archive records and checks what the driver reads,
// decodes, stamps and writes there. Most tests set the ring, ask for a reading at some past time,
// and compare the answer, the addresses the station was asked for and the lines logged. The first
// request downloads the ring into a list and later ones are answered from it, so tests that need a
// new download start a fresh driver. Reading the received bytes empties them, which is why many
// tests do so just before the step they measure. The last tests change the archive period and
// check the bytes sent and the pauses of the driver thread.
constexpr int kPeriod = 30;
// As the latest time, 23:00 puts the newest kept record at 22:30, because the download stamps it
// one period earlier.
const QDateTime kLatest(QDate(2024, 5, 31), QTime(23, 0));

int slotAddress(int slot) {
    // Addresses count nibbles and a record takes 19 of them: slot 3 starts at 0x6C6 + 57 = 0x6FF,
    // and the last slot, 174, at 0x13B0.
    return 0x6C6 + 19 * slot;
}

// A record with plain values, its outside temperature naming it.
Sim::ArchiveRecord recordNamed(double outside_C, int rain_count = 100) {
    Sim::ArchiveRecord r;
    r.inside_C = 21.0;
    r.outside_C = outside_C;
    r.pressure_mb = 1010.0;
    r.inside_rh = 45;
    r.outside_rh = 60;
    r.rain_count = rain_count;
    // At 1 m/s the wind counts as calm, so the wind chill equals the outside temperature and adds
    // no surprise of its own.
    r.wind_ms = 1.0;
    r.direction_deg = 90.0;
    return r;
}

class NibbleHistory : public NibbleDriverTest {
protected:
    // The ring as the station keeps it: `slots` from the oldest on, the latest record
    // at kLatest, the next record going to the slot after the last one.
    void setRing(const std::vector<std::pair<int, Sim::ArchiveRecord>>& slots, int next_slot,
                 const QDateTime& latest = kLatest) {
        for (const auto& [slot, record] : slots) {
            // A refused record ends this helper only, so the ring's information would then stay
            // unset while the test goes on.
            ASSERT_TRUE(sim.setArchiveRecord(slot, record)) << sim.lastError().toStdString();
        }
        Sim::ArchiveInfo info;
        info.period_min = kPeriod;
        info.next_min = 12;
        info.latest = latest;
        info.next_slot = next_slot;
        // The count follows from the slots given, so the slots must be consecutive and end just
        // before next_slot for the ring to be consistent.
        info.count = static_cast<int>(slots.size());
        ASSERT_TRUE(sim.setArchiveInfo(info)) << sim.lastError().toStdString();
    }
    // Five records in slots 173, 174, 0, 1, 2 (r = 3, n = 5), outside 1 to 5 degrees.
    void setFiveRecords() {
        // The ring wraps here: with the next slot 3 and five records, the oldest is in slot 3 - 5
        // + 175 = 173.
        setRing({{173, recordNamed(1.0)},
                 {174, recordNamed(2.0)},
                 {0, recordNamed(3.0)},
                 {1, recordNamed(4.0)},
                 {2, recordNamed(5.0)}},
                3);
    }
    static QDateTime periodsBefore(int periods) {
        // With the 30 minute period, 1 gives 22:30 and 4 gives 21:00 on the same day.
        return kLatest.addSecs(-static_cast<qint64>(periods) * kPeriod * 60);
    }
    bool history(const QDateTime& wanted, HistoricalReading* where) {
        // The reading is zeroed first so that nothing from an earlier call can pass for an answer.
        // Tests about what the driver itself clears call it directly instead.
        std::memset(static_cast<void*>(where), 0, sizeof *where);
        return driver->getHistoricalFromHW(wanted, where);
    }
};

TEST_F(NibbleHistory, ArchiveInformationDecodesPeriodCountdownTimeAndRing) {
    Sim::ArchiveInfo info;
    info.period_min = 1440;
    info.next_min = 7;
    info.latest = QDateTime(QDate(2024, 3, 15), QTime(13, 45));
    info.next_slot = 12;
    info.count = 174;
    ASSERT_TRUE(sim.setArchiveInfo(info));
    ws2300::ArchiveInfo got;
    // The return value on success is the next slot, the same number as the index field.
    EXPECT_EQ(driver->getArchiveInfo(&got), 12);
    EXPECT_EQ(got.period_min, 1440);
    EXPECT_EQ(got.next_min, 7);
    EXPECT_EQ(got.minute, 45);
    EXPECT_EQ(got.hour, 13);
    EXPECT_EQ(got.day, 15);
    EXPECT_EQ(got.month, 3);
    EXPECT_EQ(got.year, 2024);
    EXPECT_EQ(got.index, 12);
    EXPECT_EQ(got.count, 174);

    driver->setTiming(silentTiming());
    ASSERT_TRUE(sim.setSilent(true));
    ConsoleCapture console;
    EXPECT_EQ(driver->getArchiveInfo(&got), -1);
    // The failure is told twice, by -1 to the caller and by a console line with the number of
    // bytes asked for.
    EXPECT_TRUE(console.lines.contains(QStringLiteral("Hist: getArchiveInfo Failed. Bytes=10")));
}

TEST_F(NibbleHistory, AnArchiveRecordDecodesToEveryField) {
    // The next slot wraps from 174 to 0. Dew point and wind chill are not part of the stored
    // record; the driver derives them, so their expected values stand apart. At 12.0 degrees and 2
    // m/s the chill is 11.51, while at 1 m/s it is the temperature itself.
    const struct {
        const char* what;
        int slot;
        Sim::ArchiveRecord record;
        int next;
        double dewpoint, windchill;
    } cases[] = {
        {"a cold windy record",
         5,
         {21.3, -4.7, 1012.3, 45, 81, 1234, 5.4, 247.5},
         6,
         -7.78892088702108,
         -11.075961604105355},
        {"pressure below 1000 mb in the last slot",
         174,
         {19.9, 12.0, 987.6, 99, 65, 4095, 2.0, 0.0},
         0,
         5.633608180246684,
         11.51011415200791},
        {"calm: the wind chill is the temperature",
         0,
         {-29.9, 10.0, 1500.0, 0, 50, 0, 1.0, 337.5},
         1,
         0.07107156088316625,
         10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim.setArchiveRecord(c.slot, c.record)) << sim.lastError().toStdString();
        received();
        ws2300::ArchiveRecord got;
        EXPECT_EQ(driver->getArchiveRecord(c.slot, &got), c.next);
        // One record costs a single read at its own address.
        EXPECT_EQ(addressesOf(received()), std::vector<int>{slotAddress(c.slot)});
        EXPECT_NEAR(got.indoor_temp, c.record.inside_C, 1e-9);
        EXPECT_NEAR(got.outdoor_temp, c.record.outside_C, 1e-9);
        EXPECT_NEAR(got.pressure, c.record.pressure_mb, 1e-9);
        EXPECT_EQ(got.internal_hum, c.record.inside_rh);
        EXPECT_EQ(got.external_hum, c.record.outside_rh);
        EXPECT_EQ(got.raincount, c.record.rain_count);
        EXPECT_NEAR(got.windspeed, c.record.wind_ms, 1e-9);
        // Directions are multiples of 22.5 degrees, which a floating-point number holds exactly,
        // so no tolerance is needed.
        EXPECT_EQ(got.winddir, c.record.direction_deg);
        EXPECT_NEAR(got.dewpoint, c.dewpoint, 1e-9);
        EXPECT_NEAR(got.windchill, c.windchill, 1e-9);
    }
}

TEST_F(NibbleHistory, TheDownloadReadsTheRingOldestFirstAndStampsEachRecordByThePeriod) {
    setFiveRecords();
    received();
    HistoricalReading h;
    ASSERT_TRUE(history(periodsBefore(4), &h));
    // The addresses are taken before the further requests below, so they belong to the first
    // request alone.
    const std::vector<int> addresses = addressesOf(received());
    // Archive information, pressure correction, rain total and record r, then the ring.
    EXPECT_EQ(addresses,
              (std::vector<int>{0x6B2, 0x5EC, 0x4D2, slotAddress(3), slotAddress(173),
                                slotAddress(174), slotAddress(0), slotAddress(1), slotAddress(2)}));
    // The oldest record read only opens the ring; the others are a period apart.
    const struct {
        int periods_before;
        float outside;
    } stamps[] = {{4, 2.0f}, {3, 3.0f}, {2, 4.0f}, {1, 5.0f}};
    for (const auto& s : stamps) {
        SCOPED_TRACE(s.periods_before);
        ASSERT_TRUE(history(periodsBefore(s.periods_before), &h));
        EXPECT_NEAR(h.ext_temperature_in_C, s.outside, 1e-4);
    }
    // Five periods back, at 20:30, only the opening record of 1 degree would fit, and that one is
    // not kept.
    EXPECT_FALSE(history(periodsBefore(5), &h));
    // Answered from the list: the station is not asked again.
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(NibbleHistory, AHistoryAnswerFillsEveryQuantityWithItsFlag) {
    Sim::ArchiveRecord r = recordNamed(12.0, 104);
    r.inside_C = 22.4;
    r.pressure_mb = 1005.5;
    r.inside_rh = 38;
    r.outside_rh = 65;
    r.wind_ms = 2.0;
    r.direction_deg = 225.0;
    // Slot 10 only opens the ring; slot 11 comes before the record under test, which is the newest
    // and so is stamped one period before the latest time.
    setRing({{10, recordNamed(1.0)}, {11, recordNamed(2.0, 100)}, {12, r}}, 13);
    ASSERT_TRUE(sim.setReading(QStringLiteral("pressure_correction"), 2.5));

    HistoricalReading h;
    // The fill of 0xAB makes each byte the driver leaves alone visible, so the driver is called
    // directly and not through the helper that clears the reading.
    std::memset(static_cast<void*>(&h), 0xAB, sizeof h);
    ASSERT_TRUE(driver->getHistoricalFromHW(periodsBefore(1), &h));
    EXPECT_NEAR(h.ext_temperature_in_C, 12.0f, 1e-4);
    EXPECT_NEAR(h.dewpoint_in_C, 12.0f, 1e-4);  // the host's formula (the fake answers T)
    EXPECT_NEAR(h.windchill_in_C, 11.51011415f, 1e-4);
    EXPECT_EQ(h.ext_humidity, 65);
    // The logger holds the uncorrected pressure: 1005.5 + 2.5 = 1008.0.
    EXPECT_NEAR(h.rel_pressure_in_MB, 1008.0f, 1e-3);  // with the station's correction
    // Metres per second become kilometres per hour: 2.0 x 3.6 = 7.2. The record holds a single
    // wind speed, so the gust repeats it.
    EXPECT_NEAR(h.windspeed_in_KMH, 7.2f, 1e-4);
    EXPECT_NEAR(h.windgust_in_KMH_15_mins, 7.2f, 1e-4);
    EXPECT_EQ(h.winddirection_in_degrees, 225.0f);
    EXPECT_NEAR(h.precipitation_in_mm_per_hour, 2.0f, 1e-4);
    // Each count is 0.518 mm, so 104 counts make 53.872 mm.
    EXPECT_NEAR(h.total_rain_in_mm, 104 * 0.518f, 1e-3);
    EXPECT_EQ(h.int_humidity, 38);
    EXPECT_NEAR(h.int_temperature_in_C, 22.4f, 1e-4);
    for (bool flag : {h.got_ext_temperature, h.got_dewpoint, h.got_windchill, h.got_ext_hum,
                      h.got_rel_pressure, h.got_windspeed, h.got_winddirection,
                      h.got_precipitation_per_hour, h.got_int_temperature, h.got_int_hum}) {
        EXPECT_TRUE(flag);
    }
    // The total is filled in, yet its flag stays false: a caller must not take the flag for a sign
    // that the field is empty.
    EXPECT_FALSE(h.got_total_rain);
    EXPECT_FALSE(h.got_precipitation_per_24hour);
    EXPECT_EQ(h.current_conditions, 0u);
    // The record is cleared as the older, shorter form: its last four bytes are the host's.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&h);
    EXPECT_EQ(h.Sm1.value, 0.0f);
    EXPECT_EQ(h.H3.valid, false);
    // A clear over the full size of the structure would wipe these bytes and fail here.
    EXPECT_EQ(bytes[324], 0xAB);
    EXPECT_EQ(bytes[327], 0xAB);
}

TEST_F(NibbleHistory, RainRateAndTotalFollowTheRainCount) {
    setRing({{20, recordNamed(1.0, 500)},  // opens the ring; not a base for the rate
             {21, recordNamed(2.0, 100)},
             {22, recordNamed(3.0, 104)},
             {23, recordNamed(4.0, 90)},  // the counter wrapped
             {24, recordNamed(5.0, 96)}},
            25);
    // Without a stored history the total is each record's own count times 0.518, so it drops from
    // 53.872 to 46.62 mm where the counter wraps. The rate at that record is 0, not negative.
    const struct {
        int periods_before;
        float rate, total;
    } cases[] = {
        {4, 0.0f, 100 * 0.518f},
        {3, 2.0f, 53.872f},
        {2, 0.0f, 90 * 0.518f},
        {1, 3.0f, 96 * 0.518f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.periods_before);
        HistoricalReading h;
        ASSERT_TRUE(history(periodsBefore(c.periods_before), &h));
        EXPECT_NEAR(h.precipitation_in_mm_per_hour, c.rate, 1e-4);
        EXPECT_NEAR(h.total_rain_in_mm, c.total, 1e-3);
    }
}

TEST_F(NibbleHistory, ArchiveRainContinuesTheStoredCounterAcrossMidnight) {
    // Kept records every 30 minutes from 22:00 to 00:00; the stored history ends at
    // 22:10 with the live counter at 123.45 mm, on a base the logger knows nothing of.
    const QDateTime latest(QDate(2024, 6, 1), QTime(0, 30));
    setRing({{20, recordNamed(1.0, 500)},  // opens the ring
             {21, recordNamed(2.0, 100)},
             {22, recordNamed(3.0, 104)},
             {23, recordNamed(4.0, 110)},
             {24, recordNamed(5.0, 90)},  // the logger's counter wrapped: no rain
             {25, recordNamed(6.0, 96)}},
            26, latest);
    // Of the kept records, 22:30 is only 20 minutes after this time and so still gets the stored
    // counter unchanged; its own 4 counts are not added.
    host.last_good_date = QDateTime(QDate(2024, 5, 31), QTime(22, 10));
    host.last_raw_rain_mm = 123.45f;
    // At 23:00 the count has gone from 104 to 110, giving 123.45 + 3.108 = 126.558 mm. The wrap at
    // 23:30 adds nothing, and the 6 counts from 90 to 96 bring midnight to 129.666 mm.
    const struct {
        QTime time;
        float total;
    } cases[] = {
        // Within a period of the stored history: the stored counter.
        {QTime(22, 0), 123.45f},
        {QTime(22, 30), 123.45f},
        // Later: the counter grows by each record's own rain, through midnight.
        {QTime(23, 0), 123.45f + 6 * 0.518f},
        {QTime(23, 30), 123.45f + 6 * 0.518f},
        {QTime(0, 0), 123.45f + 12 * 0.518f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.toString().toStdString());
        // The midnight record belongs to 1 June and the others to 31 May.
        const QDate day = c.time.hour() == 0 ? latest.date() : host.last_good_date.date();
        HistoricalReading h;
        ASSERT_TRUE(history(QDateTime(day, c.time), &h));
        EXPECT_NEAR(h.total_rain_in_mm, c.total, 1e-3);
        EXPECT_FALSE(h.got_total_rain);
    }
}

TEST_F(NibbleHistory, ImpossibleArchiveValuesAreReplacedWithAConsoleLineEach) {
    using Check = std::function<void(const HistoricalReading&)>;
    // Each case spoils one record and names the console lines and replacement values it must
    // cause. The lines are compared as a whole list, so an extra error fails as surely as a
    // missing one.
    const struct {
        const char* what;
        std::function<void(Sim::ArchiveRecord&)> spoil;
        const char* poke;  // nibbles at the record's outside humidity, when set
        QStringList lines;
        Check check;
    } cases[] = {
        {"inside temperature",
         [](Sim::ArchiveRecord& r) { r.inside_C = 69.9; },
         nullptr,
         {"Data Error: Invalid internal temperature 69.9"},
         [](const HistoricalReading& h) { EXPECT_EQ(h.int_temperature_in_C, 20.0f); }},
        {"outside temperature, and its calm wind chill with it",
         [](Sim::ArchiveRecord& r) { r.outside_C = 70.0; },
         nullptr,
         {"Data Error: Invalid external temperature 70.0", "Data Error: Invalid wind chill 70.0"},
         [](const HistoricalReading& h) {
             // At 1 m/s the chill equals the temperature of 70.0, so both are out of range and
             // each is replaced by 10.
             EXPECT_EQ(h.ext_temperature_in_C, 10.0f);
             EXPECT_EQ(h.windchill_in_C, 10.0f);
         }},
        {"wind chill alone",
         [](Sim::ArchiveRecord& r) {
             // The temperature of 60 is still accepted, but with 10 m/s of wind the formula gives
             // a chill of 72.4, which is not. Each quantity is judged on its own, so the good
             // temperature is kept.
             r.outside_C = 60.0;
             r.wind_ms = 10.0;
         },
         nullptr,
         {"Data Error: Invalid wind chill 72.4"},
         [](const HistoricalReading& h) {
             EXPECT_EQ(h.ext_temperature_in_C, 60.0f);
             EXPECT_EQ(h.windchill_in_C, 10.0f);
         }},
        {"pressure",
         [](Sim::ArchiveRecord& r) { r.pressure_mb = 600.0; },
         nullptr,
         {"Data Error: Invalid pressure 600.0"},
         [](const HistoricalReading& h) { EXPECT_EQ(h.rel_pressure_in_MB, 1000.0f); }},
        {"wind speed",
         [](Sim::ArchiveRecord& r) { r.wind_ms = 200.0; },
         nullptr,
         {"Data Error: Invalid wind speed 200.0"},
         [](const HistoricalReading& h) {
             // Speed and gust come from the same stored value, so both fall back to 0 with one
             // console line.
             EXPECT_EQ(h.windspeed_in_KMH, 0.0f);
             EXPECT_EQ(h.windgust_in_KMH_15_mins, 0.0f);
         }},
        {"outside humidity",
         [](Sim::ArchiveRecord&) {},
         "0F",
         {"Data Error: Invalid ext. humidity 150.0"},
         [](const HistoricalReading& h) { EXPECT_EQ(h.ext_humidity, 50); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A driver that has already downloaded would answer from its list and never see this
        // case's record.
        freshDriver();
        Sim::ArchiveRecord spoiled = recordNamed(12.0);
        c.spoil(spoiled);
        // The spoiled record sits in the middle: the first only opens the ring, so slot 41 is the
        // oldest kept one, two periods before the latest time.
        setRing({{40, recordNamed(1.0)}, {41, spoiled}, {42, recordNamed(3.0)}}, 43);
        if (c.poke) {
            // The humidity digits are stored low nibble first, so 0F reads as 0 + 15 x 10 = 150,
            // as the expected line says.
            ASSERT_TRUE(sim.poke(slotAddress(41) + 10, QString::fromLatin1(c.poke)));
        }
        ConsoleCapture console;
        HistoricalReading h;
        ASSERT_TRUE(history(periodsBefore(2), &h));
        QStringList errors;
        // Other console lines may be printed during a download, so only the data errors are
        // compared.
        for (const QString& line : console.lines) {
            if (line.startsWith(QStringLiteral("Data Error:"))) errors.append(line);
        }
        EXPECT_EQ(errors, c.lines);
        c.check(h);
    }
}

TEST_F(NibbleHistory, AWantedTimeIsAnsweredWithTheLastRecordAtOrBeforeIt) {
    setFiveRecords();
    // The newest record is stamped 22:30 but goes on answering up to one period past the latest
    // time: 23:30 is answered and 23:31 is not. Before the oldest kept record, at 21:00, there is
    // no answer either.
    const struct {
        const char* what;
        QDateTime wanted;
        bool answered;
        float outside;
    } cases[] = {
        {"before the oldest kept record", periodsBefore(4).addSecs(-60), false, 0.0f},
        {"the oldest kept record's time", periodsBefore(4), true, 2.0f},
        {"between two records: the earlier", periodsBefore(4).addSecs(15 * 60), true, 2.0f},
        {"the newest record's time", periodsBefore(1), true, 5.0f},
        {"the station's latest time", kLatest, true, 5.0f},
        {"a period past the latest time", kLatest.addSecs(kPeriod * 60), true, 5.0f},
        {"more than a period past it: nothing to say", kLatest.addSecs(kPeriod * 60 + 60), false,
         0.0f},
        {"days later: nothing to say", kLatest.addDays(3), false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HistoricalReading h;
        // The reading starts full of 0xAB, so the zeros expected in the unanswered cases can only
        // come from the driver.
        std::memset(static_cast<void*>(&h), 0xAB, sizeof h);
        EXPECT_EQ(driver->getHistoricalFromHW(c.wanted, &h), c.answered);
        if (c.answered) {
            EXPECT_NEAR(h.ext_temperature_in_C, c.outside, 1e-4);
        } else {
            // Nothing is left over from before: the record is cleared.
            EXPECT_EQ(h.ext_temperature_in_C, 0.0f);
            EXPECT_FALSE(h.got_ext_temperature);
        }
    }
}

TEST_F(NibbleHistory, TheOldestRecordComesOnlyFromADownloadWithItsOwnWindows) {
    HistoricalReading h;
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    // Before any download there is no oldest record to give, and asking must not start one.
    EXPECT_FALSE(driver->getOldestHistoricalFromHW(&h));
    EXPECT_TRUE(received().isEmpty());  // never downloads

    Sim::ArchiveRecord hot = recordNamed(66.0, 100);  // inside the answer's window, not this one
    setRing({{60, recordNamed(1.0)}, {61, hot}, {62, recordNamed(3.0, 104)}}, 63);
    // This request is made for its side effect: it downloads the ring that the next call answers
    // from.
    ASSERT_TRUE(history(kLatest, &h));
    std::memset(static_cast<void*>(&h), 0, sizeof h);
    // The marker goes into a field the archive does not supply, to show that the call leaves it
    // alone.
    h.solar_radiation_WM2 = 321.0f;
    ASSERT_TRUE(driver->getOldestHistoricalFromHW(&h));
    EXPECT_NEAR(h.ext_temperature_in_C, 66.0f, 1e-4);
    // The value 66.0 is still handed over, but its flag is false because this call accepts a
    // narrower range than the history answer does.
    EXPECT_FALSE(h.got_ext_temperature);
    EXPECT_TRUE(h.got_precipitation_per_hour);
    // Unlike the history answer, this call does flag the total rain.
    EXPECT_TRUE(h.got_total_rain);
    EXPECT_NEAR(h.total_rain_in_mm, 100 * 0.518f, 1e-3);
    EXPECT_TRUE(h.got_int_temperature);
    EXPECT_EQ(h.solar_radiation_WM2, 321.0f);  // not cleared first
}

TEST_F(NibbleHistory, ALoggerClockAheadOfTheComputerStopsTheDownloadForGood) {
    setFiveRecords();
    // Only the computer's year matters here: its clock stands in 2023 while the latest record is
    // from 2024.
    clock.setNow(QDateTime(QDate(2023, 12, 31), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    host.logs.clear();
    received();
    HistoricalReading h;
    EXPECT_FALSE(history(periodsBefore(1), &h));
    EXPECT_EQ(host.logs, QStringList{"Console Historical Data Year is greater than current year. "
                                     "Not downloading. Check time on console, clear log."});
    // The download stops after the archive information, before any record is read.
    EXPECT_EQ(addressesOf(received()), std::vector<int>{0x6B2});
    // The second request is refused without asking the station again.
    EXPECT_FALSE(history(periodsBefore(1), &h));
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(NibbleHistory, AFailedDownloadIsTriedAgainOnceItsHoldIsOver) {
    setFiveRecords();
    driver->setTiming(silentTiming());
    // The station is silent for the first request only, so that the download fails at its start.
    ASSERT_TRUE(sim.setSilent(true));
    host.logs.clear();
    HistoricalReading h;
    EXPECT_FALSE(history(periodsBefore(1), &h));
    EXPECT_EQ(host.logs.filter(QStringLiteral("Could not read the station's archive")).size(), 1);
    ASSERT_TRUE(sim.setSilent(false));
    driver->setTiming(answeringTiming());
    received();
    // The other minutes of the same gap are not a new download each.
    for (int minute = 0; minute < 10; ++minute) {
        EXPECT_FALSE(history(periodsBefore(1).addSecs(60 * minute), &h));
    }
    EXPECT_TRUE(received().isEmpty());
    // Moving the test clock by the driver's own constant keeps the test right if the hold is
    // changed.
    clock.advance(NibbleSerialDriver::kFailedArchiveHold_s);
    EXPECT_TRUE(history(periodsBefore(1), &h));
    const std::vector<int> addresses = addressesOf(received());
    ASSERT_FALSE(addresses.empty());
    // A read of the archive information comes first in a download, so this shows a fresh one and
    // not a leftover list.
    EXPECT_EQ(addresses.front(), 0x6B2);
}

TEST_F(NibbleHistory, ARecordCountBeyondTheRingReadsTheWholeRingOnce) {
    ASSERT_TRUE(sim.fillRing(3)) << sim.lastError().toStdString();
    Sim::ArchiveInfo info;
    info.period_min = kPeriod;
    info.next_min = 12;
    info.latest = kLatest;
    info.next_slot = 3;
    // The count of 200 exceeds the 175 slots; taken at its word, it would have slots read twice.
    info.count = 200;
    ASSERT_TRUE(sim.setArchiveInfo(info)) << sim.lastError().toStdString();
    host.logs.clear();
    received();
    HistoricalReading h;
    ASSERT_TRUE(history(kLatest, &h));
    const std::vector<int> addresses = addressesOf(received());
    // Archive information, pressure correction, rain total and record r, then every
    // slot once, the oldest (the next slot) first.
    ASSERT_EQ(addresses.size(), 4u + 175u);
    for (int k = 0; k < 175; ++k) {
        // For k = 0 this is slot 3, at k = 172 it wraps to slot 0, and it ends with slot 2 at k =
        // 174.
        EXPECT_EQ(addresses[4 + k], slotAddress((3 + k) % 175)) << k;
    }
    EXPECT_EQ(host.logs.filter(QStringLiteral("more records than its ring")).size(), 1);
}

TEST_F(NibbleHistory, TheLogIsClearedAfterADownloadOnlyWhenTheSettingAsks) {
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        // Each setting needs a download of its own, and a driver that already holds the list would
        // not make one.
        freshDriver();
        qnd::Defaults::standard().setBool(QStringLiteral("DeleteLog"), clear);
        setFiveRecords();
        HistoricalReading h;
        ASSERT_TRUE(history(periodsBefore(1), &h));
        // The record count is stored low digit first: 50 means five records kept and 00 an empty
        // log.
        EXPECT_EQ(sim.peek(0x6C4, 2), clear ? QStringLiteral("00") : QStringLiteral("50"));
    }
}

TEST_F(NibbleHistory, ChangingThePeriodWritesItMakesTheNextRecordDueAndClearsTheLog) {
    const struct {
        int minutes;
        // The station holds the period less one, low nibble first, each sent as 0x42 plus four
        // times the nibble. For 60 minutes the nibbles are B, 3 and 0: 0x42 + 44 = 6E, 0x42 + 12 =
        // 4E, then 42.
        const char* nibble_bytes;
    } cases[] = {
        {60, "6E 4E 42"},  // 59 = 0x03B
        {1, "42 42 42"},
        {4095, "7A 7E 7E"},  // 4094 = 0xFFE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        setFiveRecords();
        received();
        host.stops = host.starts = 0;
        ASSERT_TRUE(driver->setArchiveInterval(c.minutes));
        // Address digits are sent as 0x82 plus four times the nibble, so 82 9A AE 8A is 0x06B2.
        // The three 42s after the period set the countdown to zero, and the last write puts two
        // zeros at 0x06C4, the record count.
        EXPECT_EQ(hexOf(received()), std::string("06 82 9A AE 8A ") + c.nibble_bytes +
                                         " 42 42 42 06 82 9A AE 8A EA 06 82 9A B2 92 42 42");
        ws2300::ArchiveInfo info;
        ASSERT_GE(driver->getArchiveInfo(&info), 0);
        EXPECT_EQ(info.period_min, c.minutes);
        // The countdown is also held less one, so the zeros written read back as one minute.
        EXPECT_EQ(info.next_min, 1);
        EXPECT_EQ(info.count, 0);
        // The driver's own copy of the period has to follow the station's.
        EXPECT_EQ(driver->archivePeriod(), c.minutes);
        // One pause covers the whole change, the period and the clearing of the log together.
        EXPECT_EQ(host.stops, 1);
        EXPECT_EQ(host.starts, 1);
    }
}

TEST_F(NibbleHistory, APeriodChangeThatCannotBeMadeLeavesTheStationAndResumesTheThread) {
    // The limits are 1 and 4095 minutes. Periods outside them and a refused pause must leave the
    // line quiet; only the silent station is sent anything.
    const struct {
        const char* what;
        int minutes;
        bool silent;
        bool pause_granted;
        bool wire;  // anything sent to the station
    } cases[] = {
        {"no minutes", 0, false, true, false},
        {"more than the station holds", 4096, false, true, false},
        {"the driver thread would not pause", 60, false, false, false},
        {"a silent station", 60, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setFiveRecords();
        driver->setTiming(c.silent ? silentTiming() : answeringTiming());
        ASSERT_TRUE(sim.setSilent(c.silent));
        host.stop_result = c.pause_granted;
        host.stops = host.starts = 0;
        received();
        EXPECT_FALSE(driver->setArchiveInterval(c.minutes));
        EXPECT_EQ(!received().isEmpty(), c.wire);
        // Even a period out of range goes through one pause and one resume, so the two counts
        // match on each failing path.
        EXPECT_EQ(host.stops, 1);
        EXPECT_EQ(host.starts, 1);
        ASSERT_TRUE(sim.setSilent(false));
        // The period less one is 29, or 0x01D, which reads D10 with the low nibble first.
        EXPECT_EQ(sim.peek(0x6B2, 3), QStringLiteral("D10"));  // still 30 minutes
        EXPECT_EQ(sim.peek(0x6C4, 2), QStringLiteral("50"));   // the log kept
    }
    // The last case sets the host to grant pauses already; setting it again keeps that true if the
    // cases are reordered.
    host.stop_result = true;
}

TEST_F(NibbleHistory, ThePeriodIsReadAtTheStartAndOnRequest) {
    setFiveRecords();
    // The start reads the period from the station, which is why archivePeriod knows it before any
    // history request.
    driver->prepareToRun();
    EXPECT_EQ(driver->archivePeriod(), kPeriod);
    EXPECT_EQ(driver->getStationArchiveInterval1(), kPeriod);
    driver->setTiming(silentTiming());
    ASSERT_TRUE(sim.setSilent(true));
    // This call asks the station each time and reports a failed read as -1, while archivePeriod
    // returns the value the driver last kept.
    EXPECT_EQ(driver->getStationArchiveInterval1(), -1);
    EXPECT_EQ(driver->archivePeriod(), kPeriod);  // kept as it was
}

}  // namespace
