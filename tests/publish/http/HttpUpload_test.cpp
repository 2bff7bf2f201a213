// The HTTP upload both HTTP uploaders share, against a real HTTP server on loopback,
// its reply deadline on a driven clock: what each reply, failure and deadline comes
// to; the request as it leaves; the counters and the times of the reports.

#include "publish/http/HttpUpload.h"

#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QObject>
#include <optional>
#include <thread>

#include "peers/LoopbackHttpServer.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

namespace {

using qnd::publish::HttpOutcome;
using qnd::publish::HttpUpload;
using qnd::publish::HttpUploadRules;
using qnd::publish::ReplyVerdict;
using qnd::publish::ReportMoment;
using qnd::test::LoopbackHttpServer;
namespace status = qnd::publish::status;

// Seconds since the epoch: 2023-11-14 22:13:20 UTC, the same instant as the dateutc value in the
// query further down. The report times are compared with it, as in kStart_s + 3.0.
constexpr double kStart_s = 1700000000.0;
// The code makeUpload's rule returns when it accepts. Finding it in an outcome's status shows that
// the rule's own code was passed through.
constexpr int kAccepted = 4242;

// The uploads made here hold the fixture's clock and owner, and their callbacks write to outcomes
// and shown. Each test keeps its upload in a local variable, so it is destroyed before these
// members; keep it that way when adding tests.
class HttpUploadTest : public ::testing::Test {
protected:
    // EXPECT, because a fatal ASSERT returns from its function and cannot be used in a
    // constructor. The test body therefore still runs when the server did not start.
    HttpUploadTest() { EXPECT_TRUE(server.isRunning()) << server.error().toStdString(); }

    /// An upload whose rule accepts a text that starts with "OK", and keeps the texts
    /// it was shown.
    std::unique_ptr<HttpUpload> makeUpload(HttpUploadRules rules = {}) {
        // A replyRule the caller has set is kept as it is, and then nothing fills shown.
        if (!rules.replyRule) {
            rules.replyRule = [this](const QByteArray& text) {
                shown.push_back(text);
                return text.startsWith("OK") ? ReplyVerdict{true, kAccepted}
                                             : ReplyVerdict{false, status::kOtherReply};
            };
        }
        return std::make_unique<HttpUpload>(
            owner, clock, rules,
            [this](const HttpOutcome& outcome) { outcomes.push_back(outcome); });
    }

    /// Starts an upload of `url` and waits for its outcome.
    std::optional<HttpOutcome> uploadOnce(HttpUpload& upload, const QString& url) {
        // Outcomes pile up over a test's uploads, so the wait looks for growth, not for a first
        // entry. Taking the size before start() means that even an outcome delivered during
        // start() would count.
        const size_t before = outcomes.size();
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and nullopt returned. Callers must check the result before they read it.
        if (!upload.start(url)) {
            ADD_FAILURE() << "not started: " << url.toStdString();
            return std::nullopt;
        }
        // The driven clock is not moved here, so the reply deadline cannot end this upload. A wait
        // that runs out returns nullopt without recording a failure, which leaves that to the
        // caller's ASSERT_TRUE.
        if (!qnd::test::waitUntil([&] { return outcomes.size() > before; })) return std::nullopt;
        // The upload must be free again once its outcome is out, since several tests start the
        // next one on the same object.
        EXPECT_FALSE(upload.inFlight());
        return outcomes.back();
    }

