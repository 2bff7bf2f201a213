// The mail service: the mails it composes (subjects, bodies, log lines), what a
// failure leaves behind, the daily check's hours and the daily data tables, the test
// mail's report, and that the main thread never waits for a mail server. Most cases
// use a recording transport; the end-to-end ones a real relay on loopback.

#include "alerts/mail/MailManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QThread>
#include <QTranslator>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "MailTest_fixture.h"
#include "alerts/mail/SmtpTransport.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeAlertHost.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using qnd::Defaults;
using qnd::mail::MailManager;
using qnd::mail::MailTestResult;
namespace setting = qnd::setting;
using qnd::test::RecordingTransport;

namespace {

// SetUp stores these as the first and second address; tests that need fewer recipients blank one
// of the settings.
const QString kOne = QStringLiteral("one@example.org");
const QString kTwo = QStringLiteral("two@example.org");

// Turns a local calendar time into seconds since the epoch. Going through local time keeps the
// expected stamps right in whatever time zone the tests run.
double localTime(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so December 2009 becomes 109 and 11.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies; 0 would claim
    // that it does not and could shift summer times by an hour.
    t.tm_isdst = -1;
    return static_cast<double>(std::mktime(&t));
}

// 13 December 2009, 14:05:33 local time.
const double kMailTime = localTime(2009, 12, 13, 14, 5, 33);
// The footer for kMailTime, with its blank line before and its newline after. It fits tests that
// leave the clock where the fixture starts it; those that run a night expect 00:09:00 14-Dec-09
// instead.
const QString kStamp = QStringLiteral("\n\nQND TimeStamp: 14:05:33 13-Dec-09\n");

// Hands out a prepared result and counts how often it was asked, which is how a test can tell that
// no password was fetched.
class PasswordSource final : public qnd::mail::SmtpPasswordSource {
public:
    qnd::SecretResult result;
    // Atomic, so the count is right whichever thread the manager reads the password on.
    std::atomic<int> reads{0};
    qnd::SecretResult read(const QString&) override {
        reads.fetch_add(1);
        return result;
    }
};

// Gives each test a full set of settings, a clock set by hand, a fake host and a manager over a
// recording transport. Tests change what they need and often call makeManager again for an empty
// record.
class MailManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared clock is replaced before the manager is made, because the manager notes the
        // hour when it gets its controller.
        qnd::Clock::setShared(&clock_);
        Defaults& s = Defaults::standard();
        s.set(setting::Email1, kOne);
        s.set(setting::Email2, kTwo);
        s.set(setting::emailFrom, QStringLiteral("QND Station <qnd@example.org>"));
        s.set(setting::emailSMTPServer, QStringLiteral("127.0.0.1"));
        s.set(setting::emailSMTPPort, 25);
        s.set(setting::emailAuth, false);
        s.set(setting::emailUserName, QStringLiteral("station"));
        // The text holds a percent sign and a %@ of its own. Expected bodies contain it unchanged,
        // so it must not be taken for a placeholder when the mail is filled in.
        s.set(setting::UserText, QStringLiteral("Call me at 100% %@"));
        const char* names[] = {"Local", "Cupertino, California", "Sydney, New South Wales"};
        // The settings number the locations from 1, while the manager's calls and host_.data count
        // from 0. Location(2), "Cupertino, California", is therefore location 1 in the tests
        // below.
        for (int i = 1; i <= 3; ++i) {
            s.set(setting::Location(i), QString::fromUtf8(names[i - 1]));
            s.set(setting::LocationInUse(i), true);
        }
        s.set(setting::DailyTestEmail, true);
        // With the menu at 0 there is no data mail, so a night sends just the daily mail unless a
        // test changes this.
        s.set(setting::emailDataMenu, 0);
        for (const auto& key : {setting::emailTemperature, setting::emailDewpoint,
                                setting::emailWindspeed, setting::emailPressure})
            s.set(key, true);
        makeManager(std::make_unique<RecordingTransport>());
    }
    void TearDown() override {
        // The manager goes first, while the shared clock is still set; the other way round it
        // could outlive the clock it was using.
        manager_.reset();
        qnd::Clock::setShared(nullptr);
    }

    // Replaces the manager and, with it, the transport and its record of sent mails. Without a
    // password source it gets one that answers "pw".
    void makeManager(std::unique_ptr<qnd::mail::MailTransport> transport,
                     std::unique_ptr<qnd::mail::SmtpPasswordSource> passwords = nullptr) {
        manager_.reset();
        // The pointer must be taken before the transport is moved away. For any other kind of
        // transport the cast gives null, so tests with a real or a throwing transport must not use
        // transport_.
        transport_ = dynamic_cast<RecordingTransport*>(transport.get());
        if (!passwords)
            passwords = std::make_unique<qnd::test::FixedPasswords>(QStringLiteral("pw"));
        manager_ = std::make_unique<MailManager>(std::move(transport), std::move(passwords));
        // This is the moment the manager notes the current hour, so a test that cares about the
        // start-up hour sets the clock before calling makeManager.
        manager_->set_controller(&host_);
    }

    // A night: a check in hour 23, then one in hour 0 of the next day.
    bool runNight() {
        // Both checks are needed: the daily mails depend on hour 0 being seen directly after hour
        // 23. The clock stays at 00:09 on 14 December afterwards, which is the time the mails then
        // carry.
        clock_.setNow(localTime(2009, 12, 13, 23, 59));
        EXPECT_FALSE(manager_->check_email_test());
        clock_.setNow(localTime(2009, 12, 14, 0, 9));
        return manager_->check_email_test();
    }

    // The subjects and recipients of the mails sent so far.
    QStringList sentList() const {
        // Writes each mail as "subject -> address" in the order of sending, so one list comparison
        // checks subjects, recipients and order together.
        QStringList out;
        for (const RecordingTransport::Sent& s : transport_->sent())
            out << qnd::test::headerOf(s.message, "Subject") + QStringLiteral(" -> ") +
                       QString::fromLatin1(s.to);
        return out;
    }

    qnd::ManualClock clock_{kMailTime};
    qnd::test::FakeAlertHost host_;
    // Valid just as long as the manager that owns the transport; the next makeManager replaces it.
    RecordingTransport* transport_ = nullptr;  // owned by manager_
    // Declared last and so destroyed first, before the host and the clock that it works with.
    std::unique_ptr<MailManager> manager_;
};

}  // namespace

