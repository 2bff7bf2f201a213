/*
 * Holds a custom graph's settings and plotter, and paints them to a painter, an image or JPEG
 * bytes. The setters change the state under one mutex; a drawing copies what it needs under that
 * mutex and then works without it, so a slow drawing doesn't block the editor. JPEG encoding goes
 * through render(), which goes through draw(), which paints background, grid, data and finally the
 * title and key.
 */
#include "customgraphs/view/CustomGraphView.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "customgraphs/view/CustomGraphPlotters.h"
#include "gauges/panel/GaugeCanvas.h"

namespace {

// Maps the one-based series number of the setters to an array index: 1 gives 0, 3 gives 2. The
// clamp keeps the index inside the three-element arrays for any n.
size_t slot(int n) {
    return static_cast<size_t>(std::clamp(n, 1, 3) - 1);
}

}  // namespace

CustomGraphView::CustomGraphView(CustomGraphHost* host, QSize size) : host_(host), size_(size) {}

CustomGraphSettings CustomGraphView::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void CustomGraphView::setSettings(const CustomGraphSettings& settings) {
    std::lock_guard lock(mutex_);
    // The plotter is kept while the type stays the same and rebuilt when it changes or none is
    // held yet. An unknown type leaves it null, so the next call tries again.
    const bool newType = settings.type != settings_.type || !plotter_;
    settings_ = settings;
    if (newType) plotter_ = makeCustomGraphPlotter(settings.type);
}

// Runs `expr` with the mutex held and releases it at the end of the block. `expr` may hold several
// statements split by semicolons, but a comma outside parentheses would be taken as a second macro
// argument.
#define QND_SET(expr)                 \
    do {                              \
        std::lock_guard lock(mutex_); \
        expr;                         \
    } while (false)

void CustomGraphView::setPeriod(int period) {
    QND_SET(settings_.period = period);
}
void CustomGraphView::setSeries(int n, int position) {
    // A series number outside 1 to 3 is ignored, as in the other per-series setters; without this
    // test slot() would clamp it and change a neighbouring series.
    if (n < 1 || n > 3) return;
    QND_SET(settings_.series[slot(n)] = position);
}
void CustomGraphView::setDrawingStyle(int n, int style) {
    if (n < 1 || n > 3) return;
    QND_SET(settings_.styles[slot(n)] = style);
}
void CustomGraphView::setSeriesLineWidth(int n, float width) {
    if (n < 1 || n > 3) return;
    QND_SET(settings_.lineWidths[slot(n)] = width);
}
void CustomGraphView::setSeriesShadow(int n, bool shadow) {
    if (n < 1 || n > 3) return;
    QND_SET(settings_.shadows[slot(n)] = shadow);
}
void CustomGraphView::setSeriesColour(int n, const QColor& colour) {
    if (n < 1 || n > 3) return;
    QND_SET(settings_.colours[slot(n)] = colour);
}
void CustomGraphView::setShadowAngle(float radians) {
    QND_SET(settings_.shadowAngle = radians);
}
void CustomGraphView::setLightDistance(float points) {
    QND_SET(settings_.lightDistance = points);
}
void CustomGraphView::setUseGradients(bool on) {
    QND_SET(settings_.useGradients = on);
}
void CustomGraphView::setWebWidth(int width) {
    QND_SET(settings_.webWidth = width);
}
void CustomGraphView::setWebHeight(int height) {
    QND_SET(settings_.webHeight = height);
}
void CustomGraphView::setBackgroundColour(const QColor& colour) {
    QND_SET(settings_.background = colour);
}
void CustomGraphView::setName(const QString& name) {
    QND_SET(settings_.name = name);
}
void CustomGraphView::setSeriesList(std::vector<DataTypeCode> codes, std::vector<QString> names) {
    // Both lists change under one lock, because a position indexes both: a drawing's copy must not
    // pair new codes with old names.
    QND_SET(settings_.seriesCodes = std::move(codes); settings_.seriesNames = std::move(names));
}
void CustomGraphView::setType(int type) {
    // Type and plotter change together under the lock, so no drawing sees the new type with the
    // old plotter.
    QND_SET(settings_.type = type; plotter_ = makeCustomGraphPlotter(type));
}
int CustomGraphView::type() const {
    std::lock_guard lock(mutex_);
    return settings_.type;
}
void CustomGraphView::setScrollIndex(int index) {
    // The lock is released again before the callback runs, so the callback can use methods that
    // take the mutex themselves.
    setScrollIndexNoDisplay(index);
    if (redisplay_) redisplay_();
}
void CustomGraphView::setScrollIndexNoDisplay(int index) {
    QND_SET(settings_.scrollIndex = index);
}
int CustomGraphView::scrollIndex() const {
    std::lock_guard lock(mutex_);
    return settings_.scrollIndex;
}
void CustomGraphView::setResizing(bool resizing) {
    QND_SET(settings_.resizing = resizing);
}
void CustomGraphView::setRedisplay(std::function<void()> redisplay) {
    redisplay_ = std::move(redisplay);
}
void CustomGraphView::setSize(QSize size) {
    QND_SET(size_ = size);
}
QSize CustomGraphView::size() const {
    std::lock_guard lock(mutex_);
    return size_;
}

