// The update check on a worker thread against a real HTTP server on loopback that
// serves feeds written by Python's plistlib: each kind of feed with its log lines,
// the notice, the administrator's mail and the stored version (on disk); the
// switch that keeps it off the network; a server that stalls or is not there.

#include "publish/update/UpdateCheck.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <memory>
#include <optional>

#include "peers/LoopbackHttpServer.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/RecordingMail.h"
#include "support/TestSupport.h"

namespace {

using qnd::publish::update::UpdateCheck;
using qnd::publish::update::UpdateNotice;
using qnd::test::LoopbackHttpServer;
using Outcome = UpdateCheck::Outcome;

// Puts the update check through its feeds, its off switch and its failures, with a recorder in
// place of the notice, the mail and both kinds of log line. An UpdateRig points the maker's site
// at a loopback server of its own; a test then changes settings and sets the reply before it calls
// check(). That call runs one UpdateCheck on a new thread and joins it, so the recorders and the
// settings file are read only when the check is over. The last test needs no rig: it looks at the
// built addresses and the registered defaults.
const QString kChecking = QStringLiteral("Checking with Quillmoor for application updates...");
const QString kNone = QStringLiteral("No application updates found.");
const QString kUnreachable = QStringLiteral(
    "Could not check for application updates: the update site could not be reached.");
const QString kNotUnderstood = QStringLiteral(
    "Could not check for application updates: the update site's answer was not understood.");
const QString kFound = QStringLiteral("Update found.");
const QString kPrevious = QStringLiteral("Update found, previously notified user.");
const QString kAdmin = QStringLiteral("admin@station.example");

/// The bytes Python's plistlib writes for the Python value `value`.
QByteArray plistlib(const QByteArray& value) {
    // The value is pasted into the command as Python source, so it must be a valid expression:
    // {'vers': 211} comes back as an XML property list whose dictionary holds the integer 211. A
    // failed run marks the test as failed, with Python's own error text, but still returns
    // whatever was written.
    QByteArray out, err;
    const int rc = qnd::test::runProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QString::fromUtf8("import plistlib, sys; sys.stdout.buffer.write(plistlib.dumps(" + value +
                           "))")},
        {}, &out, &err);
    EXPECT_EQ(rc, 0) << err.toStdString();
    return out;
}

/// Lines from the checking thread, kept in order.
class Lines {
public:
    void add(const QString& line) {
        QMutexLocker lock(&mutex_);
        lines_.append(line);
    }
    // Returns a copy made under the lock, so a caller can go through it while another thread
    // appends.
    QStringList all() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }

private:
    // Mutable because all() is const and still has to take the lock.
    mutable QMutex mutex_;
    QStringList lines_;
};

class RecordingNotice final : public UpdateNotice {
public:
    // Goes through Lines, with its lock, because the check that calls it runs on the worker
    // thread.
    void showUpdate(const QString& releaseText) override { shown.add(releaseText); }
    Lines shown;
};

/// A settings file, a server on loopback and everything the check tells, for one test
/// or one case of a table.
struct UpdateRig {
    UpdateRig()
        : settingsFile_(qnd::test::makeScratchFolder(QStringLiteral("conf")) +
                        QStringLiteral("/QND2.conf")),
          settings(settingsFile_) {
        using namespace qnd::setting;
        // Registered values are fallbacks and do not count as stored. That lets a test tell
        // "nothing was stored" from a stored number, although the displayed version reads as 0 in
        // both a fresh rig and its defaults.
        settings.registerDefaults(QVariantMap{
            {checkUpdates.name(), QStringLiteral("YES")},
            {displayedUpdateVersion.name(), QStringLiteral("0")},
            {sendAdminEmail.name(), QStringLiteral("YES")},
            {Email1.name(), QString()},
        });
        settings.set(Email1, kAdmin);
        EXPECT_TRUE(server.isRunning()) << server.error().toStdString();
        // The site is the server's bare address; the check adds the feed's path itself. The server
        // picks its address when it starts, so this has to be set here and not among the defaults.
        settings.set(makerSite, server.url(QString()));
    }