    LoopbackHttpServer server;
    QObject owner;
    qnd::ManualClock clock{kStart_s};
    std::vector<HttpOutcome> outcomes;
    std::vector<QByteArray> shown;
};

TEST_F(HttpUploadTest, EachReplyComesToItsRulesVerdict) {
    // 2 + 97 = 99 bytes, the longest body that still reaches the rule. The row that appends one
    // more '.' makes 100 and gets kReplyTooLong.
    const QByteArray ninetyNine = "OK" + QByteArray(97, '.');
    struct Case {
        const char* name;
        int httpStatus;
        QByteArray body;
        bool accepted;
        // The rule's code where the rule was asked, otherwise the code the upload chose itself.
        int code;
        /// The text the rule was shown; none when it was not asked.
        std::optional<QByteArray> shown;
    };
    // Bodies with a NUL are built with an explicit length, because a QByteArray made from a plain
    // literal stops at the first NUL. The length is judged on the whole body, before the cut at
    // the NUL: "OK", a NUL and 200 'x' make 203 bytes and are too long, although the text before
    // the NUL is just 2.
    const Case cases[] = {
        {"accepted", 200, "OK\n", true, kAccepted, QByteArray("OK\n")},
        {"refused", 200, "NOT OK", false, status::kOtherReply, QByteArray("NOT OK")},
        {"99 bytes are examined", 200, ninetyNine, true, kAccepted, ninetyNine},
        {"100 bytes are not", 200, ninetyNine + '.', false, status::kReplyTooLong, std::nullopt},
        {"a long body after a NUL still counts", 200,
         "OK" + QByteArray(1, '\0') + QByteArray(200, 'x'), false, status::kReplyTooLong,
         std::nullopt},
        {"the text ends at a NUL", 200, QByteArray("OK\0NOT", 6), true, kAccepted,
         QByteArray("OK")},
        {"empty", 200, "", false, status::kReplyUnreadable, std::nullopt},
        {"nothing before a NUL", 200, QByteArray("\0OK", 3), false, status::kReplyUnreadable,
         std::nullopt},
        {"not UTF-8", 200, "OK \xff\xfe", false, status::kReplyUnreadable, std::nullopt},
        {"a failing status line is still a reply", 404, "OK", true, kAccepted, QByteArray("OK")},
        {"a server error's text is read", 500, "NOT OK", false, status::kOtherReply,
         QByteArray("NOT OK")},
    };
    HttpUploadRules rules;
    rules.tooLongStatus = status::kReplyTooLong;
    // One upload serves all rows, so a row also fails if something of the reply before it is left
    // over.
    auto upload = makeUpload(rules);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply({c.httpStatus, c.body, 0.0});
        shown.clear();
        const std::optional<HttpOutcome> outcome =
            uploadOnce(*upload, server.url(QStringLiteral("/up?x=1")));
        ASSERT_TRUE(outcome);
        // Kind says that a reply arrived, not that it was good: refused, unreadable and overlong
        // bodies and the 404 and 500 rows are all Replied. The verdict is in accepted and status.
        EXPECT_EQ(outcome->kind, HttpOutcome::Kind::Replied);
        EXPECT_EQ(outcome->accepted, c.accepted);
        EXPECT_EQ(outcome->status, c.code);
        // The rule is asked exactly once for a readable text and not at all for the others, whose
        // code is settled before it.
        if (c.shown) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], *c.shown);
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }
}

TEST_F(HttpUploadTest, OnlyTheLastResponsesBodyCounts) {
    // The redirect's own body says "OK"; the final answer does not.
    server.setReply({200, "NOT OK", 0.0});
    auto upload = makeUpload();
    const std::optional<HttpOutcome> outcome =
        uploadOnce(*upload, server.url(QStringLiteral("/moved/up?x=1")));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->accepted);
    EXPECT_EQ(outcome->status, status::kOtherReply);
    // Comparing the whole list also shows that the rule was not asked about the redirect. Had the
    // two bodies been joined, the text would start with "OK" and be accepted.
    EXPECT_EQ(shown, std::vector<QByteArray>{"NOT OK"});
}

TEST_F(HttpUploadTest, TheRequestLeavesAsItWasGivenAndUncached) {
    auto upload = makeUpload();
    // Mixes a literal '+' with escapes, so any decoding or second encoding shows in the request
    // line: %25 would turn into % or %2525.
    const QString query = QStringLiteral("/cgi/up.php?ID=a&dateutc=2023-11-14+22%3A13%3A20&x=%25");
    // The same URL twice: a cached answer to the second would leave the server with one request.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(uploadOnce(*upload, server.url(query)));
    const QList<LoopbackHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2) << "the second upload reaches the server too";
    for (const auto& request : requests) {
        EXPECT_EQ(request.line, "GET " + query.toLatin1() + " HTTP/1.1");
    }
}

TEST_F(HttpUploadTest, FailedConnectionsComeToTheirCodes) {
    const int closed = LoopbackHttpServer::closedPort();
    ASSERT_GT(closed, 0);
    struct Case {
        const char* name;
        QString url;
        // Decides the code for the same failure: a refused connection is kMalformedURL when true
        // and kConnectionFailed when false.
        bool namesAddressFailures;
        int code;
    };
    const Case cases[] = {
        {"refused, named", QStringLiteral("http://127.0.0.1:%1/up").arg(closed), true,
         status::kMalformedURL},
        {"refused", QStringLiteral("http://127.0.0.1:%1/up").arg(closed), false,
         status::kConnectionFailed},
        {"no scheme", QStringLiteral("127.0.0.1/up?x=1"), true, status::kMalformedURL},
        {"a scheme the client has not", QStringLiteral("gopher://127.0.0.1:%1/up").arg(closed),
         true, status::kMalformedURL},
        {"a scheme the client has not, unnamed",
         QStringLiteral("gopher://127.0.0.1:%1/up").arg(closed), false, status::kConnectionFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpUploadRules rules;
        rules.namesAddressFailures = c.namesAddressFailures;
        // A new upload for each row, because the counters are expected to be exactly 1.
        auto upload = makeUpload(rules);
        // Even a URL without a scheme must start and then fail through the outcome; uploadOnce
        // records a failure if start() refuses it.
        const std::optional<HttpOutcome> outcome = uploadOnce(*upload, c.url);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, HttpOutcome::Kind::Failed);
        EXPECT_EQ(outcome->status, c.code);
        EXPECT_FALSE(outcome->error.isEmpty());
        EXPECT_EQ(upload->counters().sent_packets, 1);
        EXPECT_EQ(upload->counters().bad_packets, 1);
        EXPECT_EQ(upload->counters().CumulativeFlightTime, 0.0) << "a failure adds no flight time";
    }
}

