// The driver's cycle against a console on loopback: the checks into the
// published reading, the outage state machine with its reconnects, resets and
// mails, the share window and the daily clock.

#include <gtest/gtest.h>

#include <QDateTime>

#include "drivers/NetLoggerDriver/NetLoggerHost_fixture.h"
#include "drivers/NetLoggerDriver/NetLoggerSettings.h"
#include "platform/Defaults.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::NetLoggerTest;
using qnd::test::Packet;
using qnd::test::ScriptedConsole;

void setSetting(const qnd::setting::Key<bool>& key, bool on) {
    qnd::Defaults::standard().set(key, on);
}

double localSeconds(const QDate& date, const QTime& time) {
    return static_cast<double>(QDateTime(date, time).toSecsSinceEpoch());
}

const QString kCommsStopped = QStringLiteral(
    "***DavisNLGRDriver - comms have stopped responding. Trying to reset the comms...");
const QString kResetOk = QStringLiteral("***Davis IP reset successful.");
const QString kResetFailed =
    QStringLiteral("***Davis comms has stopped responding. COULD NOT RESET IT!");
const QString kAdvice = QStringLiteral("QND: Station Driver advice.");
const QString kFailure = QStringLiteral("!!!QND: Station Driver FAILURE!!!");
const QString kFailedMail =
    QStringLiteral("Comms to station have failed, trying to reset. Results to follow...");
const QString kResetMail = QStringLiteral("Comms reset successful.");
const QString kResetFailedMail = QStringLiteral(
    "Station comms reset FAILED. Weather is no longer updating. Please check station and I.P. "
    "connections.");

// --- Checks into the published reading ---------------------------------------------------

class CheckedReading : public NetLoggerTest {
protected:
    void SetUp() override {
        NetLoggerTest::SetUp();
        console_ = std::make_unique<ScriptedConsole>();
        qnd::Defaults::standard().setString(nlgr::settings::kAddress.name(), console_->address());
        driver(console_->address());
    }
    /// One cycle on this packet.
    void cycle(const Packet& packet) {
        console_->answer("LOOP 1", packet.reply());
        driver_->updateData();
        clock_.advance(1.0);
    }
    /// Calm, dry conditions with the outside at `tenths_f`.
    static Packet conditions(int tenths_f) {
        return Packet()
            .u16(7, 29921)
            .u16(9, 700)
            .u8(11, 40)
            .u16(12, tenths_f)
            .u8(33, 50)
            .u16(16, 180);
    }

    std::unique_ptr<ScriptedConsole> console_;
};

TEST_F(CheckedReading, SpikeOfTwelveDegreesIsRefusedAfterTheFirstPacket) {
    // 4 C on the first packet is taken whatever came before it.
    cycle(conditions(392));
    EXPECT_NEAR(value(0), 4.0f, 0.01f);
    cycle(conditions(608));  // 16 C: a jump of 12 C
    EXPECT_NEAR(value(0), 4.0f, 0.01f);
    EXPECT_EQ(status(0), 0);
    EXPECT_EQ(driver_->getChannelData(0).sensor_error_count, 1);
    // The dew point and the wind chill follow the temperature and jump with it.
    EXPECT_EQ(value(62), 3.0f);
    cycle(conditions(401));  // 4.5 C: near the last accepted value again
    EXPECT_NEAR(value(0), 4.5f, 0.01f);
    EXPECT_EQ(status(0), 1);
    EXPECT_EQ(driver_->getChannelData(0).sensor_error_count, 1);
}

TEST_F(CheckedReading, QuantitiesWithoutAReadingAndTheirCounts) {
    struct Row {
        const char* what;
        Packet packet;
        int channel;
        float value;
        int status;
        int errors;   // growth of the channel's sensor error count
        int counted;  // growth of channel 62
    };
    const Row rows[] = {
        {"north arrives as 0", conditions(600).u16(16, 360), 10, 0.0f, 1, 0, 0},
        {"no direction", conditions(600).u16(16, 32767), 10, 0.0f, 0, 1, 1},
        {"rain rate past the window passes as 0", conditions(600).u16(41, 4000), 6, 0.0f, 1, 0, 0},
        {"no UV sensor", conditions(600).u8(43, 255), 23, 0.0f, 0, 0, 0},
        {"no solar sensor", conditions(600).u16(44, 32767), 22, 0.0f, 0, 0, 0},
        {"humidity past 100", conditions(600).u8(33, 120), 1, 0.0f, 0, 1, 2},
        {"pressure out of its window", conditions(600).u16(7, 20000), 5, 0.0f, 0, 1, 1},
    };
    cycle(conditions(600));
    for (const Row& r : rows) {
        const ChannelData before = driver_->getChannelData(r.channel);
        const float counted = value(62);
        cycle(r.packet);
        const ChannelData after = driver_->getChannelData(r.channel);
        if (r.status) {
            EXPECT_NEAR(after.value, r.value, 0.01f) << r.what;
        } else {
            EXPECT_EQ(after.value, before.value) << r.what << ": the value is kept";
        }
        EXPECT_EQ(after.status, r.status) << r.what;
        EXPECT_EQ(after.sensor_error_count - before.sensor_error_count, r.errors) << r.what;
        EXPECT_EQ(value(62) - counted, r.counted) << r.what;
        cycle(conditions(600));
    }
}

