#pragma once
// Reading the station's table page: one HTTP GET, synchronous on the caller's
// thread. The driver reaches the network only through PageFetcher, so that its
// decoding and its cycle can be driven by a stand-in.
//
// Thread-safety: a fetcher is used by one thread at a time; HttpPageFetcher makes
// its network access on the calling thread for each read, so the probe (main
// thread) and the cycle (driver thread) may each use their own.

#include <QByteArray>
#include <QUrl>

#include "platform/Status.h"

namespace tablepage {

class PageFetcher {
public:
    virtual ~PageFetcher() = default;
    /// One read of the page: its body, or why there is none.
    virtual qnd::Result<QByteArray> fetch(const QUrl& url) = 0;
};

/// HTTP GET with a local event loop, a time limit per read and a cap on the
/// body, so that a silent station or an endless page never holds the driver for
/// ever nor fills its memory.
class HttpPageFetcher final : public PageFetcher {
public:
    static constexpr int kDefaultTimeLimit_ms = 10000;
    /// The longest page read: a station's table is a few kilobytes.
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;

    qnd::Result<QByteArray> fetch(const QUrl& url) override;

    void setTimeLimit(int ms) { time_limit_ms_ = ms; }
    int timeLimit() const { return time_limit_ms_; }

private:
    int time_limit_ms_ = kDefaultTimeLimit_ms;
};

}  // namespace tablepage