TEST(HttpUploadFailures, EachNetworkErrorHasItsCode) {
    struct Case {
        QNetworkReply::NetworkError error;
        int named;
        int unnamed;
    };
    // The flag matters for three errors: host not found, connection refused and unknown protocol.
    // The first three rows are kNoInternet either way, the last four kConnectionFailed either way.
    const Case cases[] = {
        {QNetworkReply::NetworkSessionFailedError, status::kNoInternet, status::kNoInternet},
        {QNetworkReply::TemporaryNetworkFailureError, status::kNoInternet, status::kNoInternet},
        {QNetworkReply::UnknownNetworkError, status::kNoInternet, status::kNoInternet},
        {QNetworkReply::HostNotFoundError, status::kHostNotFound, status::kConnectionFailed},
        {QNetworkReply::ConnectionRefusedError, status::kMalformedURL, status::kConnectionFailed},
        {QNetworkReply::ProtocolUnknownError, status::kMalformedURL, status::kConnectionFailed},
        {QNetworkReply::OperationCanceledError, status::kConnectionFailed,
         status::kConnectionFailed},
        {QNetworkReply::TimeoutError, status::kConnectionFailed, status::kConnectionFailed},
        {QNetworkReply::RemoteHostClosedError, status::kConnectionFailed,
         status::kConnectionFailed},
        {QNetworkReply::SslHandshakeFailedError, status::kConnectionFailed,
         status::kConnectionFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.error));
        EXPECT_EQ(HttpUpload::failureStatus(c.error, true), c.named);
        EXPECT_EQ(HttpUpload::failureStatus(c.error, false), c.unnamed);
    }
}

TEST_F(HttpUploadTest, AServerThatStallsEndsAtTheTransferLimitWithoutAFlightTime) {
    server.setReply({200, "OK\n", LoopbackHttpServer::kNever_s});
    HttpUploadRules rules;
    // Runs in real time, while the 12 s reply deadline waits on the driven clock, which this test
    // never moves. So the transfer limit must be what ends the upload.
    rules.transferLimit_s = 0.3;
    rules.replyDeadline_s = 12.0;
    auto upload = makeUpload(rules);
    const std::optional<HttpOutcome> outcome =
        uploadOnce(*upload, server.url(QStringLiteral("/up")));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, HttpOutcome::Kind::Failed);
    EXPECT_EQ(outcome->status, status::kConnectionFailed);
    EXPECT_EQ(upload->counters().CumulativeFlightTime, 0.0);
    EXPECT_EQ(clock.pendingTimers(), 0) << "the reply deadline went with the upload";
}

TEST_F(HttpUploadTest, TheReplyDeadlineEndsAnUploadThatNeitherFinishesNorFails) {
    server.setReply({200, "OK\n", LoopbackHttpServer::kNever_s});
    auto upload = makeUpload();
    ASSERT_TRUE(upload->start(server.url(QStringLiteral("/up"))));
    // Moves the clock only once the request has arrived, so that the deadline meets an upload
    // waiting for its reply.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_FALSE(upload->start(server.url(QStringLiteral("/up")))) << "one upload at a time";
    clock.advance(11.9);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(upload->inFlight());
    clock.advance(0.1);
    // No wait is needed: advance() runs on the upload's own thread here, and the outcome is there
    // when it returns.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, HttpOutcome::Kind::NoResponse);
    EXPECT_EQ(outcomes[0].status, status::kNoResponse);
    EXPECT_FALSE(upload->inFlight());
    // Unlike a failed connection, a missed deadline adds its whole wait to the flight time: 12.0 s
    // over one upload, hence the same average.
    EXPECT_DOUBLE_EQ(upload->counters().CumulativeFlightTime, 12.0);
    EXPECT_DOUBLE_EQ(upload->counters().AverageTime, 12.0);
    EXPECT_EQ(upload->counters().bad_packets, 1);

    // The aborted connection brings no second outcome.
    server.setReply({200, "OK\n", 0.0});
    const std::optional<HttpOutcome> next = uploadOnce(*upload, server.url(QStringLiteral("/up")));
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->accepted);
    EXPECT_EQ(outcomes.size(), 2u);
}