TEST_F(CheckedReading, InvalidDirectionIsLoggedUnlessWindIsNotSent) {
    const QString line = QStringLiteral(
        "Invalid wind direction! Check anemometer, wiring, ISS connections and batteries (if "
        "applicable).");
    cycle(conditions(600).u16(16, 32767));
    cycle(conditions(600).u16(16, 32767));
    EXPECT_EQ(host_.logs.count(line), 1) << "logged at the first of a run of invalid directions";

    setSetting(nlgr::settings::kDontSendWind, true);
    host_.logs.clear();
    for (int i = 0; i < 3; ++i) cycle(conditions(600).u16(16, 32767));
    EXPECT_EQ(host_.logs.count(line), 0);
}

// --- A reply read after a stop of the program ---------------------------------------------

class LateReply : public CheckedReading {
protected:
    /// Calm, dry conditions with the console's rain today (the rain counter) at `tips`
    /// of 0.01 inch.
    static Packet rainOf(int tips) { return conditions(600).u16(50, tips); }
    /// The console answers at once, but the driver reads the reply only after the
    /// clock has moved on 20 minutes: what a stop of the program does to a reply.
    QList<ScriptedConsole::Piece> readAfterAStop(const Packet& packet) {
        return {{packet.reply(), 0, [this] { clock_.advance(kStop_s); }}};
    }
    static QList<ScriptedConsole::Piece> readAtOnce(const Packet& packet) {
        return {{packet.reply(), 0}};
    }
    qsizetype loopRequests() const { return console_->lines().count("LOOP 1"); }

    static constexpr double kStop_s = 20 * 60.0;
};

