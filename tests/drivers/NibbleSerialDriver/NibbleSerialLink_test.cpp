// The serial link to the station: the search for its port, the line, the presence
// handshake, and reads and writes of its memory byte for byte on the wire.

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>

#include "drivers/NibbleSerialDriver/WS2300Protocol.h"
#include "drivers/NibbleSerialDriver/nibbleserial_fixture.h"
#include "drivers/NibbleSerialDriver/serialDriver.h"
#include "support/TestSupport.h"

namespace {

using namespace qnd::test;

using NibbleLink = NibbleDriverTest;

// Each address nibble n travels as 0x82 + 4n, high nibble first, and the byte count as 0xC2 + 4 ×
// count. Address 0x05E2 with count 3 therefore gives 82 96 BA 8A, then CE, with the presence byte
// 06 in front.
TEST_F(NibbleLink, ReadsPutTheirAddressAndCountOnTheWireAfterThePresenceByte) {
    const struct {
        const char* what;
        int address;
        const char* nibbles;  // poked at the address
        // Counted in bytes, and one byte carries two nibbles, so a count of 3 covers the six
        // nibbles poked at 0x05E2.
        int count;
        const char* wire;
        // The nibble at the lower address lands in the low half of its byte: "21" comes back as
        // 0x12, and "0059" as 0x00, 0x95.
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"sea-level pressure", 0x05E2, "213101", 3, "06 82 96 BA 8A CE", {0x12, 0x13, 0x10}},
        {"inside temperature", 0x0346, "0059", 2, "06 82 8E 92 9A CA", {0x00, 0x95}},
        {"archive information",
         0x06B2,
         "40000000000000000000",
         10,
         "06 82 9A AE 8A EA",
         {0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the last archive slot", 0x13B0, "A", 1, "06 86 8E AE 82 C6", {0x0A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim.poke(c.address, QString::fromLatin1(c.nibbles)));
        // Takes what is already on the wire, so that the comparison after the read sees that
        // read's bytes alone.
        received();
        std::vector<std::uint8_t> data(static_cast<std::size_t>(c.count));
        ASSERT_EQ(driver->NibbleSerialDriver_read(c.address, c.count, data.data()), c.count);
        EXPECT_EQ(hexOf(received()), c.wire);
        EXPECT_EQ(data, c.data);
    }
    // The driver repeats a read whose checksum fails, so correct data alone would not prove that
    // the first answers were good; the counter does.
    EXPECT_EQ(driver->checksumErrors(), 0);
}

// A write sends the address as a read does, but no count byte follows it. Each data nibble d goes
// out in a byte of its own as 0x42 + 4d, so B becomes 6E, 7 becomes 5E and F becomes 7E.
TEST_F(NibbleLink, WritesSendEveryNibbleAndTheStationKeepsThem) {
    const struct {
        const char* what;
        int address;
        std::vector<std::uint8_t> nibbles;
        const char* wire;
    } cases[] = {
        {"an archive period of 60 minutes, next record due",
         0x06B2,
         {0xB, 0x3, 0, 0, 0, 0},
         "06 82 9A AE 8A 6E 4E 42 42 42 42"},
        {"the log counter cleared", 0x06C4, {0, 0}, "06 82 9A B2 92 42 42"},
        {"every nibble value", 0x1000, {0x0, 0x7, 0xF}, "06 86 82 82 82 42 5E 7E"},
    };
    ASSERT_TRUE(sim.fillRing(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        received();
        // Here the length is in nibbles, where a read counts bytes; six values fill six addresses.
        const int n = static_cast<int>(c.nibbles.size());
        ASSERT_EQ(
            driver->NibbleSerialDriver_write(c.address, n, ws2300::kWriteBase, c.nibbles.data()),
            n);
        EXPECT_EQ(hexOf(received()), c.wire);
        QString expected;
        // One hexadecimal digit for each address in ascending order, the form peek() is compared
        // in: {0x0, 0x7, 0xF} becomes "07F".
        for (std::uint8_t d : c.nibbles) expected += QString::number(d, 16).toUpper();
        EXPECT_EQ(sim.peek(c.address, n), expected);
    }
}

TEST_F(NibbleLink, AnAnswerWithAWrongChecksumIsCountedAndReadAgain) {
    ASSERT_TRUE(sim.setReading(QStringLiteral("pressure"), 1013.2));
    for (int bad : {1, 2}) {
        SCOPED_TRACE(bad);
        // The driver is shared by both passes and its counter keeps growing, so only the
        // difference belongs to this pass.
        const int before = driver->checksumErrors();
        ASSERT_TRUE(sim.setBadChecksums(bad));
        received();
        std::uint8_t data[3] = {};
        ASSERT_EQ(driver->NibbleSerialDriver_read(0x5E2, 3, data), 3);
        EXPECT_EQ(driver->checksumErrors() - before, bad);
        // Every attempt is a presence byte and the whole read again.
        std::string wire;
        // One bad answer means two attempts and two bad ones mean three, hence the inclusive
        // bound. The separating space is left out before the first attempt to match the form of
        // hexOf().
        for (int i = 0; i <= bad; ++i) wire += std::string(i ? " " : "") + "06 82 96 BA 8A CE";
        EXPECT_EQ(hexOf(received()), wire);
        // The pressure is held in tenths as decimal digits, lowest first: 10132 is stored as 2 3 1
        // 0 1 0, which pairs up into 0x32, 0x01, 0x01.
        EXPECT_EQ(data[0], 0x32);
        EXPECT_EQ(data[1], 0x01);
        EXPECT_EQ(data[2], 0x01);
        // The count of failed checks is the channel the host adds to its comms errors.
        EXPECT_EQ(channel(24).value, static_cast<float>(driver->checksumErrors()));
    }
}

// Works below the driver's retry loop: read_data() makes a single attempt and its result tells a
// bad checksum from no answer. The caller runs the presence handshake before a read.
TEST_F(NibbleLink, ReadDataAnswersTheChecksumMismatchApartFromOtherFailures) {
    serialDriver serial;
    WS2300Timing timing = silentTiming();
    serial.setTiming(timing);
    WS2300Port port;
    port.adopt(serial.openSerialPort(sim.devicePath()));
    ASSERT_TRUE(port.isOpen());

    std::uint8_t data[3];
    WS2300Link link(port, timing);
    ASSERT_TRUE(sim.setBadChecksums(1));
    ASSERT_TRUE(check_ws2300(link));
    EXPECT_EQ(read_data(link, 0x5E2, 3, data), ws2300::kChecksumMismatch);
    ASSERT_TRUE(check_ws2300(link));
    EXPECT_EQ(read_data(link, 0x5E2, 3, data), 3);
    ASSERT_TRUE(sim.setSilent(true));
    // No handshake comes first here, since a silent station would fail it and the read's own
    // failure code would not be reached.
    EXPECT_EQ(read_data(link, 0x5E2, 3, data), ws2300::kReadFailed);
}

TEST_F(NibbleLink, ThePresenceHandshakeTriesAgainUntilTheStationAnswers) {
    const struct {
        int dropped;
        bool present;
        // One byte goes out per try, up to presence_tries: two dropped answers take three bytes,
        // while five use up the five tries and the station counts as absent.
        int presence_bytes;
    } cases[] = {
        {0, true, 1},
        {2, true, 3},  // found on the third try
        {5, false, 5},
    };
    serialDriver serial;
    WS2300Timing timing = answeringTiming();
    timing.reply_timeout_ms = 50;
    timing.presence_tries = 5;
    serial.setTiming(timing);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped);
        const int fd = serial.openSerialPort(sim.devicePath());
        ASSERT_GE(fd, 0);
        received();
        ASSERT_TRUE(sim.dropResets(c.dropped));
        EXPECT_EQ(serial.check_ws2300(fd), c.present);
        const QByteArray wire = received();
        EXPECT_EQ(presenceBytesIn(wire), c.presence_bytes);
        // With the count above, an equal total size shows that nothing but presence bytes was
        // sent.
        EXPECT_EQ(wire.size(), c.presence_bytes);
        ASSERT_TRUE(sim.dropResets(0));
        serial.close2300SerialPort(fd);
    }
}

TEST_F(NibbleLink, ASilentStationEndsEveryReadWithinItsLimits) {
    driver->setTiming(silentTiming());
    ASSERT_TRUE(sim.setSilent(true));
    ConsoleCapture console;
    std::uint8_t data[2];
    EXPECT_EQ(driver->NibbleSerialDriver_read(0x346, 2, data), -1);
    // Two attempts of two presence tries each, and nothing else: no read without a station.
    EXPECT_EQ(hexOf(received()), "06 06 06 06");
    EXPECT_TRUE(console.lines.contains(QStringLiteral("NibbleSerialDriver timeout.")));
    const std::uint8_t zeros[2] = {0, 0};
    EXPECT_EQ(driver->NibbleSerialDriver_write(0x6C4, 2, ws2300::kWriteBase, zeros), -1);
    // A failed read reaches the caller of a reading function as this marker in place of a
    // temperature.
    EXPECT_EQ(driver->temperature_indoor(), kNoAnswerMarker);
}

TEST_F(NibbleLink, TheSearchOpensOnlyTheWantedDevice) {
    const QString port = sim.devicePath();
    QString shouted = port;
    // Device paths are case-sensitive on Linux, so /dev/PTS names something else even though the
    // listed port differs from it only in case.
    shouted.replace(QStringLiteral("/dev/pts"), QStringLiteral("/dev/PTS"));
    // A by-id style link to the station's device, and a plain file that is no device.
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("serial-by-id"));
    const QString link = folder + QStringLiteral("/usb-station-if00");
    ASSERT_TRUE(QFile::link(port, link));
    const QString plainFile = folder + QStringLiteral("/not-a-device");
    ASSERT_TRUE(qnd::test::writeFile(plainFile, "x"));
    const struct {
        const char* what;
        QStringList listed;
        QString wanted;
        bool found;
    } cases[] = {
        {"listed and wanted", {QStringLiteral("/dev/ttyS0"), port}, port, true},
        // Pseudo-terminals and by-id links are missing from the system's list.
        {"a typed device the list leaves out", {QStringLiteral("/dev/ttyS0")}, port, true},
        {"a link to a listed device", {QStringLiteral("/dev/ttyS0"), port}, link, true},
        {"a link to a device the list leaves out", {}, link, true},
        {"a typed path that is no device", {}, plainFile, false},
        {"differing in letter case", {port}, shouted, false},
        {"listed but another wanted", {port}, QStringLiteral("/dev/qnd-no-such-port"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driver->setPortLister([&c] { return c.listed; });
        received();
        EXPECT_EQ(driver->testForStation(c.wanted), c.found);
        // A station is only ever talked to at the wanted path.
        EXPECT_EQ(hexOf(received()), c.found ? "06" : "");
    }
}

TEST_F(NibbleLink, InitialiseCommsOpensTheStationsPortRawAt2400Baud) {
    ConsoleCapture console;
    const int fd = driver->initialiseComms(sim.devicePath());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(driver->portDescriptor(), fd);

    termios tio{};
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B2400));
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B2400));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
    // With ICANON off, bytes arrive without waiting for a line end; with ISIG off, a data byte
    // equal to a control character raises no signal.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // Output processing could expand a 0x0A byte into two and so alter binary data.
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    // VTIME counts tenths of a second. With VMIN at 0, a read returns as soon as a byte is there,
    // or empty after one second.
    EXPECT_EQ(tio.c_cc[VTIME], 10);
    // A pseudo-terminal has no modem lines; that is noted and the port works.
    EXPECT_TRUE(std::any_of(console.lines.cbegin(), console.lines.cend(), [](const QString& l) {
        return l.startsWith(QStringLiteral("NibbleSerialDriver driver: Modem lines not set"));
    })) << console.lines.join(QLatin1Char('\n')).toStdString();
    std::uint8_t b = 0;
    EXPECT_EQ(driver->NibbleSerialDriver_read(0x3FB, 1, &b), 1);
}

TEST_F(NibbleLink, InitialiseCommsWithoutAStationAnswersMinusOneAndKeepsThePort) {
    // The fixture's driver already holds a port. A failed attempt must leave that descriptor in
    // place, whether the station stays silent or the path named is another one.
    const int held = driver->portDescriptor();
    driver->setTiming(silentTiming());
    ASSERT_TRUE(sim.setSilent(true));
    EXPECT_EQ(driver->initialiseComms(sim.devicePath()), -1);
    EXPECT_EQ(driver->portDescriptor(), held);
    EXPECT_EQ(driver->initialiseComms(QStringLiteral("/dev/ttyS63")), -1);
    EXPECT_EQ(driver->portDescriptor(), held);
}

}  // namespace