// Sends each kind of mail twice, once accepted and once refused, and compares the subject, body,
// log, console and failure flag. The refused run shows that the mail itself is the same and just
// the reports differ.
TEST_F(MailManagerTest, ComposedMailsTheirSubjectsBodiesAndLogLines) {
    struct Case {
        const char* name;
        // Takes the manager as an argument because the loop makes a new one for each run.
        std::function<bool(MailManager&, const QString&)> send;
        const char* subject;
        // Pieces that must occur somewhere in the body; their order is not checked.
        QStringList bodyHas;
        QStringList logSent;    ///< with the address as %@
        QStringList logFailed;  ///< the same when the relay refused
    };
    // The Celsius and the user value are deliberately far apart: "-3.5 °C" in the mail can come
    // from temperature_C alone, and 25.7 would reveal the wrong field.
    host_.data[1].temperature_C = -3.5f;
    host_.data[1].temperatureUser = 25.7f;
    // The rate is printed with two decimals, so 3.5 is expected as "3.50 mm/h".
    host_.realTimeRainRate = 3.5;
    host_.setConditions(2, QStringLiteral("Clear"));
    const QString user = QStringLiteral("User Text: Call me at 100% %@");
    const Case cases[] = {
        {"ice warning in Celsius",
         [](MailManager& m, const QString& a) { return m.ice_email_warning(a, 1); },
         "QND ***Ice Warning***",
         {QStringLiteral("Cupertino, California"), QStringLiteral("-3.5 °C"), user},
         {QStringLiteral("***Ice Warning*** Email sent to %@ with no error.")},
         {QStringLiteral("***Email: Couldn't send Ice Warning to %@***. Mail failure.")}},
        {"ice alert in Celsius",
         [](MailManager& m, const QString& a) { return m.ice_email_alert(a, 1); },
         "QND ***ICE ALERT***",
         {QStringLiteral("Cupertino, California"), QStringLiteral("-3.5 °C"), user},
         {QStringLiteral("***Ice Alert*** Email sent to %@ with no error.")},
         {QStringLiteral("***Email: Couldn't send Ice Alert to %@***. Mail failure.")}},
        {"rain",
         [](MailManager& m, const QString& a) { return m.rain_email_alert(a, 2); },
         "QND ***RAIN ALERT***",
         {QStringLiteral("Sydney, New South Wales"), QStringLiteral("3.50 mm/h"), user},
         {QStringLiteral("***Rain Alert*** Email sent to %@ with no error.")},
         {QStringLiteral("***Email: Couldn't send Rain Alert to %@***. Mail failure.")}},
        {"clear sky",
         [](MailManager& m, const QString& a) { return m.clear_sky_email_alert(a, 2); },
         "QND ***CLEAR SKY ALERT***",
         {QStringLiteral("Sydney, New South Wales"), QStringLiteral("14:05:33 13-Dec-09"),
          QStringLiteral("Clear"), user},
         {QStringLiteral("***Clear Sky Alert*** Email sent to %@ with no error.")},
         {QStringLiteral("***Email: Couldn't send Clear Sky Alert to %@***. Mail failure.")}},
        {"custom trigger",
         [](MailManager& m, const QString& a) {
             // The last argument is the test flag. False gives the ALERT subject and the <END
             // MESSAGE> ending, for location 0, "Local".
             return m.mailCustomAlert(a, 0, QStringLiteral("Wind 40 km/h"), QStringLiteral("Gale"),
                                      false);
         },
         "***QND 'Gale' ALERT***",
         {QStringLiteral("Message from QND.\n\n***Custom Alert for Local***\n\nWind 40 km/h\n\n"
                         "User Text: Call me at 100% %@\n<END MESSAGE>")},
         {QStringLiteral("***Custom Alert 'Gale'*** Sending alert email..."),
          QStringLiteral("***Custom Alert 'Gale'*** Email sent to %@ with no error.")},
         {QStringLiteral("***Custom Alert 'Gale'*** Sending alert email..."),
          QStringLiteral("***Email: Couldn't send Custom Alert 'Gale' to %@***. Mail failure.")}},
        {"custom test",
         [](MailManager& m, const QString& a) {
             // With the flag set, the subject, the heading, the ending and the log lines all use
             // the test wording.
             return m.mailCustomAlert(a, 1, QStringLiteral("Wind 40 km/h"), QStringLiteral("Gale"),
                                      true);
         },
         "***QND 'Gale' Test***",
         {QStringLiteral("Test Message from QND.\n\n***Custom Alert Test for Cupertino, "
                         "California***\n\nWind 40 km/h\n\nUser Text: Call me at 100% %@\n\n"
                         "<END TEST>")},
         {QStringLiteral("***Custom Alert 'Gale' (Test) *** Sending test alert email..."),
          QStringLiteral("***Custom Alert 'Gale'*** Test email sent to %@ with no error.")},
         {QStringLiteral("***Custom Alert 'Gale' (Test) *** Sending test alert email..."),
          QStringLiteral("***Email: Couldn't send Custom Alert test email 'Gale' to %@***. "
                         "Mail failure.")}},
        {"custom clear",
         [](MailManager& m, const QString& a) {
             // The clear has wording of its own in the subject, heading and log, but shares the
             // <END MESSAGE> ending with the real alert.
             return m.mailCustomAlertClear(a, 2, QStringLiteral("Calm"), QStringLiteral("Gale"));
         },
         "***QND 'Gale' ALERT CLEAR***",
         {QStringLiteral("Message from QND.\n\n***Custom Alert Clear for Sydney, New South "
                         "Wales***\n\nCalm\n\nUser Text: Call me at 100% %@\n<END MESSAGE>")},
         {QStringLiteral("***Custom Alert 'Gale' Clear*** Sending alert clear email..."),
          QStringLiteral("***Custom Alert Clear 'Gale'*** Email sent to %@ with no error.")},
         {QStringLiteral("***Custom Alert 'Gale' Clear*** Sending alert clear email..."),
          QStringLiteral("***Email: Couldn't send Custom Alert Clear 'Gale' to %@***. Mail "
                         "failure.")}},
    };
    // Fills in the address just where a line says "to %@", so lines without it, such as "Sending
    // alert email...", pass unchanged. The loop variable is a copy because replace() changes the
    // string in place.
    const auto withAddress = [](const QStringList& lines, const QString& address) {
        QStringList out;
        for (QString line : lines)
            out << line.replace(QStringLiteral("to %@"), QStringLiteral("to ") + address);
        return out;
    };
    for (const Case& c : cases) {
        for (const bool fail : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fail ? ", refused" : ", sent"));
            // A new manager starts with an empty transport record, so the count of 1 below refers
            // to this run's mail.
            makeManager(std::make_unique<RecordingTransport>());
            transport_->setFailure(fail ? QStringLiteral("550 no such user") : QString());
            host_.clearRecords();
            EXPECT_EQ(c.send(*manager_, kTwo), !fail);
            // The recording transport keeps refused mails too, which lets the refused run check
            // the subject and body as well.
            ASSERT_EQ(transport_->count(), 1);
            const QByteArray message = transport_->sent()[0].message;
            EXPECT_EQ(qnd::test::headerOf(message, "Subject"), QLatin1String(c.subject));
            EXPECT_EQ(transport_->sent()[0].to, kTwo.toLatin1());
            const QJsonObject parsed = qnd::test::parseMailBytes(message);
            const QString body = parsed[QStringLiteral("body")].toString();
            for (const QString& piece : c.bodyHas)
                EXPECT_TRUE(body.contains(piece)) << piece.toStdString() << "\nin\n"
                                                  << body.toStdString();
            // The stamp comes after everything else, even after <END MESSAGE> or <END TEST>.
            EXPECT_TRUE(body.endsWith(kStamp)) << body.toStdString();
            EXPECT_EQ(host_.logLines(), withAddress(fail ? c.logFailed : c.logSent, kTwo));
            // The flag follows the outcome in both directions and is read by other code through
            // the host.
            EXPECT_EQ(host_.emailFail.load(), fail);
            // The relay's own words go to the console; the log line says just "Mail failure."
            EXPECT_EQ(host_.consoleLines(),
                      fail ? QStringList{QStringLiteral("Mail Failed with error: 550 no such user")}
                           : QStringList{});
        }
    }
}