TEST_F(LateReply, IsSetAsideAndTheConsoleAskedAgainSoTheCounterNeverFalls) {
    struct Row {
        const char* what;
        int late_replies;  // before one read at once, up to the three asks of a cycle
        int tips_before;   // the console's counter when asked (0.254 mm a tip)
        int tips_after;    // and 20 minutes later
        qsizetype asks;
        bool stamped;
    };
    const Row rows[] = {
        {"one late reply", 1, 38, 54, 2, true},
        {"every reply late", 3, 60, 0, 3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        cycle(rainOf(r.tips_before));
        ASSERT_NEAR(value(8), r.tips_before * 0.254f, 1e-3f);
        const double stamp_before = driver_->getTimeOfLastUpdate();
        const float packets_before = value(59);
        const qsizetype asked_before = loopRequests();
        host_.logs.clear();

        QList<QList<ScriptedConsole::Piece>> replies;
        for (int i = 0; i < r.late_replies; ++i)
            replies.append(readAfterAStop(rainOf(r.tips_before)));
        if (r.late_replies < 3) replies.append(readAtOnce(rainOf(r.tips_after)));
        console_->answerInTurn("LOOP 1", replies);
        driver_->updateData();

        EXPECT_EQ(loopRequests() - asked_before, r.asks);
        EXPECT_EQ(host_.logs.filter(QStringLiteral("came 1200 s after it was asked for")).size(),
                  r.late_replies);
        if (r.stamped) {
            // Only the reply read at once was taken, stamped when it was read.
            EXPECT_NEAR(value(8), r.tips_after * 0.254f, 1e-3f);
            EXPECT_EQ(status(8), 1);
            EXPECT_EQ(driver_->getTimeOfLastUpdate(), clock_.now());
            EXPECT_EQ(value(59), packets_before + 1.0f);
        } else {
            // Nothing of the replies of before the stop is stamped with a later time.
            EXPECT_NEAR(value(8), r.tips_before * 0.254f, 1e-3f);
            EXPECT_EQ(driver_->getTimeOfLastUpdate(), stamp_before);
            EXPECT_EQ(value(59), packets_before);
        }
        clock_.advance(1.0);
    }
}

// --- Outages ----------------------------------------------------------------------------

struct CycleOutcome {
    float bad_comms;
    qsizetype mails;
};

class Outage : public NetLoggerTest {
protected:
    std::vector<CycleOutcome> run(int cycles) {
        std::vector<CycleOutcome> seen;
        for (int i = 0; i < cycles; ++i) {
            driver_->updateData();
            clock_.advance(1.0);
            seen.push_back({value(60), host_.mails.size()});
        }
        return seen;
    }
};

TEST_F(Outage, SilentConsoleReconnectsFromTheSixthCycleAndResetsEveryNinthUntilItAnswers) {
    startSim({QStringLiteral("--silent")});
    quickGiveUp();
    driver();
    const std::vector<CycleOutcome> seen = run(18);
    // Cycles 1-5 only count; 6-8 reconnect; 9 reconnects and resets; and so on.
    const float bad[] = {0, 0, 0, 0, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15};
    const qsizetype mails[] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(seen[i].bad_comms, bad[i]) << "cycle " << i + 1;
        EXPECT_EQ(seen[i].mails, mails[i]) << "cycle " << i + 1;
    }
    // The silent logger takes the new connections, but the console behind it does
    // not answer on them: no reset has worked.
    EXPECT_EQ(host_.mailBodies(), (QStringList{kFailedMail, kResetFailedMail}));
    EXPECT_EQ(host_.mailSubjects(), (QStringList{kAdvice, kFailure}));
    EXPECT_EQ(host_.logs.count(kCommsStopped), 2);
    EXPECT_EQ(host_.logs.count(kResetOk), 0);
    EXPECT_EQ(host_.logs.count(kResetFailed), 2);
    // The first connection, 13 reconnects and 2 resets.
    EXPECT_TRUE(qnd::test::waitUntil([this] {
        return sim_.stat(QStringLiteral("connections")) == 16;
    })) << sim_.stat(QStringLiteral("connections"));

    // The console answers again: now the reset is reported as successful, once.
    host_.mails.clear();
    host_.logs.clear();
    control(QStringLiteral("silent off"));
    driver_->setLinkTimings(nlgr::LinkTimings{0.03, 200, 2.0});
    run(2);
    EXPECT_EQ(host_.logs, QStringList{kResetOk});
    EXPECT_EQ(host_.mailBodies(), QStringList{kResetMail});
}

TEST_F(Outage, FailedResetMailsOncePerRunWhateverTheMailSetting) {
    struct Row {
        bool send_admin_email;
        QStringList bodies;
    };
    const Row rows[] = {
        {true, {kFailedMail, kResetFailedMail}},
        {false, {kResetFailedMail}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.send_admin_email);
        host_.mails.clear();
        host_.logs.clear();
        startSim({QStringLiteral("--refuse")});
        setSetting(nlgr::settings::kSendAdminEmail, r.send_admin_email);
        driver_.reset();
        driver();
        ASSERT_EQ(driver_->connection(), -1);
        const std::vector<CycleOutcome> seen = run(18);
        // Without a connection every failing cycle reconnects; the 9th and 18th also reset.
        EXPECT_EQ(seen[0].bad_comms, 1.0f);
        EXPECT_EQ(seen[8].bad_comms, 10.0f);
        EXPECT_EQ(seen[17].bad_comms, 20.0f);
        EXPECT_EQ(host_.mailBodies(), r.bodies);
        EXPECT_EQ(host_.mailSubjects().count(kFailure), 1);
        EXPECT_EQ(host_.logs.count(kResetFailed), 2);
    }
}

TEST_F(Outage, RecoveryAfterAFailedResetIsAnnounced) {
    startSim({QStringLiteral("--refuse")});
    driver();
    run(9);
    ASSERT_EQ(host_.logs.count(kResetFailed), 1);
    host_.mails.clear();
    host_.logs.clear();
    control(QStringLiteral("refuse off"));
    run(2);  // the first reconnects, the second reads a packet
    EXPECT_EQ(value(59), 1.0f);
    EXPECT_EQ(host_.logs, QStringList{kResetOk});
    EXPECT_EQ(host_.mailBodies(), QStringList{kResetMail});
    // Once recovered, a later good cycle announces nothing.
    run(1);
    EXPECT_EQ(host_.mails.size(), 1);
}

