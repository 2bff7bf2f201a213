/*
 * Turns a quantity and a location into JPEG bytes, reading Scale anew under the lock for each
 * picture.
 */
#include "gauges/graphs/WebGraphView.h"

WebGraphView::WebGraphView(GraphHost& host, QSize size) : graph_(host), size_(size) {}

QByteArray WebGraphView::webGraphViewDraw(DataTypeCode code, int location) {
    // Also turns away -1, which the graph would take as all locations in use.
    if (location < 0 || location > 2) return {};
    std::lock_guard lock(mutex_);
    graph_.initWithController(code, location);
    graph_.set_display_length();
    return graph_.getAsJPEG(size_);
}