// The unit set for location 0, the station itself, decides how the temperature of any reported
// location is written.
TEST_F(MailManagerTest, IceMailsTakeTheUnitOfTheStationsLocation) {
    struct Case {
        int stationUnit;
        const char* expected;
    };
    // The two values are the same temperature, 0.5 × 1.8 + 32 = 32.9, and the unit decides which
    // field is printed.
    host_.data[2].temperature_C = 0.5f;
    host_.data[2].temperatureUser = 32.9f;
    // Location 2's own unit setting is not the one that counts.
    host_.data[2].temperatureUnit = 0;
    for (const Case& c : {Case{0, "0.5 °C"}, Case{1, "32.9 °F"}}) {
        SCOPED_TRACE(c.expected);
        makeManager(std::make_unique<RecordingTransport>());
        // Unit 0 must give Celsius and 1 Fahrenheit, while location 2 keeps 0 throughout; if its
        // own unit counted, the second round would still show Celsius.
        host_.data[0].temperatureUnit = c.stationUnit;
        for (const bool alert : {false, true}) {
            EXPECT_TRUE(alert ? manager_->ice_email_alert(kOne, 2)
                              : manager_->ice_email_warning(kOne, 2));
            // The same transport records both mails of a round, so the newest is the one just
            // sent.
            const QString body =
                qnd::test::parseMailBytes(transport_->sent().last().message)[QStringLiteral("body")]
                    .toString();
            EXPECT_TRUE(body.contains(QString::fromUtf8(c.expected))) << body.toStdString();
        }
    }
}

// With no address there is nothing to send: the call reports failure, yet it must not touch the
// transport or the failure flag.
TEST_F(MailManagerTest, AnEmptyAddressSendsNothing) {
    // Raised beforehand because a send that did go through would lower it, and the last check
    // would notice.
    host_.emailFail = true;
    EXPECT_FALSE(manager_->sendEmail(QStringLiteral("Admin"), QStringLiteral("body"), QString()));
    EXPECT_FALSE(manager_->ice_email_warning(QString(), 0));
    EXPECT_EQ(transport_->count(), 0);
    // The single line comes from the ice warning, with nothing where the address would stand. The
    // plain sendEmail adds none.
    EXPECT_EQ(
        host_.logLines(),
        QStringList{QStringLiteral("***Email: Couldn't send Ice Warning to ***. Mail failure.")});
    // Nothing was tried: the failure flag keeps what the last real send left.
    EXPECT_TRUE(host_.emailFail.load());
}