    /// One check on a thread of its own, as the controller's worker runs it.
    Outcome check(double limit_s = 30.0) {
        UpdateCheck::Options options;
        options.limit_s = limit_s;
        // The two callbacks run on the worker thread and use the rig's own members. That holds
        // because check() does not return before the thread has ended.
        UpdateCheck update(
            settings, notice, mail, [this](const QString& l) { log.add(l); },
            [this](const QString& l) { console.add(l); }, options);
        // Written by the worker and read here without a lock; the wait below puts the write before
        // the read. It stays empty if the check never returns.
        std::optional<Outcome> outcome;
        std::unique_ptr<QThread> worker(
            QThread::create([&] { outcome = update.checkForUpdate(); }));
        worker->start();
        // Only a safety net for a check that hangs; never a measure.
        if (!worker->wait(QDeadlineTimer(120000))) {
            ADD_FAILURE() << "the check still holds its thread";
            worker->terminate();
            worker->wait();
        }
        // Off merely fills in for a check that was cut short. The failure added above fails the
        // test even where Off is the expected outcome.
        return outcome.value_or(Outcome::Off);
    }

    // The reply stays in force until it is replaced, so several checks in one test get the same
    // feed.
    void serve(const QByteArray& feed, int status = 200) {
        LoopbackHttpServer::Reply reply;
        reply.status = status;
        reply.body = feed;
        server.setReply(reply);
    }

    /// The version stored in the settings file itself.
    int storedVersion() const {
        // A second Defaults on the same path reads the file afresh, so a number held only in the
        // rig's settings object would not pass.
        qnd::Defaults onDisk(settingsFile_);
        return onDisk.get(qnd::setting::displayedUpdateVersion);
    }

    // Must stay declared before the settings: members are built in order of declaration, and the
    // settings are opened on this path.
    const QString settingsFile_;
    qnd::Defaults settings;
    LoopbackHttpServer server;
    RecordingNotice notice;
    qnd::test::RecordingMail mail;
    Lines log;
    Lines console;
};

