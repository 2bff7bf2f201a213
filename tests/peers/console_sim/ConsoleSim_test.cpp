// The console simulator, met the way the station driver meets it: a raw TCP client
// sends the console's commands and checks the bytes that come back, and the control
// lines flip its faults. The driver's own tests trust what these establish.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimeZone>
#include <cstdint>
#include <ostream>
#include <string>

#include "Crc16.h"
#include "peers/console_sim/ConsoleSimProcess.h"
#include "support/TestSupport.h"

using qnd::test::ConsoleSimProcess;

namespace {

constexpr char kAck = 0x06;
constexpr char kNak = 0x21;
constexpr char kEsc = 0x1B;
constexpr int kLoopReply = 100;  // ACK + 99-byte packet
constexpr int kPage = 267;
// Only a net under a broken simulator; no test measures time.
constexpr int kLimitMs = 10000;

const QStringList kFrozen = {QStringLiteral("--start-time"), QStringLiteral("2024-03-10T12:00:00"),
                             QStringLiteral("--clock-rate"), QStringLiteral("0"),
                             QStringLiteral("--seed"),       QStringLiteral("7")};

int u8(const QByteArray& b, int at) {
    return static_cast<quint8>(b.at(at));
}
int u16(const QByteArray& b, int at) {
    return u8(b, at) | (u8(b, at + 1) << 8);
}
int s16(const QByteArray& b, int at) {
    return static_cast<std::int16_t>(u16(b, at));
}

QByteArray withCrc(QByteArray block) {
    consolesim::appendCrc(block);
    return block;
}

/// A raw client of the simulated logger.
class Client {
public:
    bool connectTo(quint16 port) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        return socket_.waitForConnected(kLimitMs);
    }
    void send(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.flush();
    }
    /// Exactly `n` bytes (fewer only when the connection ends or the net is hit).
    QByteArray read(int n) {
        QByteArray got;
        QDeadlineTimer deadline(kLimitMs);
        while (got.size() < n) {
            if (!socket_.bytesAvailable() && !socket_.waitForReadyRead(remaining(deadline))) break;
            got += socket_.read(n - got.size());
        }
        return got;
    }
    /// Everything until the simulator closes the connection.
    QByteArray readToClose() {
        QByteArray got;
        QDeadlineTimer deadline(kLimitMs);
        while (socket_.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            socket_.waitForReadyRead(remaining(deadline));
            got += socket_.readAll();
        }
        return got + socket_.readAll();
    }
    QByteArray command(const QByteArray& line, int reply_size) {
        send(line + '\n');
        return read(reply_size);
    }
    bool wake() {
        send("\n");
        return read(2) == "\n\r";
    }
    qint64 pending() const { return socket_.bytesAvailable(); }
    bool waitForMore(int ms) { return socket_.waitForReadyRead(ms); }
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

private:
    static int remaining(const QDeadlineTimer& d) {
        return static_cast<int>(std::max<qint64>(1, d.remainingTime()));
    }
    QTcpSocket socket_;
};

class ConsoleSimTest : public ::testing::Test {
protected:
    void startSim(const QStringList& extra = {}) {
        ASSERT_TRUE(sim_.start(kFrozen + extra)) << qPrintable(sim_.errorText());
        ASSERT_TRUE(client_.connectTo(sim_.port()));
    }
    void control(const QString& line) {
        ASSERT_TRUE(sim_.command(line)) << qPrintable(sim_.errorText());
    }

    QByteArray loop() {
        EXPECT_TRUE(client_.wake());
        return client_.command("LOOP 1", kLoopReply);
    }

    ConsoleSimProcess sim_;
    Client client_;
};