// A line break inside a header value would start a further header, here a Bcc, so the mail is
// refused before it reaches the transport.
TEST_F(MailManagerTest, HeaderInjectionIsRefusedAndNothingIsSent) {
    struct Case {
        const char* name;
        QString subject;
        QString address;
        QString from;
    };
    const Case cases[] = {
        {"subject", QStringLiteral("Hi\r\nBcc: victim@example.org"), kOne, {}},
        {"address", QStringLiteral("Hi"), kOne + QStringLiteral("\nBcc: victim@example.org"), {}},
        {"sender", QStringLiteral("Hi"), kOne, QStringLiteral("qnd@example.org\r\nX-Evil: 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager(std::make_unique<RecordingTransport>());
        // The sender is a setting rather than an argument, so this case goes through the settings;
        // the others get a plain sender, which also undoes what an earlier case stored.
        Defaults::standard().set(setting::emailFrom,
                                 c.from.isEmpty() ? QStringLiteral("qnd@example.org") : c.from);
        host_.clearRecords();
        QString reason;
        EXPECT_FALSE(manager_->sendEmail1(c.subject, QStringLiteral("body"), c.address, &reason));
        EXPECT_EQ(transport_->count(), 0);
        EXPECT_TRUE(reason.contains(QStringLiteral("line break"))) << reason.toStdString();
        // Unlike an empty address, this counts as a failed mail: the flag goes up and the console
        // gets a line.
        EXPECT_TRUE(host_.emailFail.load());
        ASSERT_EQ(host_.consoleLines().size(), 1);
        EXPECT_TRUE(host_.consoleLines()[0].startsWith(QStringLiteral("Mail Failed with error: ")));
    }
}

// The password is fetched at most once per send, and just when the relay wants a login. The two
// ways of not getting one must give different reasons.
TEST_F(MailManagerTest, ThePasswordComesFromTheSourceOnlyWhenLoggingIn) {
    struct Case {
        const char* name;
        bool auth;
        qnd::SecretResult::Status status;
        bool sent;
        const char* reasonHas;
    };
    // In the first row the source has no password, and the mail goes out all the same because
    // nobody asks for it.
    const Case cases[] = {
        {"no login", false, qnd::SecretResult::Status::NotFound, true, "All OK"},
        {"login with a stored password", true, qnd::SecretResult::Status::Ok, true, "All OK"},
        {"login, no password stored", true, qnd::SecretResult::Status::NotFound, false,
         "No password for the mail server user \"station\""},
        {"login, no Secret Service", true, qnd::SecretResult::Status::NoService, false,
         "No Secret Service is running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto passwords = std::make_unique<PasswordSource>();
        // The raw pointer stays usable after the move below, since the manager keeps the source
        // until it is replaced.
        PasswordSource* source = passwords.get();
        source->result.status = c.status;
        source->result.ok = c.status == qnd::SecretResult::Status::Ok;
        source->result.secret = source->result.ok ? QStringLiteral("pw-123") : QString();
        // Just the missing service brings an error text of its own; for a missing password the
        // manager has to word the reason, naming the user.
        source->result.error = c.status == qnd::SecretResult::Status::NoService
                                   ? QStringLiteral("No Secret Service is running.")
                                   : QString();
        makeManager(std::make_unique<RecordingTransport>(), std::move(passwords));
        // Set after the manager was made, so the login setting has to be read at the time of
        // sending.
        Defaults::standard().set(setting::emailAuth, c.auth);
        QString reason;
        EXPECT_EQ(manager_->sendEmail1(QStringLiteral("s"), QStringLiteral("b"), kOne, &reason),
                  c.sent);
        EXPECT_TRUE(reason.contains(QLatin1String(c.reasonHas))) << reason.toStdString();
        // A second read per mail would fail here too, as would a read without a login.
        EXPECT_EQ(source->reads.load(), c.auth ? 1 : 0);
        EXPECT_EQ(transport_->count(), c.sent ? 1 : 0);
        if (c.sent) {
            const qnd::mail::SmtpRelay relay = transport_->sent()[0].relay;
            EXPECT_EQ(relay.authenticate, c.auth);
            EXPECT_EQ(relay.userName, QStringLiteral("station"));
            // Without a login the relay data carry the user name but an empty password.
            EXPECT_EQ(relay.password, c.auth ? QStringLiteral("pw-123") : QString());
        }
    }
}

// The plural calls send one mail to each address that is filled in, the first address before the
// second.
TEST_F(MailManagerTest, CustomAlertsGoToEachAddressInUse) {
    struct Case {
        const char* name;
        QString email1;
        QString email2;
        bool clear;
        bool test;
        QStringList expected;
    };
    // The test flag changes the wording of an alert but not of a clear, which the fourth row shows
    // by setting both.
    const Case cases[] = {
        {"both",
         kOne,
         kTwo,
         false,
         false,
         {"***QND 'Gale' ALERT*** -> " + kOne, "***QND 'Gale' ALERT*** -> " + kTwo}},
        {"only the second", {}, kTwo, false, true, {"***QND 'Gale' Test*** -> " + kTwo}},
        {"only the first", kOne, {}, true, false, {"***QND 'Gale' ALERT CLEAR*** -> " + kOne}},
        {"a clear with the test flag is the ordinary clear",
         kOne,
         kTwo,
         true,
         true,
         {"***QND 'Gale' ALERT CLEAR*** -> " + kOne, "***QND 'Gale' ALERT CLEAR*** -> " + kTwo}},
        {"none", {}, {}, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager(std::make_unique<RecordingTransport>());
        // The addresses change after the manager exists, so they have to be looked up at each
        // call.
        Defaults::standard().set(setting::Email1, c.email1);
        Defaults::standard().set(setting::Email2, c.email2);
        EXPECT_EQ(manager_->is_email_address_valid(1), !c.email1.isEmpty());
        EXPECT_EQ(manager_->is_email_address_valid(2), !c.email2.isEmpty());
        // There are two address slots, so number 3 is invalid whatever the settings hold.
        EXPECT_FALSE(manager_->is_email_address_valid(3));
        if (c.clear)
            manager_->mailCustomAlertsClear(0, QStringLiteral("x"), QStringLiteral("Gale"), c.test);
        else
            manager_->mailCustomAlerts(0, QStringLiteral("x"), QStringLiteral("Gale"), c.test);
        // Compared without waiting: these calls have done their sending by the time they return,
        // unlike the daily mails.
        EXPECT_EQ(sentList(), c.expected);
    }
}

// Just the hours of two neighbouring checks count, not the time between them: the hour before must
// be 23 and the current one 0.
TEST_F(MailManagerTest, TheDailyMailsGoOutOnceAfterTheHourWrapsFrom23To0) {
    struct Check {
        int day;
        int hour;
        int minute;
    };
    struct Case {
        const char* name;
        Check start;  ///< when the controller is set
        std::vector<Check> checks;
        // Indexes into checks, from 0. An empty list means that none of the checks may send.
        std::vector<int> sendingChecks;  ///< indexes of the checks that send
    };
    // In the "two nights" row, checks 0 and 1 are hours 23 and 0, so index 1 sends. Hour 12
    // follows hour 0 and hour 23 follows 12, which sends nothing, then 0 follows 23 again and
    // index 4 sends. Starting at 23:10 stands in for a check in hour 23, so a first check at 00:05
    // sends at once.
    const Case cases[] = {
        {"23:59 then 00:09", {13, 23, 50}, {{13, 23, 59}, {14, 0, 9}}, {1}},
        {"22:50 then 00:10: no cycle in hour 23", {13, 22, 40}, {{13, 22, 50}, {14, 0, 10}}, {}},
        {"the rest of hour 0 sends nothing more",
         {13, 23, 50},
         {{13, 23, 59}, {14, 0, 9}, {14, 0, 19}, {14, 0, 59}, {14, 1, 0}},
         {1}},
        {"the hour noted at start-up counts", {13, 23, 10}, {{14, 0, 5}}, {0}},
        {"23:59 then 01:00: no cycle in hour 0", {13, 23, 50}, {{13, 23, 59}, {14, 1, 0}}, {}},
        {"two nights",
         {13, 23, 50},
         {{13, 23, 59}, {14, 0, 9}, {14, 12, 0}, {14, 23, 30}, {15, 0, 5}},
         {1, 4}},
    };
    // With one address and no data mail, each sending check gives exactly one mail, so the two
    // counts can be compared directly.
    Defaults::standard().set(setting::Email2, QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before makeManager, which notes this hour as the one before the first check.
        clock_.setNow(localTime(2009, 12, c.start.day, c.start.hour, c.start.minute));
        makeManager(std::make_unique<RecordingTransport>());
        std::vector<int> sending;
        for (int i = 0; i < static_cast<int>(c.checks.size()); ++i) {
            const Check& t = c.checks[static_cast<size_t>(i)];
            clock_.setNow(localTime(2009, 12, t.day, t.hour, t.minute));
            // The return value says whether the daily run was started, not whether a mail has
            // arrived yet.
            if (manager_->check_email_test()) sending.push_back(i);
        }
        EXPECT_EQ(sending, c.sendingChecks);
        const int expected = static_cast<int>(c.sendingChecks.size());
        // The mails are sent in the background, so the test waits until enough have come; the
        // exact comparison after it rejects any surplus recorded by then.
        EXPECT_TRUE(qnd::test::waitUntil([&] { return transport_->count() >= expected; }));
        EXPECT_EQ(transport_->count(), expected);
    }
}

// Covers the two kinds of mail and the two addresses, which are switched independently, and the
// order in which the mails go out.
TEST_F(MailManagerTest, TheDailyMailsAndWhoGetsThem) {
    struct Case {
        const char* name;
        bool daily;
        QString email1;
        QString email2;
        // 0 means no data mail; other values choose the locations in it, which this test does not
        // look at.
        int dataMenu;
        QStringList expected;
    };
    const QString daily = QStringLiteral("QND Daily Email -> ");
    const QString data = QStringLiteral("QND Daily Data Email -> ");
    const Case cases[] = {
        {"daily mail to both", true, kOne, kTwo, 0, {daily + kOne, daily + kTwo}},
        {"the second address empty", true, kOne, {}, 0, {daily + kOne}},
        {"daily mail off", false, kOne, kTwo, 0, {}},
        {"both addresses empty", true, {}, {}, 3, {}},
        {"data mail only", false, kOne, {}, 5, {data + kOne}},
        {"both mails to both, daily mails first",
         true,
         kOne,
         kTwo,
         1,
         {daily + kOne, daily + kTwo, data + kOne, data + kTwo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Defaults& s = Defaults::standard();
        s.set(setting::DailyTestEmail, c.daily);
        s.set(setting::Email1, c.email1);
        s.set(setting::Email2, c.email2);
        s.set(setting::emailDataMenu, c.dataMenu);
        makeManager(std::make_unique<RecordingTransport>());
        host_.clearRecords();
        // The check reports true even where nothing is to be sent, as with the daily mail off or
        // both addresses empty.
        ASSERT_TRUE(runNight());
        // The data mail's console line comes last: all is sent by then.
        if (c.dataMenu != 0) {
            ASSERT_TRUE(qnd::test::waitUntil([&] {
                return host_.consoleLines().contains(QStringLiteral("Daily Data Email done."));
            }));
            // Both lines are expected for the row without addresses too, so the data step runs
            // there although no mail leaves.
            EXPECT_EQ(host_.consoleLines(),
                      (QStringList{QStringLiteral("Processing Daily Data for email..."),
                                   QStringLiteral("Daily Data Email done.")}));
        }
        // Each mail's log line follows its send, so the last line says all is done.
        const int n = static_cast<int>(c.expected.size());
        // With no mails expected the wait ends at once, as both counts are already at least 0.
        ASSERT_TRUE(qnd::test::waitUntil(
            [&] { return transport_->count() >= n && host_.logLines().size() >= n; }));
        EXPECT_EQ(sentList(), c.expected);
        QStringList logs;
        for (const QString& line : c.expected) {
            // The part after " -> " is the address, so the expected log lines are derived from the
            // same list as the mails.
            const QString to = line.section(QStringLiteral(" -> "), 1);
            logs << (line.startsWith(daily)
                         ? QStringLiteral("Email: Daily Email sent to %1 with no error")
                         : QStringLiteral("Email: Daily Data Email sent to %1 with no error"))
                        .arg(to);
        }
        EXPECT_EQ(host_.logLines(), logs);
    }
}

// A location that is switched off keeps its place in the mail, but "Not In Use" stands there
// instead of its name.
TEST_F(MailManagerTest, TheDailyMailNamesTheLocationsInUse) {
    Defaults::standard().set(setting::Email2, QString());
    // Setting number 2 is "Cupertino, California", the middle one of the three.
    Defaults::standard().set(setting::LocationInUse(2), false);
    ASSERT_TRUE(runNight());
    ASSERT_TRUE(qnd::test::waitUntil([&] { return transport_->count() == 1; }));
    const QString body =
        qnd::test::parseMailBytes(transport_->sent()[0].message)[QStringLiteral("body")].toString();
    const int local = body.indexOf(QStringLiteral("Local"));
    const int off = body.indexOf(QStringLiteral("Not In Use"));
    const int sydney = body.indexOf(QStringLiteral("Sydney, New South Wales"));
    // indexOf gives -1 for missing text; checking that the first is not negative and the rest
    // increase covers all three.
    EXPECT_TRUE(local >= 0 && local < off && off < sydney) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("Cupertino")));
    EXPECT_TRUE(body.contains(QStringLiteral("Call me at 100% %@")));
    // The stamp shows the time of the check at 00:09, not the time the fixture started with.
    EXPECT_TRUE(body.endsWith(QStringLiteral("\n\nQND TimeStamp: 00:09:00 14-Dec-09\n")))
        << body.toStdString();
}

// The menu value works as a set of bits, 1 for the first location, 2 for the second and 4 for the
// third. So 5 is 4 + 1 and gives "Local" and "Sydney, New South Wales", in location order.
TEST_F(MailManagerTest, TheDataMailHoldsTheChosenLocationsInOrder) {
    struct Case {
        int menu;
        QStringList locations;
    };
    const QString l0 = QStringLiteral("Local"), l1 = QStringLiteral("Cupertino, California"),
                  l2 = QStringLiteral("Sydney, New South Wales");
    const Case cases[] = {{1, {l0}},     {2, {l1}},     {3, {l0, l1}},    {4, {l2}},
                          {5, {l0, l2}}, {6, {l1, l2}}, {7, {l0, l1, l2}}};
    Defaults& s = Defaults::standard();
    s.set(setting::DailyTestEmail, false);
    s.set(setting::Email2, QString());
    // With the tables switched off, a location's part shrinks to its heading line, so the whole
    // body can be compared as text.
    for (const auto& key : {setting::emailTemperature, setting::emailDewpoint,
                            setting::emailWindspeed, setting::emailPressure})
        s.set(key, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        s.set(setting::emailDataMenu, c.menu);
        makeManager(std::make_unique<RecordingTransport>());
        ASSERT_TRUE(runNight());
        ASSERT_TRUE(qnd::test::waitUntil([&] { return transport_->count() == 1; }));
        const QString body = qnd::test::bodyOf(transport_->sent()[0].message);
        // The first entry is dated one day before the posting time: posted at 00:09 on the 14th,
        // the tables begin at 00:09 on the 13th.
        QString expected = QStringLiteral(
            "QND Daily Data Message posted at 00:09:00 14-Dec-09\n\nNote: The latest sample is "
            "last in these tables. The first data entry per table corresponds to 00:09 on "
            "13-Dec-09");
        for (const QString& name : c.locations)
            expected += QStringLiteral("\n\nData for %1 follows").arg(name);
        expected += QStringLiteral(
            "\n\nUser Text: Call me at 100% %@\n\nEND MESSAGE\n\n\nQND TimeStamp: 00:09:00 "
            "14-Dec-09\n");
        EXPECT_EQ(body, expected);
    }
}

// Each table has its own switch, and the order of the tables is fixed whatever the numbers of the
// quantities are.
TEST_F(MailManagerTest, ALocationsDataHasTheChosenTablesInOrder) {
    Defaults& s = Defaults::standard();
    // A value per quantity that names it: temperature 1, dewpoint 2, pressure 4, wind 5.
    for (const DataTypeCode code : {1, 2, 4, 5})
        host_.data[1].setValueAtIndex(code, [code](int) { return static_cast<float>(code); });
    // Builds a table of 1440 equal values, one for each minute of a day. Each eighth value ends
    // its line and the others are followed by a tab, so the text ends with a newline.
    const auto table = [](const char* heading, int value) {
        QString t = QStringLiteral("\n\n") + QLatin1String(heading) + QLatin1Char('\n');
        for (int i = 1; i <= 1440; ++i)
            t += QString::number(value) + (i % 8 == 0 ? QLatin1Char('\n') : QLatin1Char('\t'));
        return t;
    };
    struct Case {
        bool temperature, dewpoint, windspeed, pressure;
        QString tables;
    };
    // Pressure comes after windspeed although its code 4 is lower than 5; a loop over ascending
    // codes would get the last row wrong.
    const Case cases[] = {
        {false, false, false, false, {}},
        {true, false, false, false, table("Temperature", 1)},
        {false, true, true, false, table("Dewpoint", 2) + table("Windspeed", 5)},
        {true, true, true, true,
         table("Temperature", 1) + table("Dewpoint", 2) + table("Windspeed", 5) +
             table("Pressure", 4)},
    };
    for (const Case& c : cases) {
        s.set(setting::emailTemperature, c.temperature);
        s.set(setting::emailDewpoint, c.dewpoint);
        s.set(setting::emailWindspeed, c.windspeed);
        s.set(setting::emailPressure, c.pressure);
        // The same manager serves all rows, so the switches must be read at each call.
        EXPECT_EQ(manager_->createDataForLocation(1),
                  QStringLiteral("\n\nData for Cupertino, California follows") + c.tables);
    }
}

// Checks the layout of a table with values that all differ, so that a wrong direction or a skipped
// minute shows.
TEST_F(MailManagerTest, ADataTableIsTheLastDayOldestFirstEightALine) {
    // Index i (minutes back) holds i + 0.6: rounded, the oldest (1439) is 1440.
    host_.data[0].setValueAtIndex(1, [](int index) { return static_cast<float>(index) + 0.6f; });
    // The arguments are the quantity's code and then the location, here temperature at location 0.
    const QString text = manager_->getDataString(1, 0);
    ASSERT_TRUE(text.endsWith(QLatin1Char('\n')));
    // The closing newline is cut off first; otherwise split() would add an empty last line and
    // give 181 instead of 180.
    const QStringList lines = text.chopped(1).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 180);
    QStringList values;
    for (const QString& line : lines) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        EXPECT_EQ(cells.size(), 8) << line.toStdString();
        values += cells;
    }
    // 180 lines of 8 cells make the 1440 minutes of a day.
    ASSERT_EQ(values.size(), 1440);
    EXPECT_EQ(values.first(), QStringLiteral("1440"));
    EXPECT_EQ(values.last(), QStringLiteral("1"));
    // Cell k holds index 1439 - k, whose value plus 0.6 rounds to 1440 - k. The first cell is thus
    // 1440, from 1439.6, and the last is 1, from 0.6.
    for (int k = 0; k < 1440; ++k) ASSERT_EQ(values[k], QString::number(1440 - k)) << k;
}

// Pressure, code 4, keeps its decimals and the other codes tested are rounded to whole numbers.
TEST_F(MailManagerTest, DataTableValues) {
    struct Case {
        DataTypeCode code;
        float value;
        const char* text;
    };
    // Halves do not go away from zero: 2.5 gives 2 and -2.5 gives -2, where std::round would give
    // 3 and -3. A result of minus zero is written as plain "0". Pressure is written with as few
    // digits as the float needs, so 1013.2f is not stretched to 1013.20001, and without an
    // exponent even for 0.000012.
    const Case cases[] = {
        {1, 12.6f, "13"},
        {1, 12.4f, "12"},
        {5, 2.5f, "2"},
        {1, -2.5f, "-2"},
        {2, -0.4f, "0"},
        {4, 29.92f, "29.92"},
        {4, 1013.25f, "1013.25"},
        {4, 1013.2f, "1013.2"},
        {4, 30.0f, "30"},
        {4, 12345678.0f, "12345678"},
        {4, 0.000012f, "0.000012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host_.data[0].setValueAtIndex(c.code, [v = c.value](int) { return v; });
        const QString text = manager_->getDataString(c.code, 0);
        // All entries have the same value, so the first cell is enough.
        EXPECT_EQ(text.section(QLatin1Char('\t'), 0, 0), QLatin1String(c.text));
    }
}

// The outcome arrives later through a callback, on the application's thread, with texts ready to
// be shown.
TEST_F(MailManagerTest, TheTestMailReportsOnTheMainThreadWithWhatTheSheetShows) {
    struct Case {
        const char* name;
        QString address;
        QString failure;
        MailTestResult expected;
        QStringList log;
        int sent;
    };
    // An empty address is reported as a success that shows no sheet and sends no mail. For a
    // refused mail the relay's reason appears twice, at the end of the message and alone in
    // reason.
    const Case cases[] = {
        {"an empty address",
         {},
         {},
         {{}, true, false, QStringLiteral("Mail Test OK"), {}, QStringLiteral("All OK")},
         {},
         0},
        {"sent",
         kOne,
         {},
         {kOne, true, true, QStringLiteral("Mail Test OK"),
          QStringLiteral("QND has successfully sent a test email to one@example.org."),
          QStringLiteral("All OK")},
         {QStringLiteral("Test email sent to one@example.org OK.")},
         1},
        {"refused",
         kOne,
         QStringLiteral("Login denied"),
         {kOne, false, true, QStringLiteral("Mail Test Failed"),
          QStringLiteral("QND could not send a test email to one@example.org.\n\nLogin denied"),
          QStringLiteral("Login denied")},
         {QStringLiteral("Email: Test failed. Couldn't send error.")},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager(std::make_unique<RecordingTransport>());
        transport_->setFailure(c.failure);
        host_.clearRecords();
        // Stays empty until the callback runs, so an early or missing report can be told from a
        // wrong one.
        std::optional<MailTestResult> got;
        QThread* reportedOn = nullptr;
        // The report is tied to this object, which has to stay alive until the report has come.
        QObject context;
        manager_->test_email(c.address, &context, [&](const MailTestResult& r) {
            got = r;
            reportedOn = QThread::currentThread();
        });
        // Even the empty address, which needs no sending, must not call back before test_email has
        // returned.
        EXPECT_FALSE(got.has_value()) << "reported from inside the call";
        ASSERT_TRUE(qnd::test::waitUntil([&] { return got.has_value(); }));
        // Code that shows the result touches windows, which Qt allows on the main thread alone.
        EXPECT_EQ(reportedOn, QCoreApplication::instance()->thread());
        EXPECT_EQ(got->address, c.expected.address);
        EXPECT_EQ(got->sent, c.expected.sent);
        EXPECT_EQ(got->showSheet, c.expected.showSheet);
        EXPECT_EQ(got->title, c.expected.title);
        EXPECT_EQ(got->message, c.expected.message);
        EXPECT_EQ(got->reason, c.expected.reason);
        EXPECT_EQ(host_.logLines(), c.log);
        EXPECT_EQ(transport_->count(), c.sent);
        if (c.sent) {
            EXPECT_EQ(qnd::test::headerOf(transport_->sent()[0].message, "Subject"),
                      QStringLiteral("QND Test Email"));
        }
    }
}

// The context object stands for the window. Once it is destroyed the callback must not run,
// although the mail itself is still finished.
TEST_F(MailManagerTest, ATestMailForAClosedWindowIsNotReported) {
    transport_->hold();
    bool reported = false;
    auto context = std::make_unique<QObject>();
    manager_->test_email(kOne, context.get(), [&](const MailTestResult&) { reported = true; });
    // Waits until the send is under way, so the context disappears in the middle of it and not
    // before it has begun.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return transport_->entered(); }));
    context.reset();
    transport_->release();
    // A later report on the same thread shows the first one had its turn.
    bool later = false;
    QObject other;
    // An empty address sends no mail, so this report does not depend on the transport.
    manager_->test_email(QString(), &other, [&](const MailTestResult&) { later = true; });
    ASSERT_TRUE(qnd::test::waitUntil([&] { return later; }));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return transport_->finished(); }));
    // Gives a report that might still be queued a last chance to run before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
}

// The transport is held while the main thread starts a night and a test mail. If either call
// waited for the server, the test would hang here instead of reaching release().
TEST_F(MailManagerTest, TheMainThreadNeverWaitsForTheMailServer) {
    // Adds the data mail, so the night makes four mails for the two addresses and the test mail is
    // the fifth.
    Defaults::standard().set(setting::emailDataMenu, 1);
    transport_->hold();
    // Both calls return while the relay still holds the first mail.
    EXPECT_TRUE(runNight());
    bool reported = false;
    QObject context;
    manager_->test_email(kOne, &context, [&](const MailTestResult&) { reported = true; });
    ASSERT_TRUE(qnd::test::waitUntil([&] { return transport_->entered(); }));
    EXPECT_FALSE(transport_->finished());
    // The test mail has to queue behind the held one, so its report cannot have come yet.
    EXPECT_FALSE(reported);
    transport_->release();
    // Daily mail and data mail to both addresses, then the test mail.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return reported; }));
    EXPECT_EQ(transport_->count(), 5);
}

// End to end: the service over SMTP to a relay that takes a login over STARTTLS.
TEST_F(MailManagerTest, SendsThroughARealRelayAndTheFailureFlagFollows) {
    const QString user = QStringLiteral("station");
    const QString password = QStringLiteral("relay-Pa55");
    auto relay = std::make_unique<qnd::test::LoopbackRelay>(
        qnd::test::LoopbackRelay::Options{QStringLiteral("normal"), user, password, true});
    ASSERT_TRUE(relay->isRunning()) << relay->error().toStdString();
    qnd::mail::SmtpLimits limits;
    limits.connectTimeout = 5000ms;
    limits.totalTimeout = 10000ms;
    // The relay's certificate is made for the tests, so the transport must be told to accept it as
    // an authority; the system's own list would not know it.
    limits.caFile = qnd::test::testCertificate().certFile;
    makeManager(std::make_unique<qnd::mail::SmtpTransport>(limits),
                std::make_unique<qnd::test::FixedPasswords>(password));
    Defaults& s = Defaults::standard();
    // The relay chooses its port, so the setting can be made only once it is running.
    s.set(setting::emailSMTPPort, relay->port());
    s.set(setting::emailAuth, true);

    // Characters beyond ASCII in the subject have to be encoded in the header and come back
    // unchanged after parsing.
    const QString subject = QStringLiteral("Glätte ❄ in Zürich");
    // A line with a single dot ends the message in SMTP, so lines that begin with a dot are
    // doubled on the way and restored by the receiver. The body must arrive complete, with "Ende"
    // after both dot lines.
    const QString content = QStringLiteral("Température −2 °C\n.\n.dot line\nEnde");
    QString reason;
    ASSERT_TRUE(manager_->sendEmail1(subject, content, kOne, &reason)) << reason.toStdString();
    EXPECT_EQ(reason, QStringLiteral("All OK"));
    EXPECT_FALSE(host_.emailFail.load());
    ASSERT_TRUE(relay->waitForMessages(1));
    const QJsonObject mail = qnd::test::parseMail(relay->messagePath(1));
    const QJsonObject headers = mail[QStringLiteral("headers")].toObject();
    EXPECT_EQ(headers[QStringLiteral("Subject")].toString(), subject);
    EXPECT_EQ(headers[QStringLiteral("To")].toString(), kOne);
    EXPECT_EQ(headers[QStringLiteral("From")].toString(),
              QStringLiteral("QND Station <qnd@example.org>"));
    EXPECT_EQ(mail[QStringLiteral("charset")].toString(), QStringLiteral("utf-8"));
    // The clock has not been moved, so the stamp is still that of kMailTime.
    EXPECT_EQ(mail[QStringLiteral("body")].toString(), content + kStamp);
    // The relay's own notes show that the login took place and that the connection was encrypted.
    EXPECT_EQ(relay->envelope(1)[QStringLiteral("login")].toString(), user);
    EXPECT_TRUE(relay->envelope(1)[QStringLiteral("tls")].toBool());

    // The relay goes away: a failure with its reason, and the flag is up.
    const int port = relay->port();
    relay.reset();
    s.set(setting::emailSMTPPort, port);
    host_.clearRecords();
    EXPECT_FALSE(manager_->sendEmail1(QStringLiteral("s"), QStringLiteral("b"), kOne, &reason));
    EXPECT_NE(reason, QStringLiteral("All OK"));
    EXPECT_FALSE(reason.isEmpty());
    // The reason goes to the console and to the user, so the password must not appear in it.
    EXPECT_FALSE(reason.contains(password));
    EXPECT_TRUE(host_.emailFail.load());
    EXPECT_EQ(host_.consoleLines(),
              QStringList{QStringLiteral("Mail Failed with error: ") + reason});

    // The next success takes it down again.
    relay = std::make_unique<qnd::test::LoopbackRelay>(
        qnd::test::LoopbackRelay::Options{QStringLiteral("normal"), user, password, true});
    ASSERT_TRUE(relay->isRunning()) << relay->error().toStdString();
    // The new relay may listen on another port, so the setting is made again.
    s.set(setting::emailSMTPPort, relay->port());
    // sendEmail is the form without a reason; it has to lower the flag just as sendEmail1 does.
    EXPECT_TRUE(manager_->sendEmail(QStringLiteral("s"), QStringLiteral("b"), kOne));
    EXPECT_FALSE(host_.emailFail.load());
}

namespace {
// A string table with a few of the service's texts in it.
class GermanTable final : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        // An empty result makes Qt fall back to the source text, so other contexts, and texts
        // missing from this table, stay in English.
        if (qstrcmp(context, "QND2") != 0) return {};
        const QByteArray key(source);
        // The body is looked up under the short key "ice1", while the subject and the log line use
        // their English text as the key. The three places are filled in order with the location,
        // the temperature and the user text.
        if (key == "ice1") return QStringLiteral("Glättewarnung für %@: %@ °C. %@");
        if (key == "QND ***Ice Warning***") return QStringLiteral("QND ***Glättewarnung***");
        if (key == "***Ice Warning*** Email sent to %@ with no error.")
            return QStringLiteral("Glättewarnung an %@ gesendet.");
        return {};
    }
    // A QTranslator without a loaded file calls itself empty; this one answers from code and has
    // to say otherwise.
    bool isEmpty() const override { return false; }
};
}  // namespace

