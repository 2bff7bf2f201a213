#include "gauges/graphs/control/windows/GraphPagePrint.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "gauges/graphs/GraphHost.h"
#include "gauges/graphs/GraphPrintLayout.h"
#include "gauges/graphs/QNDGraph.h"
#include "gauges/keys/KeyView.h"
#include "gauges/keys/SimpleKey.h"

namespace graphprint {

namespace {

/// The host as a print sees it: scrolled to the newest minute, whatever the
/// on-screen graphs show.
class NewestMinutesHost final : public GraphHost {
public:
    explicit NewestMinutesHost(GraphHost& host) : host_(host) {}
    GraphLocationData* location(int index) override { return host_.location(index); }
    GraphSettings settings() override { return host_.settings(); }
    unsigned scrollIndex() override { return 0; }
    AxisPair axisRange(DataTypeCode code, AxisScope scope, bool forWeb, int location,
                       const GraphExtremes& extremes) override {
        return host_.axisRange(code, scope, forWeb, location, extremes);
    }

private:
    GraphHost& host_;
};

// The graph's picture is drawn at most this fine: a printer's own resolution (1200
// dots per inch for a PDF) would make a picture of hundreds of megabytes.
constexpr double kMaxPictureDpi = 300.0;

/// The graph drawn on a picture of `size` points at `dpi` dots per inch. The graph
/// draws in device-independent pixels whatever the painter's scale, so a printer's
/// points reach it as the picture's pixel ratio.
QImage graphPicture(QNDGraph& graph, QSizeF size, double dpi) {
    const double ratio = dpi / 72.0;
    QImage picture((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    QPainter p(&picture);
    graph.draw(p, QRectF(QPointF(0.0, 0.0), size));
    return picture;
}

QString target(const QPrinter& printer) {
    return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}

}  // namespace

qnd::Status printGraphPage(QPrinter& printer, GraphHost& host, const qnd::Defaults& defaults,
                           DataTypeCode code, double now_s) {
    printer.setPageOrientation(QPageLayout::Landscape);
    const QPageLayout layout = printer.pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Point);
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    const PageFrames frames = pageFrames(paper.width() - margins.left() - margins.right(),
                                         paper.height() - margins.top() - margins.bottom());

    NewestMinutesHost newest(host);
    QNDGraph graph(newest);
    graph.initWithController(code, -1);
    graph.set_display_length();

    QPainter painter;
    if (!painter.begin(&printer)) {
        return qnd::Status::ioError(
            QStringLiteral("Couldn't print the graph to \"%1\": the printer refused to start.")
                .arg(target(printer)));
    }
    // Points are 1/72 inch on paper, whatever the printer's resolution; the origin is
    // the top left of the printable area.
    const double scale = printer.resolution() / 72.0;
    painter.scale(scale, scale);
    const double h = frames.page.height();
    const QRectF graphArea = toPainter(frames.graph, h);
    const double dpi = std::min(static_cast<double>(printer.resolution()), kMaxPictureDpi);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(graphArea, graphPicture(graph, graphArea.size(), dpi));
    // The key's 9-point font in those points (a point size would be scaled twice).
    QFont font = graphkey::keyFont();
    font.setPixelSize(9);
    simplekey::paint(painter, toPainter(frames.key, h), simplekey::layout(defaults, now_s), font);
    if (!painter.end())
        return qnd::Status::ioError(
            QStringLiteral("Couldn't finish printing the graph to \"%1\".").arg(target(printer)));
    return qnd::Status::success();
}

}  // namespace graphprint
