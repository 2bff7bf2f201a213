/*
 * Connects a driver to the simulated station for each test and turns the bytes the station
 * received into addresses and counts. SetUp starts the simulator first, because its device path
 * goes into both the stored port setting and the driver's port list. Tests then advance the driver
 * one updateData at a time through cycleTo and readState. Taking the received bytes also empties
 * the record, so each call to received() begins a new stretch of wire.
 */
#include "drivers/NibbleSerialDriver/nibbleserial_fixture.h"

#include <QDateTime>
#include <cstdio>

#include "platform/Defaults.h"

namespace qnd::test {

std::string hexOf(const QByteArray& bytes) {
    std::string out;
    for (char c : bytes) {
        // Room for a space, two digits and the terminator.
        char hex[4];
        std::snprintf(hex, sizeof hex, out.empty() ? "%02X" : " %02X",
                      static_cast<unsigned char>(c));
        out += hex;
    }
    return out;
}

std::vector<int> addressesOf(const QByteArray& wire) {
    std::vector<int> addresses;
    for (qsizetype i = 0; i + 4 < wire.size(); ++i) {
        if (static_cast<unsigned char>(wire[i]) != 0x06) continue;
        int address = 0;
        bool complete = true;
        for (int k = 1; k <= 4; ++k) {
            const int b = static_cast<unsigned char>(wire[i + k]);
            // An address digit n travels as 0x82 + 4n, so valid bytes run from 0x82 to 0xBE with
            // low bits 10. The bytes 82 8E 92 9A give 0, 3, 4, 6, which is address 0x346. A
            // presence byte without four such bytes after it is passed over.
            if (b < 0x82 || b > 0xBE || (b & 0x03) != 0x02) {
                complete = false;
                break;
            }
            address = address * 16 + (b - 0x82) / 4;
        }
        if (complete) addresses.push_back(address);
    }
    return addresses;
}

int presenceBytesIn(const QByteArray& wire) {
    return static_cast<int>(wire.count(char(0x06)));
}

WS2300Timing NibbleDriverTest::answeringTiming() {
    WS2300Timing t;
    t.reply_timeout_ms = 2000;
    t.pause_scale = 0.0;
    return t;
}

WS2300Timing NibbleDriverTest::silentTiming() {
    WS2300Timing t;
    t.reply_timeout_ms = 20;
    t.presence_tries = 2;
    t.read_attempts = 2;
    t.write_attempts = 2;
    t.pause_scale = 0.0;
    return t;
}

void NibbleDriverTest::SetUp() {
    ASSERT_TRUE(sim.start()) << sim.lastError().toStdString();
    // Mid-2024 at noon: the simulator's logger times lie in 2024.
    clock.setNow(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    Defaults& settings = Defaults::standard();
    settings.setString(QStringLiteral("stationCommsPort1"), sim.devicePath());
    // Settings outlive a test, so leftovers are removed before the driver can read them.
    for (const char* key :
         {"WS2300RainMultiplier", "DeleteLog", "StationArchiveInterval", "ArchivePeriod"}) {
        settings.removeObject(QString::fromLatin1(key));
    }
    freshDriver();
}

void NibbleDriverTest::TearDown() {
    driver.reset();
    Defaults::standard().removeObject(QStringLiteral("stationCommsPort1"));
}

void NibbleDriverTest::freshDriver() {
    driver = std::make_unique<ProbedNibbleDriver>();
    driver->setClock(&clock);
    driver->setTiming(answeringTiming());
    const QString port = sim.devicePath();
    // The simulator's port comes second, so the driver cannot simply take the first one listed.
    driver->setPortLister([port] { return QStringList{QStringLiteral("/dev/ttyS63"), port}; });
    driver->initWithQND(&host);
    ASSERT_GE(driver->initialiseComms(port), 0);
    driver->prepareToRun();
    // Discards the connection traffic, so a test sees only what it causes itself.
    received();
}

void NibbleDriverTest::cycleTo(int state) {
    // Limited to one full pass, so a driver stuck in a state fails the check below instead of
    // looping forever.
    for (int i = 0; i <= NibbleSerialDriver::kLastState && driver->sequentialState() != state;
         ++i) {
        driver->updateData();
    }
    ASSERT_EQ(driver->sequentialState(), state);
}

void NibbleDriverTest::readState(int state) {
    cycleTo(state);
    received();
    driver->updateData();
}

QByteArray NibbleDriverTest::received() {
    return sim.takeReceived();
}

}  // namespace qnd::test