TEST(ConsoleSimCrc, CheckValueAndSelfCheck) {
    EXPECT_EQ(consolesim::crc16(QByteArrayLiteral("123456789")), 0x31C3);
    EXPECT_EQ(consolesim::crc16(QByteArray()), 0);
    // A block followed by its CRC, most significant byte first, checks to 0.
    for (const QByteArray& block : {QByteArray(6, '\0'), QByteArrayLiteral("LOO"),
                                    QByteArray(265, static_cast<char>(0xFF))}) {
        const QByteArray sealed = withCrc(block);
        EXPECT_EQ(sealed.size(), block.size() + 2);
        EXPECT_EQ(consolesim::crc16(sealed), 0) << block.toHex().constData();
    }
    EXPECT_EQ(withCrc(QByteArrayLiteral("123456789")).right(2), QByteArray::fromHex("31C3"));
}

TEST_F(ConsoleSimTest, WakeUpAnswersLineFeedAndCarriageReturn) {
    startSim();
    client_.send("\n");
    EXPECT_EQ(client_.read(2), "\n\r");
    client_.send("\r");
    EXPECT_EQ(client_.read(2), "\n\r");
}

TEST_F(ConsoleSimTest, CarriageReturnOnlyAndIgnoredWakeUps) {
    startSim(
        {QStringLiteral("--cr-only"), QStringLiteral("--ignore-wakeups"), QStringLiteral("1")});
    client_.send("\r");  // the ignored one
    client_.send("\n");  // a line feed does not wake this console
    client_.send("\r");
    EXPECT_EQ(client_.read(2), "\n\r");
    EXPECT_EQ(sim_.stat(QStringLiteral("wakeups")), 1);
    EXPECT_EQ(client_.pending(), 0);
}

TEST_F(ConsoleSimTest, LoopPacketLayoutAndCrc) {
    startSim({QStringLiteral("--set"), QStringLiteral("console_volts=4.1"), QStringLiteral("--set"),
              QStringLiteral("tx_battery=3"), QStringLiteral("--set"),
              QStringLiteral("forecast_rule=12"), QStringLiteral("--set"),
              QStringLiteral("extra_temperatures=2")});
    const QByteArray reply = loop();
    ASSERT_EQ(reply.size(), kLoopReply);
    EXPECT_EQ(reply.at(0), kAck);
    const QByteArray packet = reply.mid(1);
    EXPECT_EQ(packet.left(3), "LOO");
    EXPECT_EQ(packet.mid(95, 2), "\n\r");
    EXPECT_EQ(consolesim::crc16(packet), 0);

    const double pressure_mb = u16(packet, 7) / 1000.0 * 33.8637526;
    EXPECT_GT(pressure_mb, 960.0);
    EXPECT_LT(pressure_mb, 1060.0);
    const double outside_c = (s16(packet, 12) / 10.0 - 32.0) * 5.0 / 9.0;
    EXPECT_GT(outside_c, -20.0);
    EXPECT_LT(outside_c, 40.0);
    EXPECT_LE(u8(packet, 33), 100);
    EXPECT_GE(u16(packet, 16), 1);
    EXPECT_LE(u16(packet, 16), 360);
    // Two extra temperature sensors, the other five read "none".
    EXPECT_NE(u8(packet, 18), 255);
    EXPECT_NE(u8(packet, 19), 255);
    for (int at = 20; at <= 24; ++at) EXPECT_EQ(u8(packet, at), 255) << at;
    EXPECT_EQ(u8(packet, 86), 3);
    EXPECT_NEAR(u16(packet, 87) * 300.0 / 512.0 / 100.0, 4.1, 0.01);
    EXPECT_EQ(u8(packet, 90), 12);
}

TEST_F(ConsoleSimTest, LoopCountSendsOneAckThenThePackets) {
    startSim({QStringLiteral("--set"), QStringLiteral("loop_interval_ms=5")});
    ASSERT_TRUE(client_.wake());
    const QByteArray reply = client_.command("LOOP 3", 1 + 3 * 99);
    ASSERT_EQ(reply.size(), 1 + 3 * 99);
    EXPECT_EQ(reply.at(0), kAck);
    for (int i = 0; i < 3; ++i) {
        const QByteArray packet = reply.mid(1 + i * 99, 99);
        EXPECT_EQ(packet.left(3), "LOO") << i;
        EXPECT_EQ(consolesim::crc16(packet), 0) << i;
    }
    EXPECT_EQ(sim_.stat(QStringLiteral("loop_packets")), 3);
}