#undef QND_SET

std::shared_ptr<const CustomGraphPlotter> CustomGraphView::getGraphPlotter() const {
    std::lock_guard lock(mutex_);
    // The caller shares ownership, so its plotter stays alive even if setType() replaces it
    // meanwhile.
    return plotter_;
}

QColor CustomGraphView::textColour() const {
    return customplot::textColourFor(settings().background);
}

QColor CustomGraphView::calcKeyTextColour(const QColor& colour) const {
    return customplot::keyTextColour(colour, settings().background);
}

void CustomGraphView::setHost(CustomGraphHost* host) {
    std::lock_guard lock(mutex_);
    host_ = host;
}

void CustomGraphView::log(CustomGraphHost* host, const QString& line) const {
    if (host) host->log(line);
}

void CustomGraphView::draw(QPainter& painter, const QRectF& device) const {
    std::shared_ptr<const CustomGraphPlotter> plotter;
    CustomGraphSettings settings;
    CustomGraphHost* host = nullptr;
    {
        // One lock covers all three copies, so plotter and settings belong to the same moment. The
        // shared pointer keeps the plotter alive until the drawing ends.
        std::lock_guard lock(mutex_);
        plotter = plotter_;
        settings = settings_;
        host = host_;
    }
    const QRectF bounds(0.0, 0.0, device.width(), device.height());
    painter.save();
    // Moves the origin to the device rectangle's corner, so all later drawing can use bounds that
    // start at 0, 0.
    painter.translate(device.topLeft());
    painter.fillRect(QRectF(QPointF(0.0, 0.0), device.size()), settings.background);
    {
        GaugeCanvas canvas(painter, bounds);
        // The settings are moved into the pass here; from now on they must be read from
        // pass.settings.
        PlotPass pass(canvas, painter, bounds, std::move(settings));
        pass.host = host;
        if (host) {
            pass.data = host->stationData();
            pass.units = host->units();
        }
        pass.textColour = customplot::textColourFor(pass.settings.background);
        if (plotter) {
            // The order sets the layering: data over the grid, then the key over both. With no
            // plotter only the background and title appear.
            plotter->drawGrid(pass);
            plotter->drawData(pass);
        }
        drawKey(pass, plotter.get());
    }
    painter.restore();
}

