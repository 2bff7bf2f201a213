#pragma once
// The graph pictures of the web pages: one off-screen graph, drawn into a QImage
// and encoded as JPEG, for whichever web-page thread asks.
//
// Thread-safety: webGraphViewDraw() may be called from any thread; one lock is held
// for the whole call, so the one graph is configured and drawn by one call at a time.

#include <QByteArray>
#include <QSize>
#include <mutex>

#include "gauges/graphs/QNDGraph.h"

class WebGraphView {
public:
    /// The size of the web pictures, in pixels.
    static constexpr QSize kPictureSize{500, 180};

    explicit WebGraphView(GraphHost& host, QSize size = kPictureSize);

    /// The JPEG data of the graph of `code` for one location (0 to 2) over the
    /// user's Scale up to the newest minute; empty for another location.
    QByteArray webGraphViewDraw(DataTypeCode code, int location);

private:
    std::mutex mutex_;
    QNDGraph graph_;  // guarded by mutex_
    const QSize size_;
};
