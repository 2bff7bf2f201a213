// The serial station simulator, met the way a driver meets it: through a raw terminal,
// byte by byte. Driver tests rely on these conversations being exactly right.

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

#include "peers/SerialStationSimProcess.h"
#include "peers/serialstation_fixture.h"
#include "support/TestSupport.h"

namespace {

using namespace qnd::test;
using Sim = SerialStationSimProcess;

int bcd(std::uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

// The station's archive record layout, decoded here independently of the simulator.
struct DecodedRecord {
    double inside_C, outside_C, pressure_mb;
    int inside_rh, outside_rh, rain_count;
    double wind_ms, direction_deg;
};

DecodedRecord decodeRecord(const Bytes& b) {
    DecodedRecord r{};
    const long t = (b[2] & 0x0F) * 65536L + b[1] * 256L + b[0];
    r.inside_C = (t % 1000) / 10.0 - 30.0;
    r.outside_C = (t / 1000) / 10.0 - 30.0;
    const long p = b[4] * 4096L + b[3] * 16L + (b[2] >> 4);
    r.pressure_mb = (p % 10000) / 10.0 + 1000.0;
    if (r.pressure_mb >= 1502.2) r.pressure_mb -= 1000.0;
    r.inside_rh = static_cast<int>(p / 10000);
    r.outside_rh = bcd(b[5]);
    r.rain_count = (b[7] & 0x0F) * 256 + b[6];
    r.wind_ms = (b[8] * 16 + (b[7] >> 4)) / 10.0;
    r.direction_deg = (b[9] & 0x0F) * 22.5;
    return r;
}

void expectRecord(const DecodedRecord& got, const Sim::ArchiveRecord& want,
                  const std::string& what) {
    EXPECT_NEAR(got.inside_C, want.inside_C, 1e-9) << what;
    EXPECT_NEAR(got.outside_C, want.outside_C, 1e-9) << what;
    EXPECT_NEAR(got.pressure_mb, want.pressure_mb, 1e-9) << what;
    EXPECT_EQ(got.inside_rh, want.inside_rh) << what;
    EXPECT_EQ(got.outside_rh, want.outside_rh) << what;
    EXPECT_EQ(got.rain_count, want.rain_count) << what;
    EXPECT_NEAR(got.wind_ms, want.wind_ms, 1e-9) << what;
    EXPECT_NEAR(got.direction_deg, want.direction_deg, 1e-9) << what;
}

constexpr int kArchiveInfo = 0x6B2;
constexpr int kRing = 0x6C6;
constexpr int kWind = 0x527;
constexpr int kPressure = 0x5E2;

class SerialStationSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.start()) << sim_.lastError().toStdString();
        link_ = std::make_unique<RawLink>(sim_.devicePath());
        ASSERT_TRUE(link_->isOpen()) << sim_.devicePath().toStdString();
    }

    // Waits until the simulator has taken `count` more bytes off the wire; whatever it
    // does with them (answer or not) is then done.
    QByteArray waitForReceived(int count) {
        QByteArray got;
        waitUntil([&] {
            got += sim_.takeReceived();
            return got.size() >= count;
        });
        return got;
    }

    Sim sim_;
    std::unique_ptr<RawLink> link_;
};

TEST_F(SerialStationSimTest, ResetIsAnsweredAndStartsTheConversationOver) {
    EXPECT_EQ(link_->exchange(0x06), 0x02);
    EXPECT_EQ(link_->exchange(0x06), 0x02);
    // Half an address, then a reset: the next address starts again at its first nibble.
    EXPECT_EQ(link_->exchange(addressByte(0x0)), 0x00);
    EXPECT_EQ(link_->exchange(addressByte(0x5)), 0x15);
    EXPECT_EQ(link_->exchange(0x06), 0x02);
    ASSERT_TRUE(sim_.setReading(QStringLiteral("pressure"), 1013.2));
    EXPECT_EQ(hexText(readChecked(*link_, kPressure, 3)), "32 01 01");
}

