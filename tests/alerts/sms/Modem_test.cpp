// The SMS modem against the modem simulator on a pseudo-terminal, stepped by a
// manual clock. After every poll the simulator is asked what it took, which it has
// answered by then, so the next poll finds the answer waiting.

#include "alerts/sms/modem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <functional>
#include <memory>

#include "alerts/sms/ModemFinder.h"
#include "alerts/sms/ModemHost.h"
#include "alerts/sms/TapBlock.h"
#include "peers/ModemSimProcess.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::ModemSimProcess;
using Stage = ModemSimProcess::Stage;

// Keeps what the modem reports to its host, one list per channel, and runs the poll timer on the
// test's manual clock. A test therefore decides when each poll happens by advancing that clock,
// and none runs between advances.
class TestModemHost final : public ModemHost {
public:
    explicit TestModemHost(qnd::ManualClock& clock) : clock_(clock) {}
    // The modem takes the host when it is built, so the host can learn of the modem only
    // afterwards. This has to be called before the poll timer fires, since the callback goes
    // straight through modem_, which starts as null.
    void setModem(modem* target) { modem_ = target; }

    void do_log_entry(const QString& text) override { add(log, text); }
    void doLogEntrySMS(const QString& text) override { add(smsLog, text); }
    void consoleTrace(const QString& line) override { add(console, line); }
    void startSMSPollTimer() override {
        // The callback reads modem_ when it fires, so it reaches whichever modem was set last.
        // With a period of one second, each clock.advance(1.0) in the tests gives one poll.
        timer_ = clock_.startTimer(1.0, 1.0, [this] { modem_->handleSMSPoll(); });
    }
    void stopSMSPollTimer() override {
        // Stopping with no timer running does nothing. The timer is cancelled before the pointer
        // is dropped, so that it ends even if another owner still holds it; the tests expect
        // pendingTimers() to be 0 once an exchange is over.
        if (timer_) timer_->cancel();
        timer_.reset();
    }
    void clearCanDoSMSTest() override { add(button, QStringLiteral("disabled")); }
    void setCanDoSMSTest() override { add(button, QStringLiteral("enabled")); }

    QStringList log, smsLog, console, button;

private:
    void add(QStringList& list, const QString& text) {
        QMutexLocker lock(&mutex_);
        list.append(text);
    }
    QMutex mutex_;
    qnd::ManualClock& clock_;
    modem* modem_ = nullptr;
    std::shared_ptr<qnd::Timer> timer_;
};

// True while any descriptor of this process is open on `path`.
bool openHere(const QString& path) {
    // On Linux this folder holds one symbolic link per open descriptor, leading to what was
    // opened. QDir::System brings in the links that lead to device nodes, as a pseudo-terminal is.
    // Targets are compared as text, so `path` must be the device's own name and not a link to it.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == path) return true;
    }
    return false;
}

class ModemExchange : public ::testing::Test {
protected:
    // Failures calls this again for each of its rows, so it has to work on a used fixture: it
    // starts the simulator, stores the device path and replaces the modem. The recorded lists and
    // `wire` are not cleared here. The host is pointed at the new modem last, because the
    // assignment before it destroys the old one.
    void SetUp() override {
        ASSERT_TRUE(sim.start()) << sim.lastError().toStdString();
        settings.set(qnd::setting::SMSModemDevice, sim.devicePath());
        settings.set(qnd::setting::SMSCentreNumber, QStringLiteral("0800123"));
        settings.set(qnd::setting::SMSTelNumber, QStringLiteral("07700900123"));
        // The lambda reads `ports` when it is called, so a test can fill the list after SetUp has
        // run.
        sms = std::make_unique<modem>(host, settings, [this] { return ports; });
        host.setModem(sms.get());
    }

    /// Polls until the exchange ends; the number of polls it took.
    int runExchange(int limit = 2000) {
        // The limit keeps an exchange that does not end from hanging the test; isSMSInProgress()
        // is then still true. With no exchange under way the result is 0.
        int polls = 0;
        while (sms->isSMSInProgress() && polls < limit) {
            clock.advance(1.0);
            wire += sim.takeReceived();
            ++polls;
        }
        return polls;
    }

    int count(const QString& line) const { return int(host.smsLog.count(line)); }
    int accepted() { return sim.status().contains(QLatin1String("accepted=1")) ? 1 : 0; }

    qnd::ManualClock clock{1000.0};
    ModemSimProcess sim;
    qnd::Defaults settings{qnd::test::makeScratchFolder(QStringLiteral("modem")) +
                           QStringLiteral("/QND2.conf")};
    QStringList ports;
    // Members are destroyed in reverse order, so the modem goes before the host and settings it
    // was given, and the host before the clock its timer runs on. Keep the declarations in this
    // order.
    TestModemHost host{clock};
    std::unique_ptr<modem> sms;
    QByteArray wire;
};

