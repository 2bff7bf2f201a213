#include "gauges/graphs/QNDGraph.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "gauges/graphs/GraphPlot.h"
#include "gauges/graphs/GraphTexts.h"
#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeLook.h"
#include "store/LocaleFormat.h"

namespace {

/// Black on a light background (any part above 0.8), else white.
QColor textColourFor(const QColor& background) {
    const bool light =
        background.redF() > 0.8f || background.greenF() > 0.8f || background.blueF() > 0.8f;
    return light ? QColor(Qt::black) : QColor(Qt::white);
}

/// The web pictures' own background, seen through a translucent setting.
QColor webBackground() {
    return QColor::fromRgbF(0.512261f, 0.323978f, 0.864253f, 0.154762f);
}

/// A dash pattern given in points, as Qt wants it: in line widths.
QPen dashedPen(const QColor& colour, double width, std::initializer_list<double> points) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    const double unit = width > 0.0 ? width : 1.0;
    QList<qreal> pattern;
    for (double p : points) pattern << p / unit;
    pen.setDashPattern(pattern);
    return pen;
}

bool isCodeWithLocationRange(DataTypeCode code) {
    return code == DataType::IndoorHumidity || code == DataType::IndoorTemperature ||
           code == DataType::SolarRadiation || code == DataType::UVIndex;
}

}  // namespace

/// Everything one drawing keeps to itself.
struct QNDGraph::Drawing {
    Drawing(GaugeCanvas& c, const QRectF& b) : canvas(c), bounds(b) {}
    GaugeCanvas& canvas;
    QRectF bounds;
    GraphSettings settings;
    bool web = false;
    int webLocation = -1;
    int scroll = 0;
    int length = 1439;
    GraphExtremes extremes;
    QColor text = Qt::white;
    bool plottedLocation1 = false;
    int current = 0;  ///< the location whose units the key reads
    double pixelRatio = 1.0;
    std::optional<double> scrolledDate;
    /// x of each vertical line of this drawing's grid, NaN where none was drawn.
    std::vector<double> midnights;
};

QNDGraph::QNDGraph(GraphHost& host) : host_(host), font_(GaugeLook::textFont()) {}

QNDGraph::~QNDGraph() = default;

void QNDGraph::initWithController(DataTypeCode code, int webGraph) {
    dataType_ = code;
    webGraph_ = webGraph >= 0 && webGraph <= 2 ? webGraph : -1;
}

void QNDGraph::set_display_length() {
    displayLength_ = graphplot::displayLength(host_.settings().scale);
}

const graphtext::GraphDateFormats& QNDGraph::formats() {
    const QString locale = graphtext::localeId();
    if (!formats_ || formats_->locale() != locale)
        formats_ = std::make_unique<graphtext::GraphDateFormats>(locale);
    return *formats_;
}

QImage QNDGraph::render(QSize size, double pixelRatio) {
    // Opaque: the JPEG encoder takes it as it is, without a conversion.
    QImage image((QSizeF(size) * pixelRatio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter, QRectF(0.0, 0.0, size.width(), size.height()));
    return image;
}

QByteArray QNDGraph::encodeJPEG(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) return {};
    return bytes;
}

QByteArray QNDGraph::getAsJPEG(QSize size) {
    return encodeJPEG(render(size));
}