struct ReadCase {
    const char* what;
    std::function<bool(Sim&)> setup;
    int address;
    int count;
    const char* sent;
    const char* answers;
    const char* data;
    int checksum;
};

TEST_F(SerialStationSimTest, ReadPutsAddressCountDataAndChecksumOnTheWire) {
    const ReadCase cases[] = {
        {"sea-level pressure",
         [](Sim& s) { return s.setReading(QStringLiteral("pressure"), 1013.2); }, 0x05E2, 3,
         "82 96 BA 8A CE", "00 15 2E 32 33", "32 01 01", 0x34},
        {"inside temperature at its limit",
         [](Sim& s) { return s.setReading(QStringLiteral("inside_temp"), 65.0); }, 0x0346, 2,
         "82 8E 92 9A CA", "00 13 24 36 32", "00 95", 0x95},
        {"lower address in the low half",
         [](Sim& s) { return s.poke(0xABC, QStringLiteral("5A")); }, 0x0ABC, 1, "82 AA AE B2 C6",
         "00 1A 2B 3C 31", "A5", 0xA5},
        {"fifteen bytes, the sum wraps",
         [](Sim& s) { return s.poke(0x1000, QString(30, QLatin1Char('F'))); }, 0x1000, 15,
         "86 82 82 82 FE", "01 10 20 30 3F", "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF", 0xF1},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.setup(sim_)) << sim_.lastError().toStdString();
        sim_.takeReceived();
        ASSERT_EQ(link_->exchange(0x06), 0x02);
        const ReadExchange x = readAt(*link_, c.address, c.count);
        EXPECT_EQ(hexText(x.sent), c.sent);
        EXPECT_EQ(hexText(x.answers), c.answers);
        EXPECT_EQ(hexText(x.data), c.data);
        EXPECT_EQ(x.checksum, c.checksum);
        // The simulator saw the same bytes: the reset, then the read.
        const QByteArray received = sim_.takeReceived();
        EXPECT_EQ(hexText(Bytes(received.begin(), received.end())), "06 " + hexText(x.sent));
    }
}

struct ReadingCase {
    const char* what;
    std::function<bool(Sim&)> setup;
    int address;
    int count;
    const char* data;
};

TEST_F(SerialStationSimTest, LiveReadingsLandInTheirDigits) {
    const auto reading = [](const char* name, double value) {
        return [=](Sim& s) { return s.setReading(QString::fromLatin1(name), value); };
    };
    const ReadingCase cases[] = {
        {"inside temperature", reading("inside_temp", 21.5), 0x346, 2, "50 51"},
        {"outside temperature below zero", reading("outside_temp", -12.34), 0x373, 2, "66 17"},
        {"wind chill at zero", reading("windchill", 0.0), 0x3A0, 2, "00 30"},
        {"dew point", reading("dewpoint", 5.2), 0x3CE, 2, "20 35"},
        {"inside humidity", reading("inside_humidity", 45), 0x3FB, 1, "45"},
        {"outside humidity", reading("outside_humidity", 99), 0x419, 1, "99"},
        {"rain of 24 hours", reading("rain_24h", 2.5), 0x497, 3, "50 02 00"},
        {"rain of the last hour", reading("rain_1h", 12.34), 0x4B4, 3, "34 12 00"},
        {"rain total, all six digits", reading("rain_total", 1234.56), 0x4D2, 3, "56 34 12"},
        {"pressure", reading("pressure", 987.6), kPressure, 3, "76 98 00"},
        {"pressure correction below zero", reading("pressure_correction", -2.5), 0x5EC, 3,
         "75 99 00"},
        {"wind east", [](Sim& s) { return s.setWind(3.2, 90.0); }, kWind, 3, "00 20 40"},
        {"wind north-north-west, high nibble of the speed",
         [](Sim& s) { return s.setWind(40.0, 337.5); }, kWind, 3, "00 90 F1"},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.setup(sim_)) << sim_.lastError().toStdString();
        ASSERT_EQ(link_->exchange(0x06), 0x02);
        EXPECT_EQ(hexText(readChecked(*link_, c.address, c.count)), c.data);
    }
}