// The translated template is filled like the English one. The footer is not in the table and stays
// as it is.
TEST_F(MailManagerTest, TextsComeFromTheStringTableWhenItHasThem) {
    GermanTable table;
    QCoreApplication::installTranslator(&table);
    host_.data[0].temperature_C = 2.5f;
    const bool sent = manager_->ice_email_warning(kOne, 0);
    // Removed before the first assertion, so the checks below compare without the table in place.
    QCoreApplication::removeTranslator(&table);
    ASSERT_TRUE(sent);
    const QJsonObject mail = qnd::test::parseMailBytes(transport_->sent()[0].message);
    EXPECT_EQ(mail[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString(),
              QStringLiteral("QND ***Glättewarnung***"));
    // The %@ inside the user text survives here as well, so filling in the template does not go
    // over the inserted text again.
    EXPECT_EQ(mail[QStringLiteral("body")].toString(),
              QStringLiteral("Glättewarnung für Local: 2.5 °C. Call me at 100% %@") + kStamp);
    EXPECT_EQ(host_.logLines(),
              QStringList{QStringLiteral("Glättewarnung an one@example.org gesendet.")});
}

// An exception from the transport must end as an ordinary failed send, with its text in the
// reason, and must not escape from sendEmail1.
TEST_F(MailManagerTest, ATransportThatThrowsIsAFailedSendWithAReason) {
    class Throwing final : public qnd::mail::MailTransport {
    public:
        qnd::Status send(const qnd::mail::SmtpRelay&, const QByteArray&, const QByteArray&,
                         const QByteArray&) override {
            throw std::runtime_error("out of sockets");
        }
    };
    // transport_ is null after this, so the outcome is checked through the host and the return
    // value.
    makeManager(std::make_unique<Throwing>());
    QString reason;
    EXPECT_FALSE(manager_->sendEmail1(QStringLiteral("s"), QStringLiteral("b"), kOne, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("out of sockets"))) << reason.toStdString();
    EXPECT_TRUE(host_.emailFail.load());
    // The console gets the same reason that the caller receives, after the usual beginning.
    EXPECT_EQ(host_.consoleLines(),
              QStringList{QStringLiteral("Mail Failed with error: ") + reason});
}
