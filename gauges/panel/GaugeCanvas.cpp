#include "gauges/panel/GaugeCanvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gauges/panel/ShadowSilhouette.h"
#include "gauges/panel/SourceOver.h"

struct GaugeCanvas::Layer {
    QRect rect;  ///< device-independent pixels of the target
    DropShadow shadow;
    QImage image;
    std::unique_ptr<QPainter> painter;
};

namespace {

bool finite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

void setUpPainter(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QPen penOf(const QColor& colour, double width, Qt::PenCapStyle cap) {
    QPen pen(colour, width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

/// The last shadow layer this thread finished with, for the next of its size.
QImage& spareLayer() {
    thread_local QImage spare;
    return spare;
}

/// The radius in pixels of the blur of `sigma`.
int blurReach(double sigma) {
    return sigma > 0.0 ? std::max(1, static_cast<int>(std::ceil(3.0 * sigma))) : 0;
}

}  // namespace

namespace gaugecanvas {

std::vector<float> gaussian(double sigma) {
    const int radius = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
    std::vector<float> k(static_cast<size_t>(2 * radius + 1));
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(i * i) / (2.0 * sigma * sigma));
        k[static_cast<size_t>(i + radius)] = static_cast<float>(w);
        sum += w;
    }
    for (float& w : k) w = static_cast<float>(w / sum);
    return k;
}

QRect opaquePart(const QImage& image) {
    const int width = image.width();
    const int height = image.height();
    int left = width;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // From both ends inwards: the middle of a drawn row is never read.
        int first = 0;
        while (first < width && qAlpha(line[first]) == 0) ++first;
        if (first == width) continue;
        int last = width - 1;
        while (qAlpha(line[last]) == 0) --last;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace gaugecanvas

GaugeCanvas::GaugeCanvas(QPainter& painter, const QRectF& view)
    : target_(painter),
      painterTransform_(painter.transform()),
      base_(1.0, 0.0, 0.0, -1.0, -view.x(), view.y() + view.height()) {
    setUpPainter(target_);
    if (const QPaintDevice* device = target_.device()) {
        const qreal dpr = device->devicePixelRatio();
        deviceRect_ = QRectF(0.0, 0.0, device->width() / dpr, device->height() / dpr);
    }
}

GaugeCanvas::~GaugeCanvas() {
    if (layer_) endShadow();
    target_.setTransform(painterTransform_);
}

void GaugeCanvas::save() {
    saved_.push_back(user_);
}

void GaugeCanvas::restore() {
    if (saved_.empty()) return;
    user_ = saved_.back();
    saved_.pop_back();
}

void GaugeCanvas::rotateAbout(QPointF centre, double degrees) {
    // Reduced first: a huge angle must still give a rotation, and NaN gives a transform
    // that draws nothing (see finite checks below).
    const double radians = std::fmod(degrees, 360.0) * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // Counter-clockwise in y-up coordinates: (x, y) → (x c − y s, x s + y c).
    const QTransform turn(c, s, -s, c, 0.0, 0.0);
    const QTransform about = QTransform::fromTranslate(-centre.x(), -centre.y()) * turn *
                             QTransform::fromTranslate(centre.x(), centre.y());
    user_ = about * user_;
}

QTransform GaugeCanvas::currentTransform() const {
    QTransform t = user_ * base_;
    if (layer_) t *= QTransform::fromTranslate(-layer_->rect.x(), -layer_->rect.y());
    return t;
}

QPointF GaugeCanvas::toDevice(QPointF point) const {
    return (user_ * base_).map(point);
}

bool GaugeCanvas::visible(const QRectF& deviceBox) const {
    if (deviceRect_.isEmpty()) return true;  // a device of unknown size: draw everything
    const QRectF shown = layer_ ? deviceRect_.intersected(QRectF(layer_->rect)) : deviceRect_;
    return deviceBox.intersects(shown);
}

bool GaugeCanvas::reaches(const QRectF& box, double margin) const {
    // Antialiasing touches the pixel next to an edge: two more keep the test on the
    // safe side of it.
    return visible((user_ * base_)
                       .mapRect(box)
                       .adjusted(-margin - 2.0, -margin - 2.0, margin + 2.0, margin + 2.0));
}

QPainter& GaugeCanvas::active() {
    return layer_ ? *layer_->painter : target_;
}

void GaugeCanvas::fillRect(const QRectF& rect, const QColor& colour) {
    if (!finite(toDevice(rect.topLeft())) || !finite(toDevice(rect.bottomRight()))) return;
    if (!reaches(rect, 0.0)) return;
    QPainter& p = active();
    p.setTransform(currentTransform());
    p.fillRect(rect, colour);
}

void GaugeCanvas::strokeLine(QPointF from, QPointF to, const QColor& colour, double width,
                             Qt::PenCapStyle cap) {
    if (!finite(toDevice(from)) || !finite(toDevice(to))) return;
    // A round cap reaches half the width past the ends.
    if (!reaches(QRectF(from, to).normalized(), std::max(width, 1.0))) return;
    QPainter& p = active();
    p.setTransform(currentTransform());
    p.setPen(penOf(colour, width, cap));
    p.drawLine(from, to);
}

void GaugeCanvas::strokeOval(const QRectF& rect, const QColor& colour, double width) {
    if (!finite(toDevice(rect.topLeft())) || !finite(toDevice(rect.bottomRight()))) return;
    if (!reaches(rect.normalized(), std::max(width, 1.0))) return;
    QPainter& p = active();
    p.setTransform(currentTransform());
    p.setPen(penOf(colour, width, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(rect);
}

void GaugeCanvas::strokePath(const QPainterPath& path, const QColor& colour, double width) {
    const QRectF box = path.boundingRect();
    if (!finite(toDevice(box.topLeft())) || !finite(toDevice(box.bottomRight()))) return;
    // A mitre join reaches out up to the pen's mitre limit (2) times half its width.
    if (!reaches(path.controlPointRect(), 2.0 * std::max(width, 1.0))) return;
    QPainter& p = active();
    p.setTransform(currentTransform());
    p.setPen(penOf(colour, width, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void GaugeCanvas::strokePath(const QPainterPath& path, const QPen& pen) {
    const QRectF box = path.boundingRect();
    if (!finite(toDevice(box.topLeft())) || !finite(toDevice(box.bottomRight()))) return;
    const double width = std::max(pen.widthF(), 1.0);
    if (!reaches(path.controlPointRect(), width * std::max(pen.miterLimit(), 1.0) + width)) return;
    QPainter& p = active();
    p.setTransform(currentTransform());
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void GaugeCanvas::drawText(QPointF lowerLeft, const QString& text, const QFont& font,
                           const QColor& colour) {
    if (!finite(toDevice(lowerLeft))) return;
    const TextMetrics& metrics = metricsOf(font);
    // Text is laid out y down; flip it back upright at the point, inside whatever
    // rotation is current.
    const QTransform upright =
        QTransform::fromScale(1.0, -1.0) * QTransform::fromTranslate(lowerLeft.x(), lowerLeft.y());
    {
        // No glyph is wider than the font's widest; a line's height more on every side
        // covers overhangs and accents without laying the text out.
        const double m = metrics.height;
        const double wide = std::max(metrics.maxWidth, 2.0 * m) * double(text.size());
        const QRectF box(-m, -metrics.descent - metrics.ascent - m, wide + 2.0 * m,
                         metrics.ascent + metrics.descent + 2.0 * m);
        if (!visible((upright * user_ * base_).mapRect(box).adjusted(-2.0, -2.0, 2.0, 2.0))) return;
    }
    QPainter& p = active();
    p.setTransform(upright * currentTransform());
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(0.0, -metrics.descent), text);
}

const GaugeCanvas::TextMetrics& GaugeCanvas::metricsOf(const QFont& font) {
    for (const TextMetrics& known : metrics_) {
        if (known.font == font) return known;
    }
    const QFontMetricsF metrics(font);
    return metrics_.emplace_back(TextMetrics{font, metrics.height(), metrics.ascent(),
                                             metrics.descent(), metrics.maxWidth()});
}

double GaugeCanvas::textWidth(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

void GaugeCanvas::beginShadow(const QRectF& area, const DropShadow& shadow) {
    if (layer_) endShadow();
    const QRect rect = base_.mapRect(area).toAlignedRect().intersected(deviceRect_.toAlignedRect());
    if (rect.isEmpty()) return;  // nothing of it is visible: draw straight on
    const qreal dpr = target_.device() ? target_.device()->devicePixelRatio() : 1.0;
    auto layer = std::make_unique<Layer>();
    layer->rect = rect;
    layer->shadow = shadow;
    const QSize pixels = (QSizeF(rect.size()) * dpr).toSize();
    QImage& spare = spareLayer();
    if (spare.size() == pixels && spare.devicePixelRatio() == dpr && spare.isDetached()) {
        layer->image = std::move(spare);
        spare = QImage();
    } else {
        layer->image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer->image.setDevicePixelRatio(dpr);
    }
    layer->image.fill(Qt::transparent);
    layer->painter = std::make_unique<QPainter>(&layer->image);
    setUpPainter(*layer->painter);
    layer_ = std::move(layer);
}

void GaugeCanvas::endShadow() {
    if (!layer_) return;
    std::unique_ptr<Layer> layer = std::move(layer_);
    layer->painter->end();
    const qreal dpr = layer->image.devicePixelRatio();
    // Only what was drawn casts a shadow: the blur and both images are cut to it (and
    // to the blur's reach around it), the clear rest of the layer would change nothing.
    const QRect drawn = gaugecanvas::opaquePart(layer->image);
    if (!drawn.isEmpty()) {
        // A blur radius of r points spreads like a Gaussian of r / 2 points.
        const double sigma = layer->shadow.blurRadius / 2.0 * dpr;
        const int reach = blurReach(sigma);
        const QRect area =
            drawn.adjusted(-reach, -reach, reach, reach) & QRect(QPoint(0, 0), layer->image.size());
        const QImage shade =
            gaugecanvas::silhouette(layer->image, area, sigma, layer->shadow.colour);
        const QPointF offset(layer->shadow.offset.x(), -layer->shadow.offset.y());
        const QPointF at = QPointF(layer->rect.topLeft()) + QPointF(area.topLeft()) / dpr;
        const QPointF drawnAt = QPointF(layer->rect.topLeft()) + QPointF(drawn.topLeft()) / dpr;
        // Whole pixels onto an image at one pixel per point: laid over here, as the
        // painter would lay them.
        QPaintDevice* device = target_.device();
        QImage* image = device && device->devType() == QInternal::Image
                            ? static_cast<QImage*>(device)
                            : nullptr;
        const bool byHand = image && dpr == 1.0 && gaugecanvas::canLayOver(*image) &&
                            target_.compositionMode() == QPainter::CompositionMode_SourceOver &&
                            target_.opacity() == 1.0 && offset == offset.toPoint();
        if (byHand) {
            gaugecanvas::layOver(*image, shade, shade.rect(), (at + offset).toPoint(), layer->rect);
            gaugecanvas::layOver(*image, layer->image, drawn, drawnAt.toPoint(), layer->rect);
        } else {
            target_.save();
            target_.resetTransform();
            target_.setClipRect(layer->rect);
            target_.drawImage(at + offset, shade);
            target_.drawImage(QRectF(drawnAt, QSizeF(drawn.size()) / dpr), layer->image, drawn);
            target_.restore();
        }
    }
    // Kept for the next shadow of this size on this thread.
    layer->painter.reset();
    spareLayer() = std::move(layer->image);
}

GaugeCanvas::Shadow::Shadow(GaugeCanvas& canvas, bool on, const QRectF& area)
    : canvas_(canvas), on_(on) {
    if (on_) canvas_.beginShadow(area, GaugeLook::dropShadow());
}

GaugeCanvas::Shadow::~Shadow() {
    if (on_) canvas_.endShadow();
}