TEST_F(ConsoleSimTest, BadCrcSwitchSpoilsExactlyTheNextPackets) {
    startSim();
    control(QStringLiteral("bad-crc-loop 2"));
    const QByteArray first = loop();
    const QByteArray second = loop();
    const QByteArray third = loop();
    ASSERT_EQ(first.size(), kLoopReply);
    ASSERT_EQ(second.size(), kLoopReply);
    ASSERT_EQ(third.size(), kLoopReply);
    EXPECT_NE(consolesim::crc16(first.mid(1)), 0);
    EXPECT_NE(consolesim::crc16(second.mid(1)), 0);
    EXPECT_EQ(consolesim::crc16(third.mid(1)), 0);
    // Only the CRC is wrong: the readings are those of a good packet.
    EXPECT_EQ(first.mid(1, 97), third.mid(1, 97));
}

TEST_F(ConsoleSimTest, SameSeedAndStartGiveTheSameReadings) {
    startSim();
    const QByteArray reference = loop();

    ConsoleSimProcess twin;
    ASSERT_TRUE(twin.start(kFrozen)) << qPrintable(twin.errorText());
    Client twinClient;
    ASSERT_TRUE(twinClient.connectTo(twin.port()));
    ASSERT_TRUE(twinClient.wake());
    EXPECT_EQ(twinClient.command("LOOP 1", kLoopReply), reference);

    ConsoleSimProcess other;
    ASSERT_TRUE(other.start(kFrozen + QStringList{QStringLiteral("--seed"), QStringLiteral("8")}));
    Client otherClient;
    ASSERT_TRUE(otherClient.connectTo(other.port()));
    ASSERT_TRUE(otherClient.wake());
    EXPECT_NE(otherClient.command("LOOP 1", kLoopReply), reference);
}

TEST_F(ConsoleSimTest, RainCountersGrowWithTheClock) {
    // A shower that covers nearly all of every period.
    startSim({QStringLiteral("--set"), QStringLiteral("rain_fraction=0.9"), QStringLiteral("--set"),
              QStringLiteral("rain_peak_mm_per_hour=3"), QStringLiteral("--rain-collector"),
              QStringLiteral("0.2mm")});
    const QByteArray before = loop().mid(1);
    control(QStringLiteral("advance 3600"));
    const QByteArray after = loop().mid(1);
    ASSERT_EQ(after.size(), 99);
    EXPECT_GT(u16(after, 50), u16(before, 50));  // today
    EXPECT_GT(u16(after, 52), u16(before, 52));  // month
    EXPECT_GT(u16(after, 54), u16(before, 54));  // year
    EXPECT_GE(u16(after, 52), u16(after, 50));
    EXPECT_GE(u16(after, 54), u16(after, 52));
    // While it rains the storm is on: its rain counted and its start date set.
    EXPECT_GT(u16(after, 41), 0);
    EXPECT_NE(u16(after, 48), 0xFFFF);
    EXPECT_EQ((u16(after, 48) >> 12) & 0x0F, 3);  // a March storm (or one begun in it)
}

class ConsoleSimShowerTest : public ConsoleSimTest,
                             public ::testing::WithParamInterface<const char*> {};

