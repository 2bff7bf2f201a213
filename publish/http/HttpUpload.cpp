#include "publish/http/HttpUpload.h"

#include <QAbstractEventDispatcher>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>
#include <cmath>

#include "platform/Clock.h"
#include "platform/QueuedCall.h"

namespace qnd::publish {

namespace {

// An HTTP response whose status line said it failed is still a reply: the
// uploader's rule reads its text like any other.
bool isResponseError(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code >= QNetworkReply::ContentAccessDenied &&
            code <= QNetworkReply::UnknownContentError) ||
           code == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= QNetworkReply::InternalServerError &&
            code <= QNetworkReply::UnknownServerError);
}

/// What a reply's body, shorter than kLongReply, comes to under `rules`.
ReplyVerdict judge(const QByteArray& body, const HttpUploadRules& rules) {
    const qsizetype nul = body.indexOf('\0');
    const QByteArray text = nul < 0 ? body : body.left(nul);
    if (text.isEmpty()) return {false, status::kReplyUnreadable};
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(text));
    if (utf8.hasError()) return {false, status::kReplyUnreadable};
    if (!rules.replyRule) return {false, status::kOtherReply};
    return rules.replyRule(text);
}

}  // namespace

// The reply deadline's way back to its upload: the clock may fire it on another
// thread, after the upload went.
struct DeadlineLink {
    QMutex mutex;
    HttpUpload* upload = nullptr;  // guarded by mutex; null once the upload went
    QObject* owner = nullptr;
};

HttpUpload::HttpUpload(QObject& owner, qnd::Clock& clock, HttpUploadRules rules, Finished finished)
    : owner_(owner), clock_(clock), rules_(std::move(rules)), finished_(std::move(finished)) {}

HttpUpload::~HttpUpload() {
    if (link_) {
        QMutexLocker lock(&link_->mutex);
        link_->upload = nullptr;
    }
    if (deadline_) deadline_->cancel();
    for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
    // The manager takes its replies with it.
    reply_ = nullptr;
    inFlight_.store(false);
}

bool HttpUpload::start(const QString& url) {
    if (inFlight()) return false;
    // Without an event loop on this thread the connection's news would never come.
    if (!QAbstractEventDispatcher::instance(QThread::currentThread())) return false;
    if (!manager_) {
        // Made on the worker's thread, where its replies then live. It keeps no cache:
        // every upload reaches the server and no reply is kept.
        manager_ = std::make_unique<QNetworkAccessManager>();
        manager_->setCache(nullptr);
    }
    if (!link_) {
        link_ = std::make_shared<DeadlineLink>();
        link_->upload = this;
        link_->owner = &owner_;
    }
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(static_cast<int>(std::lround(rules_.transferLimit_s * 1000.0)));
    QNetworkReply* reply = manager_->get(request);
    if (!reply) return false;

    reply_ = reply;
    inFlight_.store(true);
    body_.clear();
    bodySize_ = 0;
    connections_ = {
        // A new response (after a redirect) starts the body afresh: only the last one counts.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                         [this] {
                             body_.clear();
                             bodySize_ = 0;
                         }),
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { received(); }),
        QObject::connect(reply, &QNetworkReply::finished, reply, [this] { finishedReply(); }),
    };
    if (deadline_) deadline_->cancel();
    counters_.SentTime = clock_.now();
    const unsigned long long upload = ++upload_;
    std::weak_ptr<DeadlineLink> weak = link_;
    deadline_ = clock_.startTimer(rules_.replyDeadline_s, 0.0, [weak, upload] {
        const std::shared_ptr<DeadlineLink> link = weak.lock();
        if (!link) return;
        QMutexLocker lock(&link->mutex);
        if (!link->upload) return;
        if (QThread::currentThread() == link->owner->thread()) {
            HttpUpload* self = link->upload;
            lock.unlock();
            self->deadlinePassed(upload);
            return;
        }
        qnd::queueCall(link->owner, [weak, upload] {
            const std::shared_ptr<DeadlineLink> again = weak.lock();
            if (!again) return;
            HttpUpload* self = nullptr;
            {
                QMutexLocker relock(&again->mutex);
                self = again->upload;
            }
            if (self) self->deadlinePassed(upload);
        });
    });
    ++counters_.sent_packets;
    counters_.data_sent_length = static_cast<int>(url.size());
    return true;
}