void QNDGraph::draw(QPainter& painter, const QRectF& bounds) {
    GaugeCanvas canvas(painter, bounds);
    Drawing d(canvas, bounds);
    d.settings = host_.settings();
    d.web = webGraph_ >= 0;
    d.webLocation = webGraph_;
    // A web picture always shows the newest minutes.
    d.scroll = d.web ? 0 : static_cast<int>(std::min<unsigned>(host_.scrollIndex(), INT_MAX / 2));
    d.length = displayLength_;
    const GraphSettings& s = d.settings;

    d.pixelRatio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // The newest sample of the first location in use, back to the scrolled minute.
    for (int l = 0; l < 3; ++l) {
        if (!s.inUse[static_cast<size_t>(l)]) continue;
        if (GraphLocationData* data = host_.location(l)) {
            if (const std::optional<double> last = data->dateOfLastSample())
                d.scrolledDate = *last - d.scroll * 60.0;
        }
        break;
    }

    // The fill under everything, then the extremes of this drawing's own period.
    const QColor under = d.web ? webBackground() : s.background;
    canvas.fillRect(bounds, under);
    d.text = textColourFor(under);
    const float hours = static_cast<float>(d.length + 1440) / 60.0f;
    for (int l = 0; l < 3; ++l) {
        if (!s.inUse[static_cast<size_t>(l)]) continue;
        // A web picture reads its own location (and the first one's indoor, solar and
        // UV ranges); a window every location in use.
        if (d.web && l != d.webLocation && !(l == 0 && isCodeWithLocationRange(dataType_)))
            continue;
        if (GraphLocationData* data = host_.location(l)) {
            d.extremes.records[static_cast<size_t>(l)] =
                data->buildGraphExtremes(hours, d.scroll, dataType_ == DataType::RainTotal);
        }
    }

    if (d.web) {
        d.current = d.webLocation;
        if (d.webLocation == 0) d.plottedLocation1 = true;
        if (s.inUse[static_cast<size_t>(d.webLocation)] && host_.location(d.webLocation)) {
            redrawSingle(d, dataType_, true, d.webLocation);
            drawKey(d, true, dataType_);
        } else {
            drawBackground(d);
            drawNotInUse(d);
        }
        return;
    }
    bool wipe = true;
    for (int l = 0; l < 3; ++l) {
        const size_t i = static_cast<size_t>(l);
        if (!s.inUse[i] || !s.shown[i] || !host_.location(l)) continue;
        d.current = l;
        if (l == 0) d.plottedLocation1 = true;
        redrawSingle(d, dataType_, wipe, l);
        wipe = false;
    }
    if (wipe) {
        d.current = 0;
        drawBackground(d);
        drawKey(d, false, dataType_);
    } else {
        drawKey(d, true, dataType_);
    }
}

void QNDGraph::redrawSingle(Drawing& d, DataTypeCode code, bool wipe, int location) {
    if (wipe) drawBackground(d);
    if (code == DataType::WindSpeed && location == 0) {
        plotGraph(d, DataType::Gust, 0);
        plotGraph(d, DataType::WindSpeed, 0);
    } else {
        plotGraph(d, code, location);
    }
}

float QNDGraph::minMaxTempOrDew(Drawing& d, DataTypeCode code, bool wantMin) {
    const auto rangeOf = [&](DataTypeCode c) {
        return host_.axisRange(c, AxisScope::Aggregate, d.web, d.webLocation, d.extremes);
    };
    if ((code == DataType::Temperature || code == DataType::Dewpoint) && d.settings.lockTempDew) {
        const AxisPair t = rangeOf(DataType::Temperature);
        const AxisPair w = rangeOf(DataType::Dewpoint);
        return wantMin ? std::min(t.min, w.min) : std::max(t.max, w.max);
    }
    const AxisPair a = rangeOf(code);
    return wantMin ? a.min : a.max;
}

AxisPair QNDGraph::plotAxis(Drawing& d, DataTypeCode code, int location) {
    if (code == DataType::WindSpeed || code == DataType::Gust) {
        return {0.0f, std::max(minMaxTempOrDew(d, DataType::WindSpeed, false),
                               minMaxTempOrDew(d, DataType::Gust, false))};
    }
    if (isCodeWithLocationRange(code)) {
        AxisPair a = host_.axisRange(code, AxisScope::Location, d.web, location, d.extremes);
        if (code == DataType::SolarRadiation || code == DataType::UVIndex) {
            a.min = std::max(a.min, 0.0f);
            if (a.max < 4.0f) a.max = 4.0f;
        }
        return a;
    }
    return {minMaxTempOrDew(d, code, true), minMaxTempOrDew(d, code, false)};
}

