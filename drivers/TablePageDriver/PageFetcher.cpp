/*
 * Reads one page by running a local event loop until the reply finishes, so that a network
 * exchange driven by signals looks like a plain call. The size cap and the time limit both end the
 * read by aborting the reply, and each leaves a flag that tells the code after the loop which
 * message to give.
 */
#include "drivers/TablePageDriver/PageFetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tablepage {

qnd::Result<QByteArray> HttpPageFetcher::fetch(const QUrl& url) {
    const QString where = url.toString();
    QNetworkAccessManager network;  // on this thread, for this read only
    QNetworkRequest request(url);
    QNetworkReply* reply = network.get(request);  // owned by `network`

    QByteArray body;
    bool too_long = false;
    bool timed_out = false;
    const auto stopIfTooLong = [&](qint64 size) {
        if (size <= kMaxBodyBytes || too_long) return;
        // Set before abort(), which emits finished at once: handlers run from inside it must
        // already see the flag.
        too_long = true;
        reply->abort();
    };
    // A declared length over the cap ends the read before the body is collected; the count in
    // readyRead covers replies that declare none.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) stopIfTooLong(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (too_long) return;
        body += reply->readAll();
        stopIfTooLong(body.size());
    });

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, [&] {
        timed_out = true;
        reply->abort();
    });
    // Started once and not restarted by arriving data, so it limits the whole read, not the gaps
    // in it.
    limit.start(time_limit_ms_);
    // A reply already finished has sent its quit, and exec() would then wait for a signal that
    // does not come again.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    limit.stop();

    // What the last signal left unread.
    if (!too_long && reply->error() == QNetworkReply::NoError) {
        body += reply->readAll();
        stopIfTooLong(body.size());
    }
    // The flags are asked before the reply's error, since an aborted reply also reports an error
    // and would get the general message.
    if (too_long) {
        return {qnd::Status::invalidData(
            QStringLiteral("The station page at %1 is longer than %2 bytes and was not read; "
                           "check the station's address.")
                .arg(where)
                .arg(kMaxBodyBytes))};
    }
    if (timed_out) {
        return {qnd::Status::ioError(
            QStringLiteral("The station at %1 did not answer within %2 s; check that it is "
                           "on and reachable.")
                .arg(where)
                .arg(time_limit_ms_ / 1000.0))};
    }
    if (reply->error() != QNetworkReply::NoError) {
        return {qnd::Status::ioError(QStringLiteral("Could not read the station page at %1: %2")
                                         .arg(where, reply->errorString()))};
    }
    return {qnd::Status::success(), body};
}

}  // namespace tablepage