// Minute by minute through a whole shower period (its start and end, the wave's wrap,
// the console's midnight), the day's rain counter rises by the rain the reported rate
// gives over that minute, to within the tip it counts in.
TEST_P(ConsoleSimShowerTest, DayRainRisesWithTheRateEveryMinute) {
    // A heavy shower on a 0.1 mm collector: a counter that stands still for a minute
    // of it is several tips out.
    startSim({QStringLiteral("--set"), QStringLiteral("rain_period_h=0.5"), QStringLiteral("--set"),
              QStringLiteral("rain_fraction=%1").arg(QLatin1String(GetParam())),
              QStringLiteral("--set"), QStringLiteral("rain_peak_mm_per_hour=60"),
              QStringLiteral("--rain-collector"), QStringLiteral("0.1mm")});
    control(QStringLiteral("advance 42300"));  // to 23:45, a quarter of an hour before midnight
    constexpr int kMinutes = 30;               // the whole period
    constexpr int kStep_s = 10;                // how often the rate is read to sum it up
    // One tip of counting, and a little for the rate read in whole tips an hour.
    constexpr double kTolerance_tips = 1.1;

    QByteArray packet = loop().mid(1);
    ASSERT_EQ(packet.size(), 99);
    QDateTime clock = sim_.clock();
    ASSERT_EQ(clock.time(), QTime(23, 45));
    int dayBefore = u16(packet, 50);
    double rateBefore = u16(packet, 41);  // tips an hour
    double fallen = 0.0;
    for (int minute = 1; minute <= kMinutes; ++minute) {
        double given = 0.0;  // tips, by the rate over this minute
        for (int step = 0; step < 60 / kStep_s; ++step) {
            control(QStringLiteral("advance %1").arg(kStep_s));
            packet = loop().mid(1);
            ASSERT_EQ(packet.size(), 99) << "minute " << minute;
            const double rate = u16(packet, 41);
            given += (rateBefore + rate) / 2.0 * kStep_s / 3600.0;
            rateBefore = rate;
        }
        fallen += given;
        clock = clock.addSecs(60);
        const int day = u16(packet, 50);
        if (clock.time() == QTime(0, 0)) {
            // The minute's rain fell on the day before: the new day starts from nothing.
            EXPECT_EQ(day, 0) << "at midnight";
        } else {
            EXPECT_NEAR(day - dayBefore, given, kTolerance_tips)
                << "minute " << minute << " to " << clock.time().toString().toStdString();
        }
        dayBefore = day;
    }
    EXPECT_EQ(sim_.clock(), QDateTime(QDate(2024, 3, 11), QTime(0, 15), QTimeZone::utc()));
    EXPECT_GT(fallen, 20.0);  // the period did rain
}

INSTANTIATE_TEST_SUITE_P(Fractions, ConsoleSimShowerTest, ::testing::Values("0.2", "0.5", "0.9"),
                         [](const ::testing::TestParamInfo<const char*>& c) {
                             std::string name = "Fraction";
                             for (const char* p = c.param; *p; ++p) {
                                 if (*p != '.') name += *p;
                             }
                             return name;
                         });

struct CollectorCase {
    const char* collector;
    char digit;  // the high nibble of the setup byte, as the console prints it
};

void PrintTo(const CollectorCase& c, std::ostream* os) {
    *os << c.collector;
}

class ConsoleSimCollectorTest : public ConsoleSimTest,
                                public ::testing::WithParamInterface<CollectorCase> {};

TEST_P(ConsoleSimCollectorTest, SetupBitsNameTheRainCollector) {
    startSim({QStringLiteral("--rain-collector"), QLatin1String(GetParam().collector)});
    ASSERT_TRUE(client_.wake());
    const QByteArray reply = client_.command("EERD 2B 01", 10);
    ASSERT_EQ(reply.size(), 10);
    EXPECT_EQ(reply.left(6), "\n\rOK\n\r");
    EXPECT_EQ(reply.at(6), GetParam().digit);
    EXPECT_EQ(reply.mid(7), "0\n\r");
}

INSTANTIATE_TEST_SUITE_P(Collectors, ConsoleSimCollectorTest,
                         ::testing::Values(CollectorCase{"0.01in", '0'},
                                           CollectorCase{"0.2mm", '1'},
                                           CollectorCase{"0.1mm", '2'}),
                         [](const ::testing::TestParamInfo<CollectorCase>& c) {
                             return "Collector" + std::to_string(c.index);
                         });