struct WriteCase {
    const char* what;
    int address;
    Bytes nibbles;
    int base;
    const char* sent;
    const char* answers;
    const char* memory_after;  // nibbles from the address on
};

TEST_F(SerialStationSimTest, WriteAcknowledgesEveryByteAndStoresNibbles) {
    ASSERT_TRUE(sim_.fillRing(0));  // a non-zero log counter to clear
    ASSERT_TRUE(sim_.poke(0x1000, QStringLiteral("77")));
    const WriteCase cases[] = {
        {"clearing the log counter",
         0x6C4,
         {0, 0},
         0x42,
         "82 9A B2 92 42 42",
         "00 16 2C 34 10 10",
         "00"},
        {"a 60-minute period, next record due at once",
         kArchiveInfo,
         {0xB, 3, 0, 0, 0, 0},
         0x42,
         "82 9A AE 8A 6E 4E 42 42 42 42",
         "00 16 2B 32 1B 13 10 10 10 10",
         "B30000"},
        {"the highest nibble", 0x1000, {0xF}, 0x42, "86 82 82 82 7E", "01 10 20 30 1F", "F7"},
        {"other write form 0x12: answered, memory kept",
         0x1001,
         {5},
         0x12,
         "86 82 82 86 26",
         "01 10 20 31 09",
         "7"},
        {"other write form 0x32: answered, memory kept",
         0x1001,
         {3},
         0x32,
         "86 82 82 86 3E",
         "01 10 20 31 0F",
         "7"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(link_->exchange(0x06), 0x02);
        const WriteExchange x = writeAt(*link_, c.address, c.nibbles, c.base);
        EXPECT_EQ(hexText(x.sent), c.sent);
        EXPECT_EQ(hexText(x.answers), c.answers);
        EXPECT_EQ(sim_.peek(c.address, static_cast<int>(std::strlen(c.memory_after))),
                  QString::fromLatin1(c.memory_after));
    }
    // What was written is what the next read sees: period 60, next record in 1 minute, no records.
    ASSERT_EQ(link_->exchange(0x06), 0x02);
    const Bytes info = readChecked(*link_, kArchiveInfo, 10);
    ASSERT_EQ(info.size(), 10u);
    EXPECT_EQ((info[1] & 0x0F) * 256 + info[0] + 1, 60);
    EXPECT_EQ(info[2] * 16 + (info[1] >> 4) + 1, 1);
    EXPECT_EQ(info[9], 0);
}

TEST_F(SerialStationSimTest, WrongChecksumSwitchSpoilsOnlyTheNextReplies) {
    ASSERT_TRUE(sim_.setReading(QStringLiteral("pressure"), 1013.2));
    ASSERT_TRUE(sim_.setBadChecksums(2));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(link_->exchange(0x06), 0x02);
        const ReadExchange x = readAt(*link_, kPressure, 3);
        EXPECT_EQ(hexText(x.answers), "00 15 2E 32 33");
        EXPECT_EQ(hexText(x.data), "32 01 01");  // the data itself stays right
        if (i < 2) {
            EXPECT_NE(x.checksum, 0x34);
            EXPECT_NE(x.checksum, -1);
        } else {
            EXPECT_EQ(x.checksum, 0x34);
        }
    }
}