TEST(UpdateCheck, ActsOnEachKindOfFeed) {
    // The same text goes into each feed that has one, so the notice reads "QND 2.11" even in the
    // case that offers 212.
    const QByteArray release = "'versInfo': 'QND 2.11 reads two stations.'";
    struct Case {
        const char* name;
        QByteArray feed;
        int status;
        // 0 leaves the setting unstored; another number is written to the file before the check.
        int shownBefore;
        Outcome outcome;
        QStringList lines;  ///< after the "Checking" line
        bool told;          ///< notice and mail
        int storedAfter;    ///< 0: nothing stored
    };
    // The numbers bracket the program's own: 210 and 150 are not newer, 211 and 212 are. A real
    // number is cut, not rounded: 211.9 becomes 211, equals the stored 211 and is kept quiet. A
    // feed without a version ends with no line after "Checking". A 404 and an unreadable body
    // share an outcome but not a log line: the first counts as unreachable, the second as not
    // understood.
    const Case cases[] = {
        {"this version",
         plistlib("{'vers': 210, " + release + "}"),
         200,
         0,
         Outcome::NotNewer,
         {kNone},
         false,
         0},
        {"an older one",
         plistlib("{'vers': 150, " + release + "}"),
         200,
         0,
         Outcome::NotNewer,
         {kNone},
         false,
         0},
        {"a newer one",
         plistlib("{'vers': 211, " + release + "}"),
         200,
         0,
         Outcome::Shown,
         {kFound},
         true,
         211},
        {"the newer one shown before",
         plistlib("{'vers': 211, " + release + "}"),
         200,
         211,
         Outcome::AlreadyShown,
         {kPrevious},
         false,
         211},
        {"a later one than shown before",
         plistlib("{'vers': 212, " + release + "}"),
         200,
         211,
         Outcome::Shown,
         {kFound},
         true,
         212},
        // Only an equal number is kept quiet: a feed gone back is told again.
        {"an earlier one than shown before",
         plistlib("{'vers': 211, " + release + "}"),
         200,
         215,
         Outcome::Shown,
         {kFound},
         true,
         211},
        {"a real version, its integer part",
         plistlib("{'vers': 211.9, " + release + "}"),
         200,
         211,
         Outcome::AlreadyShown,
         {kPrevious},
         false,
         211},
        {"no version", plistlib("{" + release + "}"), 200, 0, Outcome::NoVersion, {}, false, 0},
        {"not a dictionary",
         plistlib("[211, 'QND 2.11']"),
         200,
         0,
         Outcome::NothingUsable,
         {kNotUnderstood},
         false,
         0},
        {"not a property list",
         "<html>Moved</html>\n",
         200,
         0,
         Outcome::NothingUsable,
         {kNotUnderstood},
         false,
         0},
        {"no file", "Not Found\n", 404, 0, Outcome::NothingUsable, {kUnreachable}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so no stored version, log line or request carries over to the
        // next.
        UpdateRig t;
        // Storing a 0 would make the setting count as stored and break the check for "nothing
        // stored" at the end of the loop.
        if (c.shownBefore != 0) {
            t.settings.set(qnd::setting::displayedUpdateVersion, c.shownBefore);
            ASSERT_TRUE(t.settings.synchronize());
        }
        t.serve(c.feed, c.status);

        EXPECT_EQ(t.check(), c.outcome);
        EXPECT_EQ(t.log.all(), QStringList{kChecking} + c.lines);
        // One request per check, with no second try after a 404 or a bad body. It is an ASSERT
        // because the next line indexes the list.
        ASSERT_EQ(t.server.requests().size(), 1);
        EXPECT_EQ(t.server.requests()[0].line, "GET /2112/QNDOrla_update.xml HTTP/1.1");
        if (c.told) {
            EXPECT_EQ(t.notice.shown.all(),
                      QStringList{QStringLiteral("QND 2.11 reads two stations.")});
            ASSERT_EQ(t.mail.sent().size(), 1);
            EXPECT_EQ(t.mail.sent()[0].subject, QStringLiteral("QND Update available."));
            EXPECT_EQ(t.mail.sent()[0].content,
                      QStringLiteral("QND update: An update to QND is now available, please "
                                     "check QND for more details."));
            EXPECT_EQ(t.mail.sent()[0].address, kAdmin);
            // These lines go to the console callback, not to the log compared above. The extra
            // parentheses keep the macro from splitting the braced list at its comma.
            EXPECT_EQ(
                t.console.all(),
                (QStringList{QStringLiteral("QND: update sending admin email."),
                             QStringLiteral("QND: Update: Sent update notification email.")}));
        } else {
            EXPECT_TRUE(t.notice.shown.all().isEmpty());
            EXPECT_TRUE(t.mail.sent().isEmpty());
        }
        if (c.storedAfter == 0) {
            // Reading the value would prove nothing here, as the registered default answers 0 as
            // well.
            EXPECT_FALSE(t.settings.hasStoredValue(qnd::setting::displayedUpdateVersion.name()));
        } else {
            EXPECT_EQ(t.storedVersion(), c.storedAfter);
        }
    }
}

// Both checks share one rig: the first stores 211, and the second finds the feed's number equal to
// it. The second still asks and logs, but adds neither notice nor mail.
TEST(UpdateCheck, TellsANewVersionOnce) {
    UpdateRig t;
    t.serve(plistlib("{'vers': 211, 'versInfo': 'QND 2.11'}"));
    EXPECT_EQ(t.check(), Outcome::Shown);
    EXPECT_EQ(t.check(), Outcome::AlreadyShown);
    EXPECT_EQ(t.log.all(), (QStringList{kChecking, kFound, kChecking, kPrevious}));
    EXPECT_EQ(t.notice.shown.all().size(), 1);
    EXPECT_EQ(t.mail.sent().size(), 1);
}

TEST(UpdateCheck, TheAdministratorsMailIsOptionalAndItsFailureStoresTheVersionAllTheSame) {
    struct Case {
        const char* name;
        bool sendAdminEmail;
        bool mailSucceeds;
        QStringList console;
        // Counts attempts, not successes: the recorder keeps a mail that it reports as failed.
        int mails;
    };
    const Case cases[] = {
        {"no mail wanted", false, true, {}, 0},
        {"mail failed",
         true,
         false,
         {QStringLiteral("QND: update sending admin email."),
          QStringLiteral("QND: Update: Failed to send update notification email.")},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRig t;
        t.settings.set(qnd::setting::sendAdminEmail, c.sendAdminEmail);
        t.mail.succeed = c.mailSucceeds;
        t.serve(plistlib("{'vers': 211, 'versInfo': 'QND 2.11'}"));
        // The outcome follows the notice, so a mail that was unwanted or failed does not change
        // it.
        EXPECT_EQ(t.check(), Outcome::Shown);
        EXPECT_EQ(t.console.all(), c.console);
        EXPECT_EQ(t.mail.sent().size(), c.mails);
        EXPECT_EQ(t.notice.shown.all(), QStringList{QStringLiteral("QND 2.11")});
        // Stored even after a failed mail, so the next check of the same feed finds 211 already
        // shown and does not mail again.
        EXPECT_EQ(t.storedVersion(), 211);
    }
}

TEST(UpdateCheck, SwitchedOffItNeitherAsksNorLogs) {
    UpdateRig t;
    t.settings.set(qnd::setting::checkUpdates, false);
    // A newer version is on offer, so a check that ignored the switch would show up in each of the
    // lists below.
    t.serve(plistlib("{'vers': 211, 'versInfo': 'QND 2.11'}"));
    EXPECT_EQ(t.check(), Outcome::Off);
    EXPECT_TRUE(t.server.requests().isEmpty());
    EXPECT_TRUE(t.log.all().isEmpty());
    EXPECT_TRUE(t.console.all().isEmpty());
    EXPECT_TRUE(t.notice.shown.all().isEmpty());
}

TEST(UpdateCheck, AStalledServerIsReportedAsNotCheckedWithinTheLimit) {
    UpdateRig t;
    LoopbackHttpServer::Reply reply;
    reply.body = plistlib("{'vers': 211, 'versInfo': 'QND 2.11'}");
    // The server takes the request but holds back its reply, so only the check's own limit can end
    // the wait.
    reply.delay_s = LoopbackHttpServer::kNever_s;
    t.server.setReply(reply);

    EXPECT_EQ(t.check(0.5), Outcome::NothingUsable);
    EXPECT_EQ(t.log.all(), (QStringList{kChecking, kUnreachable}));
    // The request did arrive, which sets this case apart from a port where nobody listens.
    EXPECT_EQ(t.server.requests().size(), 1);
    EXPECT_TRUE(t.notice.shown.all().isEmpty());
    // Why, for whoever reads the t.console.
    ASSERT_EQ(t.console.all().size(), 1);
    // Only the start is compared, since what follows is not fixed by this test.
    EXPECT_TRUE(t.console.all()[0].startsWith(QStringLiteral("QND: Update: No answer from ")))
        << t.console.all()[0].toStdString();
}

TEST(UpdateCheck, NoServerOrNoUsableAddressIsReportedAsNotChecked) {
    // The first address is well formed but nothing listens on its port; the second is empty, so
    // there is nothing to ask.
    const QString sites[] = {
        QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort()),
        QString(),
    };
    for (const QString& site : sites) {
        SCOPED_TRACE(site.toStdString());
        UpdateRig t;
        // Replaces the address of the rig's own server, which runs but is not asked.
        t.settings.set(qnd::setting::makerSite, site);
        EXPECT_EQ(t.check(), Outcome::NothingUsable);
        EXPECT_EQ(t.log.all(), (QStringList{kChecking, kUnreachable}));
        EXPECT_EQ(t.console.all().size(), 1);
    }
}

TEST(UpdateAddresses, AreMadeFromTheMakersSite) {
    using namespace qnd::publish::update;
    // The site is given without a closing slash; both functions put in the one that starts their
    // path.
    EXPECT_EQ(feedUrl(QStringLiteral("http://127.0.0.1:8080")),
              QStringLiteral("http://127.0.0.1:8080/2112/QNDOrla_update.xml"));
    EXPECT_EQ(productPageUrl(QStringLiteral("http://127.0.0.1:8080")),
              QStringLiteral("http://127.0.0.1:8080/QND/"));
    // An installed build contacts no one's server until the maker's own is set.
    for (const auto& entry : qnd::setting::catalogue()) {
        const QString key = QString::fromLatin1(entry.pattern);
        if (key != QLatin1String("makerSite") && key != QLatin1String("webDirectoryAddress"))
            continue;
        SCOPED_TRACE(entry.pattern);
        // The .example ending is reserved and never resolves, so a default under it reaches no
        // real host.
        EXPECT_TRUE(
            QString::fromLatin1(entry.registered.texts[0]).contains(QLatin1String(".example")));
    }
}

}  // namespace