TEST_F(ConsoleSimTest, ArchivePeriodReadAndSet) {
    startSim({QStringLiteral("--archive-period"), QStringLiteral("5")});
    auto readPeriod = [this] {
        EXPECT_TRUE(client_.wake());
        const QByteArray reply = client_.command("EEBRD 2D 1", 4);
        EXPECT_EQ(reply.size(), 4);
        EXPECT_EQ(reply.at(0), kAck);
        EXPECT_EQ(consolesim::crc16(reply.mid(1)), 0);
        return reply.size() == 4 ? u8(reply, 1) : -1;
    };
    EXPECT_EQ(readPeriod(), 5);

    ASSERT_TRUE(client_.wake());
    EXPECT_EQ(client_.command("SETPER 30", 6), "\n\rOK\n\r");
    EXPECT_EQ(readPeriod(), 30);

    // A period the console does not offer is refused and changes nothing.
    ASSERT_TRUE(client_.wake());
    EXPECT_EQ(client_.command("SETPER 45", 1), QByteArray(1, kNak));
    EXPECT_EQ(readPeriod(), 30);
}

TEST_F(ConsoleSimTest, SetTimeAcknowledgesGoodBytesOnly) {
    startSim();
    ASSERT_TRUE(client_.wake());
    EXPECT_EQ(client_.command("SETTIME", 1), QByteArray(1, kAck));
    // 2025-01-02 03:04:05: second, minute, hour, day, month, year - 1900, CRC.
    const QByteArray when = withCrc(QByteArray::fromHex("05040302017D"));
    client_.send(when);
    EXPECT_EQ(client_.read(1), QByteArray(1, kAck));
    EXPECT_EQ(sim_.clock(), QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));

    // A spoilt CRC, or a date that does not exist (30 February), is refused and
    // leaves the clock as it was.
    QByteArray spoilt = when;
    spoilt[7] = static_cast<char>(spoilt.at(7) ^ 1);
    for (const QByteArray& bad : {spoilt, withCrc(QByteArray::fromHex("0504031E027D"))}) {
        ASSERT_TRUE(client_.wake());
        EXPECT_EQ(client_.command("SETTIME", 1), QByteArray(1, kAck));
        client_.send(bad);
        EXPECT_EQ(client_.read(1), QByteArray(1, kNak)) << bad.toHex().constData();
    }
    EXPECT_EQ(sim_.clock(), QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
    EXPECT_EQ(sim_.stat(QStringLiteral("settime")), 1);
}

/// The dump handshake: "DMPAFT", its zero date block, the header; returns the page count.
int startDump(Client& client) {
    if (!client.wake()) return -1;
    if (client.command("DMPAFT", 1) != QByteArray(1, kAck)) return -1;
    client.send(QByteArray(6, '\0'));
    const QByteArray header = client.read(7);
    if (header.size() != 7 || header.at(0) != kAck || consolesim::crc16(header.mid(1)) != 0)
        return -1;
    return u16(header, 1);
}

struct Record {
    QDateTime when;
    QByteArray bytes;
};

QList<Record> recordsOf(const QByteArray& page) {
    QList<Record> out;
    for (int i = 0; i < 5; ++i) {
        const QByteArray r = page.mid(1 + 52 * i, 52);
        if (u16(r, 0) == 0xFFFF && u16(r, 2) == 0xFFFF) continue;
        const int date = u16(r, 0);
        const int time = u16(r, 2);
        out.append({QDateTime(QDate(2000 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F),
                              QTime(time / 100, time % 100), QTimeZone::utc()),
                    r});
    }
    return out;
}

TEST_F(ConsoleSimTest, DumpDeliversEveryRecordInCheckedPages) {
    startSim({QStringLiteral("--archive-records"), QStringLiteral("12"),
              QStringLiteral("--archive-period"), QStringLiteral("10")});
    const int pages = startDump(client_);
    ASSERT_EQ(pages, 3);
    client_.send(QByteArray(1, kAck));
    QList<Record> records;
    for (int i = 0; i < pages; ++i) {
        const QByteArray page = client_.read(kPage);
        ASSERT_EQ(page.size(), kPage) << i;
        EXPECT_EQ(u8(page, 0), i);
        EXPECT_EQ(consolesim::crc16(page), 0) << i;
        records += recordsOf(page);
        client_.send(QByteArray(1, kAck));
    }
    ASSERT_EQ(records.size(), 12);
    // Oldest first, one per period, the newest closing at the console's 12:00.
    EXPECT_EQ(records.last().when, QDateTime(QDate(2024, 3, 10), QTime(12, 0), QTimeZone::utc()));
    for (int i = 1; i < records.size(); ++i)
        EXPECT_EQ(records.at(i - 1).when.secsTo(records.at(i).when), 600) << i;
    // After the last page the console takes commands again.
    EXPECT_TRUE(client_.wake());
}