TEST_F(SerialStationSimTest, SilentStationAnswersNothingUntilSwitchedBack) {
    ASSERT_TRUE(sim_.setSilent(true));
    sim_.takeReceived();
    const Bytes unanswered = {0x06, 0x06, addressByte(0), addressByte(5), addressByte(0xE)};
    ASSERT_TRUE(link_->send(unanswered));
    EXPECT_EQ(waitForReceived(5).size(), 5);
    ASSERT_TRUE(sim_.setSilent(false));
    // Any answer to the bytes above would come before these.
    EXPECT_EQ(link_->exchange(0x06), 0x02);
    EXPECT_EQ(link_->exchange(addressByte(0)), 0x00);

    // Silence in the middle of a read: the rest of it goes unanswered.
    ASSERT_TRUE(sim_.setSilent(true));
    sim_.takeReceived();
    ASSERT_TRUE(link_->send(Bytes{addressByte(5), addressByte(0xE), addressByte(2), 0xCE}));
    EXPECT_EQ(waitForReceived(4).size(), 4);
    ASSERT_TRUE(sim_.setSilent(false));
    EXPECT_EQ(link_->exchange(0x06), 0x02);
    EXPECT_EQ(link_->exchange(addressByte(0)), 0x00);
}

TEST_F(SerialStationSimTest, DroppedResetsGoUnansweredThenPresenceReturns) {
    ASSERT_TRUE(sim_.dropResets(2));
    ASSERT_TRUE(link_->send(Bytes{0x06, 0x06}));
    EXPECT_EQ(link_->exchange(0x06), 0x02);
    // Had either dropped reset been answered, its 0x02 would come here instead.
    EXPECT_EQ(link_->exchange(addressByte(0)), 0x00);
}

TEST_F(SerialStationSimTest, TransientContentsShowForTheNextReadsOnly) {
    ASSERT_TRUE(sim_.setWind(3.2, 90.0));
    ASSERT_TRUE(sim_.setTransient(kWind, 2, QStringLiteral("00FF00")));
    const char* expected[] = {"00 FF 00", "00 FF 00", "00 20 40"};
    for (const char* want : expected) {
        ASSERT_EQ(link_->exchange(0x06), 0x02);
        EXPECT_EQ(hexText(readChecked(*link_, kWind, 3)), want);
    }
    // Another address is not touched by it.
    ASSERT_TRUE(sim_.setTransient(kWind, 1, QStringLiteral("00FF00")));
    ASSERT_EQ(link_->exchange(0x06), 0x02);
    EXPECT_EQ(hexText(readChecked(*link_, kWind + 1, 1)), "00");
}

TEST_F(SerialStationSimTest, SlowRepliesArriveNoSoonerThanTheDelayAndUnchanged) {
    ASSERT_TRUE(sim_.setReading(QStringLiteral("pressure"), 1013.2));
    ASSERT_TRUE(sim_.setReplyDelay(100));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link_->exchange(0x06), 0x02);
    // A lower bound only: the answer cannot come before its delay.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(hexText(readChecked(*link_, kPressure, 3)), "32 01 01");
}

TEST_F(SerialStationSimTest, ArchiveRingReadsBackAcrossTheWrap) {
    Sim::ArchiveInfo info;
    info.period_min = 5;
    info.next_min = 3;
    info.latest = QDateTime(QDate(2024, 3, 10), QTime(14, 25));
    ASSERT_TRUE(sim_.setArchiveInfo(info));
    ASSERT_TRUE(sim_.fillRing(3));

    ASSERT_EQ(link_->exchange(0x06), 0x02);
    const Bytes b = readChecked(*link_, kArchiveInfo, 10);
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ((b[1] & 0x0F) * 256 + b[0] + 1, 5);
    EXPECT_EQ(b[2] * 16 + (b[1] >> 4) + 1, 3);
    EXPECT_EQ(bcd(b[3]), 25);
    EXPECT_EQ(bcd(b[4]), 14);
    EXPECT_EQ(bcd(b[5]), 10);
    EXPECT_EQ(bcd(b[6]), 3);
    EXPECT_EQ(2000 + bcd(b[7]), 2024);
    const int r = b[8], n = b[9];
    EXPECT_EQ(r, 3);
    EXPECT_EQ(n, 175);

    // Oldest first, the way a download walks the ring: slots 3, 4, ... 174, 0, 1, 2.
    for (int k : {0, 1, 170, 171, 172, 173, 174}) {
        const int slot = ((r - n < 0 ? r - n + 175 : r - n) + k) % 175;
        SCOPED_TRACE("record " + std::to_string(k) + " in slot " + std::to_string(slot));
        ASSERT_EQ(link_->exchange(0x06), 0x02);
        const Bytes record = readChecked(*link_, kRing + 19 * slot, 10);
        ASSERT_EQ(record.size(), 10u);
        Sim::ArchiveRecord want;
        want.inside_C = 20.0 + (k % 10) / 10.0;
        want.outside_C = 5.0 + (k % 40) / 10.0;
        want.pressure_mb = 1000.0 + (k % 50) / 10.0;
        want.inside_rh = 40 + k % 20;
        want.outside_rh = 50 + k % 40;
        want.rain_count = 100 + k;
        want.wind_ms = (k % 30) / 10.0;
        want.direction_deg = (k % 16) * 22.5;
        expectRecord(decodeRecord(record), want, "");
    }
}