void CustomGraphView::drawKey(PlotPass& pass, const CustomGraphPlotter* plotter) const {
    const QRectF& r = pass.bounds;
    const int W = static_cast<int>(r.width());
    QFont titleFont;
    titleFont.setPointSizeF(12.0);
    const QString& name = pass.settings.name;
    // The width used for centring is capped at 400. In a view 600 wide, a title 100 wide starts at
    // 250; one 500 wide counts as 400 and starts at 100.
    const int titleWidth =
        static_cast<int>(std::min(400.0, QFontMetricsF(titleFont).horizontalAdvance(name)));
    pass.canvas.drawText(QPointF(r.x() + (W - titleWidth) / 2, static_cast<int>(r.height()) - 20),
                         name, titleFont, pass.textColour);
    if (!plotter) return;

    QFont keyFont;
    keyFont.setPointSizeF(10.0);
    struct Entry {
        size_t series;
        QString text;
    };
    std::vector<Entry> entries;
    std::vector<int> widths;
    for (size_t i = 0; i < 3; ++i) {
        const int position = pass.settings.series[i];
        // Code 0 stands for "None", which codeAt() also gives for positions outside the list, so
        // such series get no key entry.
        if (plotter->translateMenuSelectionToDataSel(pass.settings, position) == 0) continue;
        Entry e{i, plotter->seriesMenuIndexToString(pass, position)};
        // Widths and entries grow in step, so layout.starts[k] below belongs to entries[k]. The
        // text is measured before the entry is moved away.
        widths.push_back(static_cast<int>(GaugeCanvas::textWidth(e.text, keyFont)));
        entries.push_back(std::move(e));
    }
    const customplot::KeyLayout layout = customplot::keyLayout(widths, r.x(), r.width());
    const double y = r.y() + 3.0;
    for (size_t k = 0; k < entries.size(); ++k) {
        // The series index differs from k once a series is skipped: if the first is "None", entry
        // 0 takes its colour, width and style from series 1.
        const size_t i = entries[k].series;
        const QColor colour =
            customplot::keyTextColour(pass.settings.colours[i], pass.settings.background);
        const double x = layout.starts[k];
        const double width = pass.settings.lineWidths[i];
        QPen pen(colour, width);
        // Qt's default square cap would lengthen each dash by half the pen width at both ends and
        // narrow the gaps.
        pen.setCapStyle(Qt::FlatCap);
        const QList<qreal> dashes = customplot::dashPattern(pass.settings.styles[i], width);
        if (!dashes.isEmpty()) pen.setDashPattern(dashes);
        QPainterPath sample(QPointF(x, y + 6.0));
        sample.lineTo(x + 30.0, y + 6.0);
        // Qt draws a pen of width 0 as a one-pixel line, so without this test a series of no width
        // would still show a sample.
        if (width > 0.0) pass.canvas.strokePath(sample, pen);
        pass.canvas.drawText(QPointF(x + 36.0, y), entries[k].text, keyFont, colour);
    }
}

QImage CustomGraphView::render(QSize size) const {
    CustomGraphHost* host = nullptr;
    QString name;
    {
        std::lock_guard lock(mutex_);
        host = host_;
        name = settings_.name;
    }
    // The sides are tested first, then the area in 64 bits, so the product can't overflow an int.
    // A refused size is logged and gives a null image.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide ||
        size.height() > kMaxSide || qint64(size.width()) * size.height() > kMaxPixels) {
        log(host,
            QStringLiteral("Custom graph \"%1\": no picture drawn at %2 × %3 pixels. Give it a "
                           "width and a height from 1 to %4 pixels.")
                .arg(name)
                .arg(size.width())
                .arg(size.height())
                .arg(kMaxSide));
        return {};
    }
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) {
        log(host, QStringLiteral("Custom graph \"%1\": not enough memory for a picture of %2 × %3 "
                                 "pixels. Choose a smaller size.")
                      .arg(name)
                      .arg(size.width())
                      .arg(size.height()));
        return {};
    }
    // A new QImage holds uninitialised pixels, and a translucent background colour would blend
    // with them; white gives it a defined base.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    draw(painter, QRectF(QPointF(0.0, 0.0), QSizeF(size)));
    return image;
}

QByteArray CustomGraphView::getAsJpeg() const {
    const QImage image = render();
    CustomGraphHost* host = nullptr;
    {
        std::lock_guard lock(mutex_);
        host = host_;
    }
    // render() has already logged why there is no picture, so this returns empty bytes without a
    // second message.
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(image)) {
        // The mutex is free again here, which settings() needs because it takes the lock itself.
        log(host, QStringLiteral("Custom graph \"%1\": couldn't encode its picture as JPEG: %2")
                      .arg(settings().name, writer.errorString()));
        return {};
    }
    return bytes;
}