const QString kAccepted = QStringLiteral("TAP: Message accepted.");
const QString kRetrying = QStringLiteral("SMS: Retrying.");

TEST_F(ModemExchange, SendsTheBlockAndHangsUp) {
    sms->sendSMS(QStringLiteral("Wet"));
    EXPECT_TRUE(sms->isSMSInProgress());
    // Reset, its reply, set-up, its reply, the dial, 8 quiet polls, the answer (the
    // ninth poll after the dial), then a poll each for connected, CR, ID=, log-on,
    // ACK, block, acceptance, done and hang-up.
    EXPECT_EQ(runExchange(), 23);

    // Two fields, the mobile number and the text, each ended by CR. The expected block comes from
    // the builder itself, so this test pins what goes into the block and when it is sent, while
    // TapBlock_test pins the checksum.
    const QByteArray block =
        qnd::sms::buildTAPMessageBlock(QStringLiteral("07700900123\rWet\r")).bytes;
    // The first of the two CRs together ends the dial command; the second is the bare CR sent
    // after connecting, to draw the ID= prompt.
    EXPECT_EQ(wire, QByteArray("ATZ\rATV0E0\rATDT0800123\r\r\x1bPG1\r") + block);
    const QString dev = sim.devicePath();
    // The whole list is compared, so an extra line or a change of order fails too. Control bytes
    // appear in printable form: "\\006" is ACK in octal. The two "0\\r" replies answer ATZ and
    // ATV0E0, whose sending is not logged, unlike that of the dial.
    EXPECT_EQ(host.smsLog,
              QStringList({
                  QStringLiteral("SMS: Starting call to message center."),
                  QStringLiteral("SMS: Using the modem on %1.").arg(dev),
                  QStringLiteral("SMS: Received  \"0\\r\" from modem."),
                  QStringLiteral("SMS: Received  \"0\\r\" from modem."),
                  QStringLiteral("MODEM: Sent  \"ATDT0800123\\r\""),
                  QStringLiteral("SMS: Received  \"10\\r\" from modem."),
                  QStringLiteral("Modem: Connected."),
                  QStringLiteral("TAP: Sent <CR>."),
                  QStringLiteral("SMS: Received  \"ID=\" from modem."),
                  QStringLiteral("SMS: TAP: Sent <ESC>PG1<CR>"),
                  QStringLiteral("SMS: Received  \"\\006\\r\" from modem."),
                  QStringLiteral("TAP: Sent ") + qnd::sms::MyLogString(block),
                  QStringLiteral("TAP: Message sent. Waiting to see if it was accepted."),
                  QStringLiteral("SMS: Received  \"\\r\\006\\r\" from modem."),
                  kAccepted,
                  QStringLiteral("SMS: Hanging up."),
                  QStringLiteral("MODEM: Modem port is closed."),
              }));
    // This line comes from building the modem: sendSMS with usable numbers adds nothing to this
    // log, as the last row of NumbersTooShortToDial shows.
    EXPECT_EQ(host.log, QStringList({QStringLiteral("SMS Manager loaded.")}));
    EXPECT_EQ(host.button, QStringList({QStringLiteral("disabled"), QStringLiteral("enabled")}));
    EXPECT_FALSE(sms->isSMSInProgress());
    EXPECT_FALSE(openHere(dev));
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_EQ(sim.status(), QStringLiteral("connected=1 dialled=0800123 accepted=1 refused=0"));
}