TEST_F(SerialStationSimTest, ArchiveRecordsKeepTheirFieldsBesideTheirNeighbours) {
    // Records lie 19 nibbles apart but are read as 10 bytes: the last nibble read is the
    // next record's first, so neighbours are written first and read afterwards.
    const Sim::ArchiveRecord records[] = {
        {-5.5, -12.3, 987.6, 33, 91, 1234, 12.3, 337.5},
        {29.9, 44.8, 1045.3, 99, 0, 4095, 409.5, 0.0},
        {-30.0, -30.0, 502.2, 0, 1, 0, 0.0, 22.5},
        {69.9, 0.0, 1502.1, 50, 50, 2048, 25.5, 180.0},
    };
    // Slots 172, 173, 174 and, after the wrap, 0; written from the highest down, so a
    // record that spilled into its neighbour's first nibble would spoil it.
    for (int i = 3; i >= 0; --i) {
        ASSERT_TRUE(sim_.setArchiveRecord((172 + i) % 175, records[i]))
            << sim_.lastError().toStdString();
    }
    for (int i = 0; i < 4; ++i) {
        const int slot = (172 + i) % 175;
        ASSERT_EQ(link_->exchange(0x06), 0x02);
        const Bytes record = readChecked(*link_, kRing + 19 * slot, 10);
        ASSERT_EQ(record.size(), 10u);
        expectRecord(decodeRecord(record), records[i], "slot " + std::to_string(slot));
    }
}

TEST_F(SerialStationSimTest, ModemLineCallsAndReopeningLeaveTheStationAnswering) {
    // A terminal refuses modem-line calls; the driver shrugs that off, and nothing may
    // change on the station's side.
    int bits = TIOCM_DTR;
    ioctl(link_->fd(), TIOCMBIC, &bits);
    bits = TIOCM_RTS;
    ioctl(link_->fd(), TIOCMBIS, &bits);
    ioctl(link_->fd(), TIOCMGET, &bits);
    ioctl(link_->fd(), TIOCMSET, &bits);
    tcdrain(link_->fd());
    tcflush(link_->fd(), TCIOFLUSH);
    ASSERT_TRUE(sim_.setReading(QStringLiteral("pressure"), 1013.2));
    EXPECT_EQ(link_->exchange(0x06), 0x02);
    EXPECT_EQ(hexText(readChecked(*link_, kPressure, 3)), "32 01 01");

    // A driver closes its port on sleep and opens it again on wake.
    link_.reset();
    link_ = std::make_unique<RawLink>(sim_.devicePath());
    ASSERT_TRUE(link_->isOpen());
    EXPECT_EQ(link_->exchange(0x06), 0x02);
    EXPECT_EQ(hexText(readChecked(*link_, kPressure, 3)), "32 01 01");
}

