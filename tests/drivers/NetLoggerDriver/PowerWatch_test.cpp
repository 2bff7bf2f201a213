// The watch over the station's power: mails on battery and voltage changes, and
// the power test's simulated voltage.

#include <gtest/gtest.h>

#include "drivers/NetLoggerDriver/NetLoggerDriver.h"
#include "drivers/NetLoggerDriver/NetLoggerHost_fixture.h"
#include "drivers/NetLoggerDriver/NetLoggerPowerWatch.h"
#include "drivers/NetLoggerDriver/NetLoggerSettings.h"
#include "platform/Defaults.h"

namespace {

using qnd::test::RecordingHost;

const QString kPowerSubject = QStringLiteral("QND Admin Alert (Station Power)");
const QString kRestoreSubject = QStringLiteral("QND Admin Alert (Station Power Restore)");

// Tests the watch without a driver or console: each test hands it battery bytes and voltages and
// reads the mails and logs recorded by the host.
class PowerWatch : public ::testing::Test {
protected:
    void SetUp() override {
        qnd::test::registerDriverDefaults();
        qnd::test::clearStoredDriverSettings();
    }
    void TearDown() override { qnd::test::clearStoredDriverSettings(); }

    // The order of these members matters: the watch is built from the pointer and the pointer from
    // the host, and they are destroyed in reverse.
    RecordingHost host_;
    StationPlugInManagerAPI* host_pointer_ = &host_;
    // The watch looks settings up by key through this function, so a test can change one while the
    // watch exists.
    nlgr::NetLoggerPowerWatch watch_{host_pointer_,
                                     [](const char* key) { return NetLoggerDriver::text(key); }};
};

TEST_F(PowerWatch, BatteryByteChangesAreMailedAndLogged) {
    // Each bit is one transmitter: 0x03 sets bits 0 and 1, the ISS and transmitter 2. One mail
    // lists all eight.
    watch_.checkTXBattStatus(0x03);
    ASSERT_EQ(host_.mails.size(), 1);
    EXPECT_EQ(host_.mails[0].second, kPowerSubject);
    EXPECT_EQ(host_.mails[0].first.toStdString(),
              "QND Vantage Driver: Station Power Alert. Transmitter battery failure.\n"
              "ISS battery - Fail.\n"
              "Transmitter 2 - Fail.\n"
              "Transmitter 3 - Good.\n"
              "Transmitter 4 - Good.\n"
              "Transmitter 5 - Good.\n"
              "Transmitter 6 - Good.\n"
              "Transmitter 7 - Good.\n"
              "Transmitter 8 - Good.\n");
    EXPECT_EQ(host_.logs, QStringList{host_.mails[0].first});

    watch_.checkTXBattStatus(0x03);  // no change, no mail
    EXPECT_EQ(host_.mails.size(), 1);

    watch_.checkTXBattStatus(0x00);
    ASSERT_EQ(host_.mails.size(), 2);
    EXPECT_EQ(host_.mails[1].first,
              QStringLiteral("QND Vantage Driver: ***Station Power Advice*** All transmitter "
                             "batteries are good."));
}

TEST_F(PowerWatch, BatteryChangesWithoutPowerMailsAreNotedSilently) {
    qnd::Defaults::standard().setBool(nlgr::settings::kSendPowerEmail.name(), false);
    // Bit 7 is transmitter 8, so this is a change that would be mailed if power mails were on.
    watch_.checkTXBattStatus(0x80);
    EXPECT_TRUE(host_.mails.isEmpty());
    EXPECT_TRUE(host_.logs.isEmpty());
    // The change was noted: the same byte with mails back on is no change.
    qnd::Defaults::standard().setBool(nlgr::settings::kSendPowerEmail.name(), true);
    watch_.checkTXBattStatus(0x80);
    EXPECT_TRUE(host_.mails.isEmpty());
}

TEST_F(PowerWatch, ConsoleVoltageMailsOnceLowAndOnceRestored) {
    struct Step {
        float volts;
        // The total so far, not the mails sent by this step.
        qsizetype mails;
    };
    // 4.1 V sends the low mail, and 4.0 V and 4.3 V add nothing: 4.3 V is not yet high enough to
    // count as restored. 4.6 V sends the restore mail. The second drop and recovery stay silent
    // because each of the two mails goes out once.
    const Step steps[] = {{4.75f, 0}, {4.1f, 1}, {4.0f, 1}, {4.3f, 1},
                          {4.6f, 2},  {4.1f, 2}, {4.6f, 2}};
    for (const Step& s : steps) {
        watch_.checkConsoleBatteryStatus(s.volts);
        EXPECT_EQ(host_.mails.size(), s.mails) << s.volts;
    }
    EXPECT_EQ(host_.mails[0].first,
              QStringLiteral("QND Vantage Driver: ***Station Power Alert*** Station voltage is low "
                             "- actual value is 4.100 Volts."));
    EXPECT_EQ(host_.mails[0].second, kPowerSubject);
    EXPECT_EQ(host_.mails[1].first,
              QStringLiteral("QND Vantage Driver: Station Power Advice. Station voltage is now "
                             "good - actual value is 4.600 Volts."));
    EXPECT_EQ(host_.mails[1].second, kRestoreSubject);
    EXPECT_EQ(host_.logs, host_.mailBodies());
}

TEST_F(PowerWatch, PowerTestRunsTheVoltageDownAndBackAndMailsAgain) {
    // Uses up both voltage mails, so that only battery mails are left to count during the power
    // test.
    watch_.checkConsoleBatteryStatus(4.1f);  // the low mail of this run was sent
    watch_.checkConsoleBatteryStatus(4.6f);
    host_.mails.clear();
    host_.logs.clear();

    watch_.startPowerTest();
    EXPECT_EQ(host_.logs, QStringList{QStringLiteral("Power test starting...")});
    std::vector<float> volts;
    std::vector<std::uint8_t> bytes;
    // The run takes about fifty packets. The cap makes a test that never finishes fail at the
    // assertion below instead of hanging.
    for (int packet = 0; packet < 200 && watch_.powerTestRunning(); ++packet) {
        // Good values go in afresh for every packet; check() overwrites them with the simulated
        // ones, which are collected below.
        std::uint8_t battery = 0;
        float v = 4.75f;
        watch_.check(battery, v);
        volts.push_back(v);
        bytes.push_back(battery);
    }
    ASSERT_FALSE(watch_.powerTestRunning());
    EXPECT_EQ(host_.logs.last(), QStringLiteral("Power test finished."));
    // Down by 0.05 a packet, turned below 3.7 V, up again past 4.95 V.
    EXPECT_NEAR(volts.front(), 4.75f, 1e-4);
    EXPECT_NEAR(volts[1], 4.70f, 1e-4);
    // From 4.75 V in steps of 0.05 the first value below 3.7 V is about 3.65 V, so the turn must
    // come within one step of the limit.
    const float lowest = *std::min_element(volts.begin(), volts.end());
    EXPECT_LT(lowest, 3.7f);
    EXPECT_GT(lowest, 3.6f);
    EXPECT_GT(volts.back(), 4.95f);
    EXPECT_EQ(bytes.front(), 0x00);
    // The two patterns differ from each other and from 0x00, so each move between them is a change
    // that gets mailed.
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), 0xA5), bytes.end());
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), 0x5A), bytes.end());
    // The simulated batteries went weak, very weak, weak and good again, each
    // change mailed; the voltage mails of this run had been sent already.
    EXPECT_EQ(host_.mailSubjects(), QStringList(4, kPowerSubject));
    EXPECT_TRUE(host_.mails.last().first.endsWith(QLatin1String("batteries are good.")));

    // After the test the marks are clear: a real low voltage is mailed again.
    host_.mails.clear();
    // Before the power test this voltage would have been silent, as the low mail had already gone
    // out.
    watch_.checkConsoleBatteryStatus(4.0f);
    ASSERT_EQ(host_.mails.size(), 1);
    EXPECT_EQ(host_.mails[0].second, kPowerSubject);
}

}  // namespace