TEST_F(ModemExchange, Failures) {
    struct Case {
        const char* name;
        std::function<void(ModemSimProcess&)> script;
        QString line;  // written this many times
        // Counted over the whole exchange, all attempts together; 0 means that the line must not
        // appear.
        int times;
        bool accepted;  // the message got through in the end
        int attempts;   // attempts in all
    };
    // Makes a script that queues one reply n times for a stage. Queued replies are used up one by
    // one and then the simulator answers normally, so n sets how long the trouble lasts. The
    // captures are copies because the script runs after this call has returned. A failed ASSERT
    // leaves only the script, not the test.
    const auto repeat = [](Stage stage, const QByteArray& bytes, int n) {
        return [=](ModemSimProcess& s) {
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(s.reply(stage, bytes)) << s.lastError().toStdString();
        };
    };
    // Several rows stand on either side of a limit. Sign-on: five wrong replies are borne, a sixth
    // ends the attempt. Log-on: four repeated prompts make five log-ons in one call, a fifth
    // prompt brings a redial. Block: after two refusals the third sending is accepted, while a
    // third refusal ends the exchange without a redial. The other failures bring a new attempt, up
    // to ten in all.
    const Case cases[] = {
        {"silent modem", [](ModemSimProcess& s) { ASSERT_TRUE(s.setSilent(true)); },
         QStringLiteral("Timed out waiting for modem to talk to me - hanging up"), 10, false, 10},
        {"no carrier", repeat(Stage::Dial, "3\r", 1),
         QStringLiteral("SMS: Couldn't contact SMS center number."), 1, true, 2},
        {"no sign-on prompt", repeat(Stage::SignOn, "NO\r", 6),
         QStringLiteral("TAP: Didn't get 'ID=' response."), 1, true, 2},
        {"five replies without the prompt are borne", repeat(Stage::SignOn, "NO\r", 5),
         QStringLiteral("TAP: Didn't get 'ID=' response."), 0, true, 1},
        {"block refused twice", repeat(Stage::Block, "\r\x15\r", 2),
         QStringLiteral("TAP: Retrying message"), 2, true, 1},
        {"block refused three times", repeat(Stage::Block, "\r\x15\r", 3),
         QStringLiteral("TAP: Tried to send message 3 times. Failed."), 1, false, 1},
        // A centre that answers every log-on with its prompt again ends the attempt at the
        // fifth such answer, rather than holding the line for as long as it prompts.
        {"log-on prompted again four times", repeat(Stage::LogOn, "ID=", 4),
         QStringLiteral("SMS: TAP: Sent <ESC>PG1<CR>"), 5, true, 1},
        {"log-on prompted again five times", repeat(Stage::LogOn, "ID=", 5),
         QStringLiteral("TAP: Didn't get 'ACK response to <ESC>PG1<CR>."), 1, true, 2},
        {"centre silent after the log-on",
         [](ModemSimProcess& s) { ASSERT_TRUE(s.noReply(Stage::LogOn)); },
         QStringLiteral("TAP: Timed out waiting for reply from <ESC>PG1<CR> - hanging up"), 1, true,
         2},
        {"centre silent after the block",
         [](ModemSimProcess& s) { ASSERT_TRUE(s.noReply(Stage::Block)); },
         QStringLiteral("TAP: Timed out waiting to see if our message was accepted - hanging up"),
         1, true, 2},
        // The prompt in two pieces, the second after another CR: read as one reply.
        {"split prompt",
         [](ModemSimProcess& s) {
             ASSERT_TRUE(s.reply(Stage::SignOn, "I"));
             ASSERT_TRUE(s.reply(Stage::SignOn, "D="));
         },
         QStringLiteral("SMS: Received  \"ID=\" from modem."), 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.smsLog.clear();
        host.button.clear();
        wire.clear();
        // Gives each row a new modem, so no attempts are carried over from the row before. The
        // script has to follow it, as it acts on the simulator started here.
        SetUp();
        c.script(sim);
        sms->sendSMS(QStringLiteral("Ice"));
        // The silent modem goes through ten attempts that each time out, and all of them have to
        // fit into the 2000 polls, 200 each on average.
        runExchange();
        EXPECT_FALSE(sms->isSMSInProgress());
        EXPECT_EQ(count(c.line), c.times);
        EXPECT_EQ(count(kAccepted), c.accepted ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("SMS: Starting call to message center.")), c.attempts);
        // Written between attempts and not after the last: ten attempts give ten starting lines,
        // nine of these and one line for giving up.
        EXPECT_EQ(count(kRetrying), c.attempts - 1);
        EXPECT_EQ(count(QStringLiteral("SMS: ***Giving up sending SMS after trying 10 times***")),
                  c.attempts == 10 ? 1 : 0);
        // Every attempt ends with the port closed, and the exchange with the button back.
        EXPECT_EQ(count(QStringLiteral("MODEM: Modem port is closed.")), c.attempts);
        EXPECT_EQ(host.smsLog.last(), QStringLiteral("MODEM: Modem port is closed."));
        // One pair even after ten attempts: the button stays disabled through the redials.
        EXPECT_EQ(host.button,
                  QStringList({QStringLiteral("disabled"), QStringLiteral("enabled")}));
        EXPECT_FALSE(openHere(sim.devicePath()));
        EXPECT_EQ(clock.pendingTimers(), 0);
    }
}

TEST_F(ModemExchange, SecondMessageDuringAnExchangeIsDropped) {
    sms->sendSMS(QStringLiteral("first"));
    // Five polls take the exchange as far as the dial (reset, reply, set-up, reply, dial), so the
    // second message comes in mid-call. It is not kept for later either: the exchange then runs to
    // its end with one acceptance, and "second" never reaches the wire.
    for (int i = 0; i < 5; ++i) {
        clock.advance(1.0);
        wire += sim.takeReceived();
    }
    sms->sendSMS(QStringLiteral("second"));
    EXPECT_EQ(count(QStringLiteral("SMS: Couldn't send SMS as SMS is sending an SMS.")), 1);
    runExchange();
    EXPECT_EQ(count(kAccepted), 1);
    EXPECT_TRUE(wire.contains("first"));
    EXPECT_FALSE(wire.contains("second"));
}