void QNDGraph::plotGraph(Drawing& d, DataTypeCode code, int location) {
    if (!graphplot::plottedAt(code, location)) return;
    GraphLocationData* data = host_.location(location);
    if (!data) return;
    const GraphSettings& s = d.settings;
    const AxisPair axis = plotAxis(d, code, location);
    // An axis without data, or with both ends equal, has no line.
    const std::optional<graphplot::PlotFrame> frame =
        graphplot::frameFor(d.bounds, d.length, code, axis);
    if (!frame) return;
    graphplot::PlotRequest request;
    request.code = code;
    request.location = location;
    request.web = d.web;
    request.displayLength = d.length;
    request.scrollIndex = d.scroll;
    request.settings = s;
    const std::vector<graphplot::PlotStroke> strokes =
        code == DataType::RainTotal ? graphplot::plotCumulativeRain(*data, request, *frame)
                                    : graphplot::plotLine(*data, request, *frame);
    if (strokes.empty()) return;

    QColor line = s.colours[static_cast<size_t>(location)];
    line.setAlphaF(s.foregroundAlpha * (code == DataType::Gust ? 0.7f : 1.0f));
    QColor missing = s.missingColour;
    missing.setAlphaF(1.0f);
    const double pixelRatio = d.pixelRatio > 0.0 ? d.pixelRatio : 1.0;

    DropShadow shadow = GaugeLook::dropShadow();
    shadow.colour = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f);
    if (s.shadows) d.canvas.beginShadow(d.bounds, shadow);
    // Pieces cut only for length join again: the pixels cannot tell, and one path
    // reduced to the device columns draws a long line in a fraction of the time.
    size_t i = 0;
    while (i < strokes.size()) {
        const graphplot::PlotStroke& style = strokes[i];
        std::vector<std::vector<QPointF>> polylines = style.polylines;
        size_t j = i + 1;
        while (j < strokes.size() && strokes[j].dotted == style.dotted &&
               strokes[j].missingColour == style.missingColour && !strokes[j].polylines.empty() &&
               !polylines.empty() && !polylines.back().empty() &&
               strokes[j].polylines.front().front() == polylines.back().back()) {
            const auto& next = strokes[j].polylines;
            polylines.back().insert(polylines.back().end(), next.front().begin() + 1,
                                    next.front().end());
            polylines.insert(polylines.end(), next.begin() + 1, next.end());
            ++j;
        }
        QPainterPath path;
        for (const std::vector<QPointF>& polyline : polylines) {
            if (polyline.size() < 2) continue;
            const std::vector<QPointF> points = graphplot::reduceToColumns(polyline, pixelRatio);
            path.moveTo(points.front());
            for (size_t k = 1; k < points.size(); ++k) path.lineTo(points[k]);
        }
        const QColor colour = style.missingColour ? missing : line;
        if (!path.isEmpty()) {
            if (style.dotted) {
                d.canvas.strokePath(path, dashedPen(colour, s.lineWidth, {1.0, 2.0}));
            } else {
                QPen pen(colour, s.lineWidth);
                pen.setCapStyle(Qt::FlatCap);
                pen.setJoinStyle(Qt::MiterJoin);
                d.canvas.strokePath(path, pen);
            }
        }
        i = j;
    }
    if (s.shadows) d.canvas.endShadow();
}

void QNDGraph::drawBackground(Drawing& d) {
    const QRectF& b = d.bounds;
    const GraphSettings& s = d.settings;
    d.canvas.fillRect(b, s.background);
    d.text = textColourFor(s.background);
    QPainterPath outline;
    outline.addRect(b.adjusted(0.5, 0.5, -0.5, -0.5));
    d.canvas.strokePath(outline, GaugeLook::grey(), 1.0);

    const double oy = b.y();
    const double h = b.height();
    const double w = b.width();
    QPainterPath grid;
    for (int k = 0; k <= 10; ++k) {
        const double y = oy + 13.0 + k * (h - 33.0 - oy) / 10.0;
        grid.moveTo(26.0, y);
        grid.lineTo(w, y);
    }
    d.canvas.strokePath(grid, dashedPen(d.text, 1.0, {1.0, 1.0}));

    const int scale = graphplot::effectiveScale(s.scale);
    drawDayLines(d, scale == 1 ? 4 : scale);
    drawTimeLabels(d, scale);
}