TEST_F(SerialStationSimTest, MemoryImageSavesLoadsAndStartsTheSimulator) {
    const QString folder = makeScratchFolder(QStringLiteral("station-image"));
    const QString image = folder + QStringLiteral("/station.mem");
    ASSERT_TRUE(sim_.setReading(QStringLiteral("outside_temp"), -7.25));
    ASSERT_TRUE(sim_.poke(0xFFFE, QStringLiteral("9C")));
    ASSERT_TRUE(sim_.saveImage(image)) << sim_.lastError().toStdString();
    const QString saved = sim_.peek(0, 0x10000);

    ASSERT_TRUE(sim_.poke(0x373, QStringLiteral("FFFF")));
    ASSERT_TRUE(sim_.loadImage(image)) << sim_.lastError().toStdString();
    EXPECT_EQ(sim_.peek(0, 0x10000), saved);

    // A damaged image is refused and the memory kept.
    const QString bad = folder + QStringLiteral("/bad.mem");
    ASSERT_TRUE(writeFile(bad, "0373: 5722\n0400 12\n"));
    EXPECT_FALSE(sim_.loadImage(bad));
    EXPECT_TRUE(sim_.lastError().contains(QStringLiteral("line 2")))
        << sim_.lastError().toStdString();
    EXPECT_EQ(sim_.peek(0, 0x10000), saved);

    // Started from the image, reached through its link.
    link_.reset();
    const QString linkPath = folder + QStringLiteral("/station-tty");
    ASSERT_TRUE(sim_.start(image, linkPath)) << sim_.lastError().toStdString();
    EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), sim_.devicePath());
    RawLink viaLink(linkPath);
    ASSERT_TRUE(viaLink.isOpen());
    EXPECT_EQ(viaLink.exchange(0x06), 0x02);
    EXPECT_EQ(hexText(readChecked(viaLink, 0x373, 2)), "75 22");
    sim_.stop();
    EXPECT_FALSE(QFileInfo::exists(linkPath));
    EXPECT_FALSE(QFileInfo(linkPath).isSymLink());

    // A missing image stops the simulator before it serves anything.
    EXPECT_FALSE(sim_.start(folder + QStringLiteral("/missing.mem")));
    EXPECT_FALSE(sim_.isRunning());
}

TEST_F(SerialStationSimTest, ControlRefusesWhatDoesNotFitAndKeepsMemory) {
    const QString before = sim_.peek(0, 0x10000);
    const char* refused[] = {
        "set inside_temp 70.0",                // (°C + 30) needs five digits
        "set inside_temp -30.01",              // below what the digits hold
        "set inside_humidity 100",             // two digits
        "set rain_total 10000",                // six digits of hundredths
        "set wind 409.6 0",                    // twelve bits of tenths
        "set wind 3 361",                      // no such direction
        "set humidity 50",                     // no such reading
        "poke 10000 1",                        // beyond the last address
        "poke 346 G",                          // not a nibble
        "archive 0 5 2024-01-01 00:00 0 0",    // a period of at least a minute
        "archive 5 5 2024-13-01 00:00 0 0",    // no 13th month
        "archive 5 5 2024-01-01 00:00 175 0",  // no such slot
        "record 0 20 10 1502.2 50 50 0 0 0",   // reads back 1000 mb too low
        "record 0 20 10 502.1 50 50 0 0 0",    // reads back 1000 mb too high
        "record 0 20 10 1000 50 50 4096 0 0",  // twelve-bit rain counter
        "record 175 20 10 1000 50 50 0 0 0",   // no such slot
        "fill_ring 175",
        "silence maybe",
        "bad_checksums -1",
        "no_such_command",
    };
    for (const char* line : refused) {
        EXPECT_FALSE(sim_.command(QString::fromLatin1(line))) << line;
        EXPECT_FALSE(sim_.lastError().isEmpty()) << line;
    }
    EXPECT_EQ(sim_.peek(0, 0x10000), before);
}

}  // namespace
