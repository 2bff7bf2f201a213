#pragma once
// The remote web cam fetcher: while the web cam's source is a remote picture
// address (webCamSource 2) it downloads the picture every 3 s and keeps it as
// <web folder>/QNDWeb/RemoteWebcamImage.tif, an LZW TIFF in the picture's own
// size, replaced atomically; a fetch that brings no picture deletes the file,
// which the web cam controller then reports as unreadable. The web folder
// (webPath), the source and the address are read at every pass, so a change of
// any of them counts from the next pass.
//
// The same passes carry the program's update check: at the first pass and then
// every 14000 passes (about twice a day), on this thread.
//
// Passes: the first 8 s after the thread method ran, each next one 3 s after the
// previous ended, on the clock service, so a slow server lengthens the period and
// fetches never pile up. A download is bounded by the time limit.
//
// Thread-safety: the object lives on its own qnd::WorkerThread; the thread method
// and every pass run there. passes() may be read from any thread.

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace qnd {
class Clock;
class Defaults;
class MessagePort;
class Timer;
namespace imaging {
class TimedDownload;
}
}  // namespace qnd

class QNDVideoRemoteFetcherThread : public QObject {
public:
    static constexpr double kFirstPass_s = 8.0;
    static constexpr double kPassInterval_s = 3.0;
    /// The update check runs when the counter, which grows by 3 a pass, is a
    /// multiple of this: at the first pass and every 14000 passes after it.
    static constexpr std::int32_t kUpdateCheckPeriod = 14000;
    static constexpr const char* kFileName = "RemoteWebcamImage.tif";

    struct Options {
        /// The longest a download may take.
        std::chrono::milliseconds timeLimit{std::chrono::seconds(30)};
        /// The update check (runs on this thread; may block it). Empty: none.
        std::function<void()> updateCheck;
    };

    QNDVideoRemoteFetcherThread(qnd::Clock& clock, qnd::Defaults& settings, Options options);
    ~QNDVideoRemoteFetcherThread() override;

    /// The thread body: makes the web folder and arms the first pass. The main-thread
    /// port is kept; nothing is sent on it.
    void QNDVideoRemoteFetcherThreadMethod(qnd::MessagePort* mainThreadPort);

    /// Passes completed so far.
    int passes() const { return passes_.load(); }
    /// <expanded webPath>/QNDWeb/ as the settings say now.
    QString webFolder() const;

private:
    void run();
    void fetched(const QByteArray& bytes, bool ok, const QString& folder);
    void endPass();
    void armNextPass(double delay_s);

    qnd::Clock& clock_;
    qnd::Defaults& settings_;
    Options options_;
    qnd::MessagePort* distantPort = nullptr;
    qnd::imaging::TimedDownload* download_ = nullptr;
    std::shared_ptr<qnd::Timer> StartTimer;
    std::int32_t update_timer = 0;
    std::atomic<int> passes_{0};
};