TEST_F(ModemExchange, NoModemEndsAtOnce) {
    settings.set(qnd::setting::SMSModemDevice, QString());
    // With no device named the port list is searched, and a plain serial port is not taken for a
    // modem.
    ports = {QStringLiteral("/dev/ttyS0")};
    sms->sendSMS(QStringLiteral("Ice"));
    // The exchange does start, and ends on its first poll. A missing modem is not tried again: the
    // log below has no retry line.
    EXPECT_EQ(runExchange(), 1);
    EXPECT_EQ(host.smsLog, QStringList({QStringLiteral("SMS: Starting call to message center."),
                                        QStringLiteral("No modem port found.")}));
    EXPECT_TRUE(host.console.contains(QStringLiteral("No modem port found.")));
    EXPECT_EQ(host.button, QStringList({QStringLiteral("disabled"), QStringLiteral("enabled")}));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(ModemExchange, QuitClosesThePortAndEndsTheExchange) {
    sms->sendSMS(QStringLiteral("Ice"));
    clock.advance(1.0);
    EXPECT_TRUE(openHere(sim.devicePath()));
    // The port has to be closed by the time quit() returns. The exchange itself is only required
    // to be over, and its timer gone, after one more poll.
    sms->quit();
    EXPECT_FALSE(openHere(sim.devicePath()));
    clock.advance(1.0);
    EXPECT_FALSE(sms->isSMSInProgress());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(ModemExchange, NumbersTooShortToDial) {
    const QString centreInvalid =
        QStringLiteral("Could not send SMS alert as the SMS center number is not valid.");
    const QString mobileInvalid =
        QStringLiteral("Could not send SMS alert as the mobile telephone number is not valid.");
    struct Case {
        const char* centre;
        const char* mobile;
        QString expected;  // empty: an exchange starts
    };
    // The shortest number accepted has two characters. The usable row must stay last: it leaves an
    // exchange running, and a later sendSMS would be turned away as busy before its numbers could
    // be tested.
    const Case cases[] = {
        {"", "07700900123", centreInvalid},
        {"5", "07700900123", centreInvalid},  // one character is not a number to dial
        {"", "", centreInvalid},              // the centre is checked first
        {"01632960000", "", mobileInvalid},
        {"01632960000", "7", mobileInvalid},
        {"01", "07", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.centre) + " / " + c.mobile);
        settings.set(qnd::setting::SMSCentreNumber, QString::fromUtf8(c.centre));
        settings.set(qnd::setting::SMSTelNumber, QString::fromUtf8(c.mobile));
        host.log.clear();
        sms->sendSMS(QStringLiteral("Alert from QND."));
        EXPECT_EQ(sms->isSMSInProgress(), c.expected.isEmpty());
        EXPECT_EQ(host.log, c.expected.isEmpty() ? QStringList() : QStringList({c.expected}));
    }
    // Finishes the exchange that the last row started.
    runExchange();
}

TEST(ModemFinder, SettingFirstThenTheFirstUsbModemNotTheStations) {
    qnd::Defaults settings(qnd::test::makeScratchFolder(QStringLiteral("modem-finder")) +
                           QStringLiteral("/QND2.conf"));
    struct Case {
        const char* name;
        const char* setting;
        const char* station;
        QStringList ports;
        QString expected;
        // Expected true only where the path was picked from the port list; a search that finds
        // nothing reports false.
        bool searched;
    };
    const QStringList usual = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyACM0"),
                               QStringLiteral("/dev/ttyACM1")};
    // The named device is not in the port list and is still returned as it stands. Without a name,
    // ttyS0 is passed over although it comes first, and ttyACM0 gives way to ttyACM1 when the
    // station uses it.
    const Case cases[] = {
        {"named", "/dev/ttyUSB3", "", usual, QStringLiteral("/dev/ttyUSB3"), false},
        {"first USB modem", "", "", usual, QStringLiteral("/dev/ttyACM0"), true},
        {"not the station's", "", "/dev/ttyACM0", usual, QStringLiteral("/dev/ttyACM1"), true},
        {"none", "", "", {QStringLiteral("/dev/ttyS0")}, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are written for every row, since the store is shared and would otherwise
        // keep the values of the row before.
        settings.set(qnd::setting::SMSModemDevice, QString::fromUtf8(c.setting));
        settings.set(qnd::setting::stationCommsPort1, QString::fromUtf8(c.station));
        const qnd::sms::ModemPath found =
            qnd::sms::MyGetModemPath(settings, [&c] { return c.ports; });
        EXPECT_EQ(found.path, c.expected);
        EXPECT_EQ(found.searched, c.searched);
    }
}

}  // namespace