TEST_F(ConsoleSimTest, DumpAfterADateSendsOnlyNewerRecords) {
    startSim({QStringLiteral("--archive-records"), QStringLiteral("12"),
              QStringLiteral("--archive-period"), QStringLiteral("10")});
    ASSERT_TRUE(client_.wake());
    ASSERT_EQ(client_.command("DMPAFT", 1), QByteArray(1, kAck));
    // 2024-03-10 11:30: day 10 | month 3 << 5 | 24 << 9, then 1130.
    const int date = 10 | (3 << 5) | (24 << 9);
    QByteArray block;
    for (const int v : {date & 0xFF, date >> 8, 1130 & 0xFF, 1130 >> 8})
        block.append(static_cast<char>(v));
    client_.send(withCrc(block));
    const QByteArray header = client_.read(7);
    ASSERT_EQ(header.size(), 7);
    ASSERT_EQ(u16(header, 1), 1);
    client_.send(QByteArray(1, kAck));
    const QList<Record> records = recordsOf(client_.read(kPage));
    client_.send(QByteArray(1, kAck));
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.first().when, QDateTime(QDate(2024, 3, 10), QTime(11, 40), QTimeZone::utc()));
}

TEST_F(ConsoleSimTest, CorruptPageIsSentAgainAfterEachNak) {
    startSim({QStringLiteral("--archive-records"), QStringLiteral("15"),
              QStringLiteral("--bad-page"), QStringLiteral("2:2")});
    ASSERT_EQ(startDump(client_), 3);
    client_.send(QByteArray(1, kAck));
    ASSERT_EQ(consolesim::crc16(client_.read(kPage)), 0);
    client_.send(QByteArray(1, kAck));

    QList<QByteArray> sends;
    for (int i = 0; i < 3; ++i) {
        sends.append(client_.read(kPage));
        ASSERT_EQ(sends.last().size(), kPage);
        const bool good = consolesim::crc16(sends.last()) == 0;
        EXPECT_EQ(good, i == 2) << i;
        client_.send(QByteArray(1, good ? kAck : kNak));
    }
    // The repeats are the same page: same sequence byte, same records.
    for (const QByteArray& page : sends)
        EXPECT_EQ(page.left(kPage - 2), sends.last().left(kPage - 2));
    EXPECT_EQ(u8(sends.last(), 0), 1);
    EXPECT_EQ(consolesim::crc16(client_.read(kPage)), 0);  // page 3 follows
    client_.send(QByteArray(1, kAck));
    EXPECT_EQ(sim_.stat(QStringLiteral("page_naks")), 2);
    EXPECT_EQ(sim_.stat(QStringLiteral("pages")), 5);
}

TEST_F(ConsoleSimTest, EscapeEndsTheDump) {
    startSim({QStringLiteral("--archive-records"), QStringLiteral("15")});
    ASSERT_EQ(startDump(client_), 3);
    client_.send(QByteArray(1, kAck));
    ASSERT_EQ(client_.read(kPage).size(), kPage);
    client_.send(QByteArray(1, kEsc));
    EXPECT_TRUE(client_.wake());
    EXPECT_EQ(sim_.stat(QStringLiteral("pages")), 1);
}

struct LayoutCase {
    const char* layout;
    int marker;         // byte 42
    int soil_moisture;  // where the first soil moisture sits
    int extra_temp;     // where the first extra temperature sits
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << "layout " << c.layout;
}

