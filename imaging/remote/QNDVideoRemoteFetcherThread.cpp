#include "imaging/remote/QNDVideoRemoteFetcherThread.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPointer>
#include <QUrl>

#include "imaging/download/TimedDownload.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/QueuedCall.h"
#include "platform/SafeFile.h"
#include "platform/SettingsCatalogue.h"

namespace {

constexpr int kRemoteSource = 2;

// LZW, as the TIFF writer numbers its compressions.
constexpr int kLzw = 1;

QByteArray lzwTiff(const QImage& picture) {
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(kLzw);
    if (!writer.write(picture)) return {};
    return tiff;
}

}  // namespace

QNDVideoRemoteFetcherThread::QNDVideoRemoteFetcherThread(qnd::Clock& clock, qnd::Defaults& settings,
                                                         Options options)
    : clock_(clock), settings_(settings), options_(std::move(options)) {}

QNDVideoRemoteFetcherThread::~QNDVideoRemoteFetcherThread() {
    if (StartTimer) StartTimer->cancel();
}

QString QNDVideoRemoteFetcherThread::webFolder() const {
    return qnd::paths::expandTilde(settings_.get(qnd::setting::webPath)) +
           QStringLiteral("/QNDWeb/");
}

void QNDVideoRemoteFetcherThread::QNDVideoRemoteFetcherThreadMethod(
    qnd::MessagePort* mainThreadPort) {
    distantPort = mainThreadPort;
    download_ = new qnd::imaging::TimedDownload(this);
    // A folder that cannot be made shows as a missing picture; the pass makes it again.
    QDir().mkpath(webFolder());
    armNextPass(kFirstPass_s);
}

void QNDVideoRemoteFetcherThread::armNextPass(double delay_s) {
    if (StartTimer) StartTimer->cancel();
    // The clock may fire on another thread; the pass always runs on ours.
    QPointer<QNDVideoRemoteFetcherThread> self(this);
    StartTimer = clock_.startTimer(delay_s, 0.0, [self] {
        QNDVideoRemoteFetcherThread* fetcher = self.data();
        if (fetcher) qnd::queueCall(fetcher, [fetcher] { fetcher->run(); });
    });
}

void QNDVideoRemoteFetcherThread::run() {
    if (settings_.get(qnd::setting::webCamSource) != kRemoteSource) {
        endPass();
        return;
    }
    // Read afresh each pass: the user may move the web folder while the program runs.
    const QString folder = webFolder();
    const QUrl url(settings_.get(qnd::setting::webcamRemoteFileURL).trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        fetched({}, false, folder);
        return;
    }
    download_->get(url, options_.timeLimit,
                   [this, folder](const qnd::imaging::TimedDownload::Outcome& outcome) {
                       fetched(outcome.bytes, outcome.ok, folder);
                   });
}

void QNDVideoRemoteFetcherThread::fetched(const QByteArray& bytes, bool ok, const QString& folder) {
    const QString path = folder + QLatin1String(kFileName);
    const QImage picture = ok ? QImage::fromData(bytes) : QImage();
    const QByteArray tiff = picture.isNull() ? QByteArray() : lzwTiff(picture);
    if (!tiff.isEmpty()) {
        QDir().mkpath(folder);
        // A failed write leaves the previous picture; the controller reads that or none.
        static_cast<void>(qnd::safefile::writeWhole(path, tiff));
    } else if (settings_.get(qnd::setting::webCamSource) == kRemoteSource) {
        // The source may have changed during a long download: the file is the remote
        // source's only, so it goes only while that source is chosen.
        QFile::remove(path);
    }
    endPass();
}

void QNDVideoRemoteFetcherThread::endPass() {
    if (update_timer % kUpdateCheckPeriod == 0) {
        if (options_.updateCheck) options_.updateCheck();
        update_timer = 0;
    }
    update_timer += 3;
    passes_.fetch_add(1);
    armNextPass(kPassInterval_s);
}