TEST_F(Outage, FewerThanSixFailuresOnlyCount) {
    startSim();
    driver();
    control(QStringLiteral("bad-crc-loop 4"));
    run(5);
    control(QStringLiteral("bad-crc-loop 5"));
    run(6);
    EXPECT_EQ(value(61), 9.0f);
    EXPECT_EQ(value(59), 2.0f);
    EXPECT_EQ(value(60), 0.0f) << "no reconnect";
    EXPECT_TRUE(host_.mails.isEmpty());
    EXPECT_EQ(sim_.stat(QStringLiteral("connections")), 1);
}

// --- Sharing the logger --------------------------------------------------------------------

TEST_F(Outage, ShareWindowReopensInTheFirstThreeSecondsOfAMinute) {
    startSim();
    driver();
    setSetting(nlgr::settings::kShareLogger, true);
    struct Row {
        int second;
        int reconnects;
    };
    const Row rows[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {30, 0}, {59, 0}};
    const double minute = 1710072000.0 + 3600.0;  // a whole minute
    for (const Row& r : rows) {
        const qint64 before = sim_.stat(QStringLiteral("connections"));
        clock_.setNow(minute + r.second + 0.5);
        driver_->updateData();
        EXPECT_EQ(value(60), 0.0f);
        EXPECT_EQ(sim_.stat(QStringLiteral("connections")) - before, r.reconnects)
            << "second " << r.second;
    }
    EXPECT_EQ(value(59), 6.0f) << "every cycle read its packet";

    setSetting(nlgr::settings::kShareLogger, false);
    const qint64 before = sim_.stat(QStringLiteral("connections"));
    clock_.setNow(minute + 60.0);
    driver_->updateData();
    EXPECT_EQ(sim_.stat(QStringLiteral("connections")), before);
}

TEST_F(Outage, ShareWindowTriesFourTimesToReopen) {
    startSim();
    driver();
    setSetting(nlgr::settings::kShareLogger, true);
    control(QStringLiteral("refuse on"));
    clock_.setNow(1710072000.0 + 60.0);
    pauses_.clear();
    driver_->updateData();
    EXPECT_EQ(std::count(pauses_.begin(), pauses_.end(), 2.0), 3);
    EXPECT_EQ(driver_->connection(), -1);
    // The cycle then takes its failure path: no connection means a reconnect.
    EXPECT_EQ(value(60), 1.0f);
}

// --- The daily clock ----------------------------------------------------------------------

TEST_F(Outage, ConsoleClockIsSetOnceADayInTheFirstCycleOfFivePastMidnight) {
    struct Row {
        const char* what;
        QList<QTime> cycles;  // local times of the driver's cycles, across midnight
        int sets;
    };
    const Row rows[] = {
        {"running from 23:58",
         {QTime(23, 58), QTime(23, 59, 59), QTime(0, 0), QTime(0, 4, 59), QTime(0, 5),
          QTime(0, 5, 30), QTime(0, 6)},
         1},
        {"an outage over 00:05", {QTime(23, 59), QTime(0, 6), QTime(0, 7)}, 0},
        {"not running before midnight", {QTime(0, 1), QTime(0, 5)}, 0},
    };
    startSim();
    driver();
    setSetting(nlgr::settings::kSetHardwareClock, true);
    const QDate day(2024, 3, 10);
    int expected = 0;
    for (const Row& r : rows) {
        host_.logs.clear();
        for (const QTime& t : r.cycles) {
            const QDate date = t.hour() == 23 ? day : day.addDays(1);
            clock_.setNow(localSeconds(date, t));
            driver_->updateData();
        }
        // Leave the next scenario a cycle in the afternoon.
        clock_.setNow(localSeconds(day, QTime(14, 0)));
        driver_->updateData();
        expected += r.sets;
        EXPECT_EQ(host_.logs.count(QStringLiteral("Synchronised station time.")), r.sets) << r.what;
        EXPECT_EQ(sim_.stat(QStringLiteral("settime")), expected) << r.what;
    }
}

TEST_F(Outage, ClockIsLeftAloneWhenTheSettingIsOff) {
    startSim();
    driver();
    for (const QTime& t : {QTime(23, 59), QTime(0, 5)}) {
        clock_.setNow(localSeconds(QDate(2024, 3, t.hour() == 23 ? 10 : 11), t));
        driver_->updateData();
    }
    EXPECT_EQ(sim_.stat(QStringLiteral("settime")), 0);
}

}  // namespace
