#pragma once
// One HTTP upload of an uploader's readings at a time, as both HTTP uploaders
// (the weather service and the custom CGI address) make it: a GET of the URL they
// built, uncached, with a 9-second limit on the transfer and the uploader's own
// reply deadline; the reply's text judged by the uploader's rule; the counters and
// round-trip times that the uploaders' status reports show.
//
// Outcomes and their thread status codes (publish/worker/WorkerStatus.h):
// - a reply (any HTTP response, whatever its status line): its body of 100 bytes
//   or more is not examined (the rules' tooLongStatus); otherwise the bytes up to
//   the first NUL are its text, which must be non-empty UTF-8 (else 711), and the
//   uploader's rule decides;
// - a failed connection: 800 when the computer has no working network, 730 when the
//   host was not found and 731 when the URL is unusable or the host refused the
//   connection (for uploaders that name them; 700 for the others), 700 for every
//   other error, the transfer limit's included;
// - no reply before the reply deadline: 710;
// - an upload that cannot be started at all: 712 (start() says so).
//
// The reply deadline is a timer of the clock service (platform/Clock.h), so tests
// drive it; the transfer limit is the network library's own (real time).
//
// Counters: `sent_packets` counts the uploads started, `bad_packets` those that
// ended in anything but an accepted reply (the "not acknowledged" figure of the
// reports). A reply and the deadline add the round trip to the cumulative flight
// time; a failure does not. `bytes_sent` belongs to the uploader, whose rule for it
// differs; the upload only notes the URL's length in `data_sent_length`.
//
// Thread-safety: an upload belongs to its worker's thread (the thread of `owner`,
// which must run an event loop): every call and every outcome happens there. A
// reply deadline that fires on another thread (a clock driven by a test) hands its
// outcome over to the worker's thread. inFlight() may be asked from any thread.

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "publish/worker/WorkerHost.h"
#include "publish/worker/WorkerStatus.h"

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace qnd {
class Clock;
class Timer;
}  // namespace qnd

namespace qnd::publish {

struct DeadlineLink;

/// What an uploader's rule makes of a reply's text.
struct ReplyVerdict {
    bool accepted = false;
    int status = status::kOtherReply;
};

struct HttpUploadRules {
    /// Seconds from the start to the reply deadline.
    double replyDeadline_s = 12.0;
    /// The network library's limit on a transfer that stalls.
    double transferLimit_s = 9.0;
    /// The status of a reply of kLongReply bytes or more.
    int tooLongStatus = status::kOtherReply;
    /// Whether a host not found (730) and an unusable URL or a refused connection
    /// (731) are told apart from other failures (700).
    bool namesAddressFailures = false;
    /// Judges the text of a reply (non-empty, without its NUL and what follows it).
    std::function<ReplyVerdict(const QByteArray& text)> replyRule;
};

struct HttpOutcome {
    enum class Kind { Replied, Failed, NoResponse };
    Kind kind = Kind::Replied;
    int status = 0;
    bool accepted = false;
    /// A failure's description, for the console trace.
    QString error;
};

/// Which report an uploader makes: the times it shows differ.
enum class ReportMoment {
    /// At the start of an upload and after a failed connection: no send time, the
    /// average round trip.
    StartOrFailure,
    /// After a reply or at the deadline: the send time and the average.
    ReplyOrDeadline,
    /// Every other report: the send time, no average.
    Other,
};

struct HttpCounters {
    int sent_packets = 0;
    int bad_packets = 0;
    /// Characters of the uploads counted as sent (the uploader's rule). 64 bits: a
    /// rapid-fire upload running for months passes 2^31.
    std::int64_t bytes_sent = 0;
    /// Characters of the URL of the upload last started.
    int data_sent_length = 0;
    /// When the upload last started was started (seconds since 1970).
    double SentTime = 0.0;
    double CumulativeFlightTime = 0.0;
    double AverageTime = 0.0;
};

class HttpUpload {
public:
    /// A reply this long or longer is not examined.
    static constexpr int kLongReply = 100;

    using Finished = std::function<void(const HttpOutcome&)>;

    /// `owner` is the worker (its thread runs the upload); `clock` must outlive the
    /// upload. `finished` is called once per started upload, on the owner's thread.
    HttpUpload(QObject& owner, qnd::Clock& clock, HttpUploadRules rules, Finished finished);
    /// Abandons an upload in flight without an outcome.
    ~HttpUpload();
    HttpUpload(const HttpUpload&) = delete;
    HttpUpload& operator=(const HttpUpload&) = delete;

    /// Starts a GET of `url` as it is; false when it could not be started (status
    /// 712) or another upload is still in flight, and nothing was counted. The
    /// caller waits for an upload's outcome before it starts the next.
    [[nodiscard]] bool start(const QString& url);
    bool inFlight() const { return inFlight_.load(); }

    HttpCounters& counters() { return counters_; }
    const HttpCounters& counters() const { return counters_; }
    /// The counters and times of a report made at `moment` (the state and the URL
    /// are the caller's).
    WorkerStatusReport report(ReportMoment moment) const;

    /// The status code of a failed connection (a QNetworkReply::NetworkError).
    static int failureStatus(int networkError, bool namesAddressFailures);

private:
    void received();
    void finishedReply();
    void deadlinePassed(unsigned long long upload);
    /// Ends the upload in flight: cancels the deadline and lets the reply go.
    void release();
    void conclude(const HttpOutcome& outcome);
    void addFlightTime();

    QObject& owner_;
    qnd::Clock& clock_;
    const HttpUploadRules rules_;
    const Finished finished_;
    HttpCounters counters_;

    std::unique_ptr<QNetworkAccessManager> manager_;
    QNetworkReply* reply_ = nullptr;
    // Whether reply_ is set, for a thread that drives the clock and must not run a
    // reply's deadline out while it is on its way.
    std::atomic<bool> inFlight_{false};
    std::shared_ptr<qnd::Timer> deadline_;
    /// The first bytes of the last response's body, and how many it had.
    QByteArray body_;
    qint64 bodySize_ = 0;
    /// Numbers each upload, so that a deadline handed over late finds its own.
    unsigned long long upload_ = 0;
    /// Held by this object alone: a deadline handed over after it went finds it gone.
    std::shared_ptr<DeadlineLink> link_;
    QList<QMetaObject::Connection> connections_;
};

}  // namespace qnd::publish