TEST_F(HttpUploadTest, AReplyDeadlineFiredOnAnotherThreadEndsTheUploadOnItsOwn) {
    server.setReply({200, "OK\n", LoopbackHttpServer::kNever_s});
    auto upload = makeUpload();
    ASSERT_TRUE(upload->start(server.url(QStringLiteral("/up"))));
    std::thread driver([this] { clock.advance(12.0); });
    driver.join();
    // The join ensures the deadline has already fired, so an empty list means that the outcome is
    // still waiting for this thread to process its events.
    EXPECT_TRUE(outcomes.empty()) << "handed over, not run on the clock's thread";
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes[0].status, status::kNoResponse);
}

TEST_F(HttpUploadTest, CountersAndReportTimesFollowEachOutcome) {
    auto upload = makeUpload();
    server.setReply({200, "OK\n", 0.0});
    // Uses start() directly instead of uploadOnce, so that the counters can be read, and the clock
    // moved, before the reply is handled.
    ASSERT_TRUE(upload->start(server.url(QStringLiteral("/up"))));
    // A reference to the live counters: the later checks see each change without fetching them
    // again.
    const auto& counters = upload->counters();
    EXPECT_EQ(counters.sent_packets, 1);
    EXPECT_EQ(counters.data_sent_length, server.url(QStringLiteral("/up")).size());
    EXPECT_EQ(counters.SentTime, kStart_s);
    // The reply comes 3 driven seconds after the start.
    clock.advance(3.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(counters.bad_packets, 0) << "an accepted reply is no failure";
    EXPECT_DOUBLE_EQ(counters.CumulativeFlightTime, 3.0);
    EXPECT_DOUBLE_EQ(counters.AverageTime, 3.0);

    server.setReply({200, "NOT OK", 0.0});
    ASSERT_TRUE(upload->start(server.url(QStringLiteral("/up"))));
    clock.advance(5.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return outcomes.size() == 2; }));
    EXPECT_FALSE(outcomes[1].accepted);
    EXPECT_EQ(counters.sent_packets, 2);
    EXPECT_EQ(counters.bad_packets, 1) << "a refused reply is a failure";
    // 3.0 + 5.0 = 8.0 s over two uploads gives the average of 4.0. The refused reply counts
    // towards both.
    EXPECT_DOUBLE_EQ(counters.CumulativeFlightTime, 8.0);
    EXPECT_DOUBLE_EQ(counters.AverageTime, 4.0);
    // The start of the latest upload, not its end: the second began 3 s in, and the 5 s it then
    // took do not show.
    EXPECT_EQ(counters.SentTime, kStart_s + 3.0);

    // Set by hand to a value that can be recognised as sent in each report.
    upload->counters().bytes_sent = 77;
    struct Case {
        ReportMoment moment;
        double time_sent;
        double av;
    };
    // The moment blanks one field or none: StartOrFailure reports no time_sent, Other no average,
    // and ReplyOrDeadline gives both. The packet counts and sent are the same in all three.
    const Case cases[] = {
        {ReportMoment::StartOrFailure, 0.0, 4.0},
        {ReportMoment::ReplyOrDeadline, kStart_s + 3.0, 4.0},
        {ReportMoment::Other, kStart_s + 3.0, 0.0},
    };
    for (const Case& c : cases) {
        const qnd::publish::WorkerStatusReport report = upload->report(c.moment);
        EXPECT_EQ(report.packets_sent, 2);
        EXPECT_EQ(report.packets_not_acked, 1);
        EXPECT_EQ(report.sent, 77);
        EXPECT_EQ(report.time_sent, c.time_sent);
        EXPECT_EQ(report.av, c.av);
        EXPECT_TRUE(report.url_string.isEmpty());
    }
}

TEST_F(HttpUploadTest, AThreadWithoutAnEventLoopCannotStartAnUpload) {
    auto upload = makeUpload();
    // Starts as true, so that false can only come from start() itself.
    bool started = true;
    std::thread bare([&] { started = upload->start(server.url(QStringLiteral("/up"))); });
    bare.join();
    EXPECT_FALSE(started);
    EXPECT_FALSE(upload->inFlight());
    // A refused start leaves no trace: nothing is counted, no deadline is armed and no request
    // goes out.
    EXPECT_EQ(upload->counters().sent_packets, 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