void HttpUpload::received() {
    if (!reply_) return;
    const QByteArray bytes = reply_->readAll();
    bodySize_ += bytes.size();
    // Only whether the body reached kLongReply matters beyond its first bytes.
    if (body_.size() < kLongReply) body_ += bytes.left(kLongReply - body_.size());
}

void HttpUpload::finishedReply() {
    if (!reply_) return;
    received();
    const QNetworkReply::NetworkError error = reply_->error();
    const bool responded = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const QString description = reply_->errorString();
    release();
    if (error == QNetworkReply::NoError || (responded && isResponseError(error))) {
        const ReplyVerdict verdict = bodySize_ >= kLongReply
                                         ? ReplyVerdict{false, rules_.tooLongStatus}
                                         : judge(body_, rules_);
        addFlightTime();
        conclude({HttpOutcome::Kind::Replied, verdict.status, verdict.accepted, {}});
        return;
    }
    conclude({HttpOutcome::Kind::Failed,
              failureStatus(static_cast<int>(error), rules_.namesAddressFailures), false,
              description});
}

void HttpUpload::deadlinePassed(unsigned long long upload) {
    if (upload != upload_ || !reply_) return;
    release();
    addFlightTime();
    conclude({HttpOutcome::Kind::NoResponse, status::kNoResponse, false, {}});
}

void HttpUpload::release() {
    if (deadline_) deadline_->cancel();
    deadline_.reset();
    for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    QNetworkReply* reply = std::exchange(reply_, nullptr);
    inFlight_.store(false);
    if (!reply) return;
    if (reply->isRunning()) reply->abort();
    // Possibly inside the reply's own signal: it goes once that has returned.
    reply->deleteLater();
}

void HttpUpload::addFlightTime() {
    counters_.CumulativeFlightTime += clock_.now() - counters_.SentTime;
    if (counters_.sent_packets > 0) {
        counters_.AverageTime = counters_.CumulativeFlightTime / counters_.sent_packets;
    }
}

void HttpUpload::conclude(const HttpOutcome& outcome) {
    body_.clear();
    bodySize_ = 0;
    if (!outcome.accepted) ++counters_.bad_packets;
    if (finished_) finished_(outcome);
}

WorkerStatusReport HttpUpload::report(ReportMoment moment) const {
    WorkerStatusReport report;
    report.packets_sent = counters_.sent_packets;
    report.packets_not_acked = counters_.bad_packets;
    report.sent = counters_.bytes_sent;
    switch (moment) {
        case ReportMoment::StartOrFailure:
            report.time_sent = 0.0;
            report.av = counters_.AverageTime;
            break;
        case ReportMoment::ReplyOrDeadline:
            report.time_sent = counters_.SentTime;
            report.av = counters_.AverageTime;
            break;
        case ReportMoment::Other:
            report.time_sent = counters_.SentTime;
            report.av = 0.0;
            break;
    }
    return report;
}

int HttpUpload::failureStatus(int networkError, bool namesAddressFailures) {
    switch (static_cast<QNetworkReply::NetworkError>(networkError)) {
        // What the network library says when there is no network to use: no route
        // (an interface down, no address) comes as an unknown network error.
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::UnknownNetworkError:
            return status::kNoInternet;
        case QNetworkReply::HostNotFoundError:
            return namesAddressFailures ? status::kHostNotFound : status::kConnectionFailed;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::ProtocolUnknownError:
            return namesAddressFailures ? status::kMalformedURL : status::kConnectionFailed;
        default:
            return status::kConnectionFailed;
    }
}

}  // namespace qnd::publish