void QNDGraph::drawDayLines(Drawing& d, int n) {
    const QRectF& b = d.bounds;
    d.midnights = graphgrid::verticalLines(b, n, d.scrolledDate);
    QPainterPath path;
    for (double x : d.midnights) {
        if (std::isnan(x)) continue;
        path.moveTo(x, b.y() + 14.0);
        path.lineTo(x, b.y() + b.height() - 20.0);
    }
    d.canvas.strokePath(path, dashedPen(d.text, 0.5, {1.0, 1.0}));
}

void QNDGraph::drawTimeLabels(Drawing& d, int scale) {
    if (!d.scrolledDate) return;  // no location has data: no dates to show
    const std::vector<graphgrid::Label> labels = graphgrid::timeLabels(
        d.bounds, scale, *d.scrolledDate, d.midnights, d.settings.timeUnits == 1, formats());
    for (const graphgrid::Label& label : labels)
        d.canvas.drawText(QPointF(label.x, d.bounds.y()), label.text, font_, d.text);
}

void QNDGraph::drawKey(Drawing& d, bool showValues, DataTypeCode code) {
    if (code <= 0) return;
    const QRectF& b = d.bounds;
    const double ox = b.x();
    const double oy = b.y();
    const double w = b.width();
    const double h = b.height();
    AxisPair range;
    float span = 0.0f;
    if (code == DataType::IndoorHumidity || code == DataType::IndoorTemperature) {
        range = host_.axisRange(code, AxisScope::Location, d.web, 0, d.extremes);
    } else if (code == DataType::SolarRadiation || code == DataType::UVIndex) {
        range = host_.axisRange(code, AxisScope::Location, d.web, 0, d.extremes);
        range.min = std::max(range.min, 0.0f);
        if (code == DataType::UVIndex && range.max < 5.0f) range.max = 5.0f;
    } else if (code == DataType::WindSpeed || code == DataType::Gust) {
        range = {0.0f, std::max(minMaxTempOrDew(d, code, false),
                                minMaxTempOrDew(d, DataType::Gust, false))};
    } else {
        range = {minMaxTempOrDew(d, code, true), minMaxTempOrDew(d, code, false)};
    }
    span = range.max - range.min;
    if (code == DataType::SolarRadiation && range.max < 10.0f) span = 10.0f - range.min;

    const int r = h >= 200.0 ? 1 : 2;
    const double g = (h - 33.0) / 10.0;
    const double step = span / 10.0;

    DataTypeCode unitsCode = code;
    if (code == DataType::IndoorTemperature) unitsCode = DataType::Temperature;
    if (code == DataType::RainTotal) unitsCode = DataType::RainRate;
    GraphLocationData* current = host_.location(d.current);
    const int units = current ? current->units(unitsCode) : 0;
    const graphtext::KeyText key = graphtext::keyText(code, units, d.plottedLocation1, range.max);

    if (showValues && key.titleKey) {
        if (code == DataType::WindDirection) {
            const auto letter = [&](const char* k, double y) {
                d.canvas.drawText(QPointF(ox + 4.0, y), graphtext::lookUp(k), font_, d.text);
            };
            letter("N", h - 22.0);
            letter("N", 8.0);
            letter("S", h * 0.5 - 7.0);
            letter("E", h * 0.75 - 14.0);
            letter("W", h * 0.25);
        } else if (key.format && graphplot::usableAxis(code, range)) {
            const QString format = QString::fromLatin1(key.format);
            for (int k = 0; k <= 10; k += r) {
                const double value = range.min + k * step;
                d.canvas.drawText(QPointF(ox + 4.0, oy + 9.0 + k * g),
                                  textformat::format(format, {value}), font_, d.text);
            }
        }
    }
    if (key.titleKey) {
        const QString title = graphtext::lookUp(key.titleKey);
        const int textWidth = static_cast<int>(GaugeCanvas::textWidth(title, font_));
        const double x = ox + (static_cast<int>(w) - textWidth) / 2;
        d.canvas.drawText(QPointF(x, static_cast<int>(h) - 15), title, font_, d.text);
    }
}

void QNDGraph::drawNotInUse(Drawing& d) {
    const QRectF& b = d.bounds;
    const double x = b.x() + (static_cast<int>(b.width()) - 100) / 2 + 6;
    d.canvas.drawText(QPointF(x, b.height() - 60.0), graphtext::lookUp("This location not in use"),
                      font_, d.text);
}