class ConsoleSimLayoutTest : public ConsoleSimTest,
                             public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ConsoleSimLayoutTest, RecordLayoutPlacesTheExtraSensors) {
    // One soil moisture and one extra temperature; leaf wetness off so layout A's
    // fourth wetness byte reads "none".
    startSim({QStringLiteral("--layout"), QLatin1String(GetParam().layout),
              QStringLiteral("--archive-records"), QStringLiteral("1"), QStringLiteral("--set"),
              QStringLiteral("leaf_wetnesses=0")});
    ASSERT_EQ(startDump(client_), 1);
    client_.send(QByteArray(1, kAck));
    const QList<Record> records = recordsOf(client_.read(kPage));
    client_.send(QByteArray(1, kAck));
    ASSERT_EQ(records.size(), 1);
    const QByteArray& r = records.first().bytes;
    EXPECT_EQ(u8(r, 42), GetParam().marker);
    EXPECT_LT(u8(r, GetParam().soil_moisture), 255);
    EXPECT_EQ(u8(r, GetParam().soil_moisture + 1), 255);
    EXPECT_LT(u8(r, GetParam().extra_temp), 255);
    EXPECT_EQ(u8(r, GetParam().extra_temp + 1), 255);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ConsoleSimLayoutTest,
                         ::testing::Values(LayoutCase{"A", 0xFF, 31, 43},
                                           LayoutCase{"B", 0x00, 48, 45}),
                         [](const ::testing::TestParamInfo<LayoutCase>& c) {
                             return std::string("Layout") + c.param.layout;
                         });

TEST_F(ConsoleSimTest, ClearedLogFillsAgainAsTheClockRuns) {
    startSim({QStringLiteral("--archive-records"), QStringLiteral("20"),
              QStringLiteral("--archive-period"), QStringLiteral("5")});
    ASSERT_TRUE(client_.wake());
    EXPECT_EQ(client_.command("CLRLOG", 1), QByteArray(1, kAck));
    ASSERT_EQ(startDump(client_), 0);
    client_.send(QByteArray(1, kAck));
    EXPECT_TRUE(client_.wake());

    control(QStringLiteral("advance 660"));  // two boundaries passed
    ASSERT_EQ(startDump(client_), 1);
    client_.send(QByteArray(1, kAck));
    const QList<Record> records = recordsOf(client_.read(kPage));
    client_.send(QByteArray(1, kAck));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.last().when, QDateTime(QDate(2024, 3, 10), QTime(12, 10), QTimeZone::utc()));
}

TEST_F(ConsoleSimTest, SilentConsoleAnswersNothing) {
    startSim({QStringLiteral("--silent")});
    client_.send("\nLOOP 1\n");
    // Once the simulator has taken the bytes in, whatever it would answer is already sent.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return sim_.stat(QStringLiteral("bytes_in")) >= 8; }));
    EXPECT_EQ(sim_.stat(QStringLiteral("bytes_out")), 0);
    EXPECT_FALSE(client_.waitForMore(100));
    EXPECT_EQ(client_.pending(), 0);

    // Nothing was kept for later either: once awake it answers only what comes next.
    control(QStringLiteral("silent off"));
    client_.send("\n");
    EXPECT_EQ(client_.read(2), "\n\r");
    EXPECT_FALSE(client_.waitForMore(100));
    EXPECT_EQ(sim_.stat(QStringLiteral("commands")), 0);
}

TEST_F(ConsoleSimTest, SplitRepliesReassemble) {
    startSim();
    const QByteArray whole = loop();
    const qint64 writesBefore = sim_.stat(QStringLiteral("writes"));
    control(QStringLiteral("split 4 20"));
    const QByteArray split =
        client_.command("LOOP 1", kLoopReply);  // still awake after the wake-up above
    EXPECT_EQ(split, whole);
    EXPECT_EQ(sim_.stat(QStringLiteral("writes")) - writesBefore, 4);
}

struct ConnectionFault {
    const char* name;
    const char* control;
    int expected_bytes;  // of the LOOP reply that follows
    bool closes;
};

void PrintTo(const ConnectionFault& f, std::ostream* os) {
    *os << f.control;
}

