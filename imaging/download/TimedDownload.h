#pragma once
// One picture downloaded whole, within a time limit: a server that never answers,
// or trickles its answer, costs at most the limit and the next attempt works as
// usual. An answer larger than a picture could sensibly be is cut off as a failure.
// Only an answer of status 2xx counts; an error page's body is not a picture.
//
// Thread-safety: lives on the thread that made it (which needs an event loop); the
// completion runs there. One download at a time: get() while one is under way
// finishes the earlier one as failed first.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace qnd::imaging {

class TimedDownload : public QObject {
public:
    struct Outcome {
        bool ok = false;
        QByteArray bytes;
        /// Why it failed ("timed out", the network's reason); empty on success.
        QString error;
    };
    using Done = std::function<void(const Outcome&)>;

    static constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;

    explicit TimedDownload(QObject* parent = nullptr);
    ~TimedDownload() override;

    /// Starts the download; `done` runs once, on this object's thread, when it ends.
    void get(const QUrl& url, std::chrono::milliseconds limit, Done done);
    bool busy() const { return reply_ != nullptr; }

private:
    void finish(Outcome outcome);

    QNetworkAccessManager* network_;
    QNetworkReply* reply_ = nullptr;
    QTimer* deadline_;
    Done done_;
};

}  // namespace qnd::imaging
