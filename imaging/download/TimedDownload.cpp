/*
 * Runs one network request against a single-shot timer and reports the result through a callback.
 * Completion, timeout, an oversized answer and replacement by a newer get() all end in finish(),
 * which clears reply_ and done_ before calling back. A non-null reply_ marks a download under way.
 */
#include "imaging/download/TimedDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace qnd::imaging {

TimedDownload::TimedDownload(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)), deadline_(new QTimer(this)) {
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        finish(Outcome{false, {}, QStringLiteral("timed out")});
    });
}

TimedDownload::~TimedDownload() {
    // No completion after the owner went.
    done_ = nullptr;
    if (reply_) {
        // abort() emits finished(), so the handlers are cut off first.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void TimedDownload::get(const QUrl& url, std::chrono::milliseconds limit, Done done) {
    if (reply_) finish(Outcome{false, {}, QStringLiteral("replaced by a newer download")});
    done_ = std::move(done);
    QNetworkRequest request(url);
    // Each fetch must see the picture as it is now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    reply_ = network_->get(request);
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        // Exactly 67108864 bytes still pass; one more ends the download.
        if (reply == reply_ && received > kMaxBytes)
            finish(Outcome{false, {}, QStringLiteral("answer too large")});
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply != reply_) return;
        Outcome outcome;
        // Reads as 0 when the reply carries no HTTP status; then the network error alone decides.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError) {
            outcome.error = reply->errorString();
        } else if (status != 0 && (status < 200 || status > 299)) {
            outcome.error = QStringLiteral("HTTP status %1").arg(status);
        } else {
            outcome.ok = true;
            outcome.bytes = reply->readAll();
        }
        finish(std::move(outcome));
    });
    // Progress does not restart the timer, so the limit covers the whole transfer.
    deadline_->start(limit);
}

void TimedDownload::finish(Outcome outcome) {
    deadline_->stop();
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        reply->disconnect(this);
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
    }
    // The callback may call get(), which sets done_ and reply_ anew, so finish() touches no member
    // after calling it.
    Done done = std::move(done_);
    done_ = nullptr;
    if (done) done(outcome);
}

}  // namespace qnd::imaging