class ConsoleSimConnectionFaultTest : public ConsoleSimTest,
                                      public ::testing::WithParamInterface<ConnectionFault> {};

TEST_P(ConsoleSimConnectionFaultTest, LoopReplyUnderFault) {
    startSim();
    ASSERT_TRUE(client_.wake());
    control(QLatin1String(GetParam().control));
    client_.send("LOOP 1\n");
    QByteArray got;
    if (GetParam().closes) {
        got = client_.readToClose();
        EXPECT_FALSE(client_.connected());
    } else {
        got = client_.read(GetParam().expected_bytes);
        EXPECT_FALSE(client_.waitForMore(100));
        // One reply only: the next one is whole again.
        EXPECT_EQ(client_.command("LOOP 1", kLoopReply).size(), kLoopReply);
    }
    EXPECT_EQ(got.size(), GetParam().expected_bytes);
    if (!got.isEmpty()) {
        EXPECT_EQ(got.at(0), kAck);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ConsoleSimConnectionFaultTest,
    ::testing::Values(ConnectionFault{"DropAtCommand", "drop-at-command", 0, true},
                      ConnectionFault{"DropAfterBytes", "drop-after 10", 10, true},
                      ConnectionFault{"ShortReply", "short-replies 1", 50, false}),
    [](const ::testing::TestParamInfo<ConnectionFault>& fault) {
        return std::string(fault.param.name);
    });

TEST_F(ConsoleSimTest, RefusedConnectionsUntilSwitchedBack) {
    startSim();
    control(QStringLiteral("refuse on"));
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, sim_.port());
    EXPECT_FALSE(refused.waitForConnected(kLimitMs));
    EXPECT_EQ(refused.error(), QAbstractSocket::ConnectionRefusedError);
    // The connection made before refusing stays served.
    EXPECT_TRUE(client_.wake());

    control(QStringLiteral("refuse off"));
    Client later;
    ASSERT_TRUE(later.connectTo(sim_.port()));
    EXPECT_TRUE(later.wake());
}

TEST_F(ConsoleSimTest, OneClientAtATime) {
    startSim({QStringLiteral("--one-client")});
    Client second;
    ASSERT_TRUE(second.connectTo(sim_.port()));
    second.send("\n");
    EXPECT_TRUE(second.readToClose().isEmpty());
    EXPECT_FALSE(second.connected());
    EXPECT_TRUE(client_.wake());
}

TEST_F(ConsoleSimTest, ControlPortTakesTheSameCommands) {
    startSim({QStringLiteral("--control-port"), QStringLiteral("0")});
    ASSERT_NE(sim_.controlPort(), 0);
    QTcpSocket control;
    control.connectToHost(QHostAddress::LocalHost, sim_.controlPort());
    ASSERT_TRUE(control.waitForConnected(kLimitMs));
    control.write("silent on\n");
    ASSERT_TRUE(qnd::test::waitUntil([&] { return control.canReadLine(); }));
    EXPECT_EQ(control.readLine(), "ok\n");
    control.write("no-such-thing\n");
    ASSERT_TRUE(qnd::test::waitUntil([&] { return control.canReadLine(); }));
    EXPECT_TRUE(control.readLine().startsWith("error "));
    // The switch set on the control port holds for the console.
    client_.send("\n");
    ASSERT_TRUE(qnd::test::waitUntil([&] { return sim_.stat(QStringLiteral("bytes_in")) >= 1; }));
    EXPECT_EQ(sim_.stat(QStringLiteral("wakeups")), 0);
}

TEST_F(ConsoleSimTest, UnknownCommandsAreRefused) {
    startSim();
    for (const QByteArray& line :
         {QByteArrayLiteral("HELLO"), QByteArrayLiteral("LOOP"), QByteArrayLiteral("LOOP x"),
          QByteArrayLiteral("EERD 2B"), QByteArrayLiteral("EEBRD FFFF 2")}) {
        ASSERT_TRUE(client_.wake());
        EXPECT_EQ(client_.command(line, 1), QByteArray(1, kNak)) << line.constData();
    }
}

}  // namespace
