#include "gauges/panel/GaugeCanvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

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

/// A one-dimensional Gaussian of standard deviation `sigma`, normalised.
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

/// The silhouette of `layer` (its alpha), blurred and tinted with `colour`.
QImage silhouette(const QImage& layer, double sigma, const QColor& colour) {
    const int w = layer.width();
    const int h = layer.height();
    std::vector<float> a(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < w; ++x) a[static_cast<size_t>(y) * w + x] = qAlpha(line[x]) / 255.0f;
    }
    if (sigma > 0.0) {
        const std::vector<float> k = gaussian(sigma);
        const int r = static_cast<int>(k.size() / 2);
        std::vector<float> tmp(a.size());
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float s = 0.0f;
                for (int i = -r; i <= r; ++i) {
                    const int xx = x + i;
                    if (xx >= 0 && xx < w)
                        s += k[static_cast<size_t>(i + r)] * a[static_cast<size_t>(y) * w + xx];
                }
                tmp[static_cast<size_t>(y) * w + x] = s;
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float s = 0.0f;
                for (int i = -r; i <= r; ++i) {
                    const int yy = y + i;
                    if (yy >= 0 && yy < h)
                        s += k[static_cast<size_t>(i + r)] * tmp[static_cast<size_t>(yy) * w + x];
                }
                a[static_cast<size_t>(y) * w + x] = s;
            }
        }
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(layer.devicePixelRatio());
    const float ca = colour.alphaF();
    const float cr = colour.redF();
    const float cg = colour.greenF();
    const float cb = colour.blueF();
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float alpha = std::clamp(a[static_cast<size_t>(y) * w + x] * ca, 0.0f, 1.0f);
            line[x] = qRgba(qRound(cr * alpha * 255.0f), qRound(cg * alpha * 255.0f),
                            qRound(cb * alpha * 255.0f), qRound(alpha * 255.0f));
        }
    }
    return out;
}

}  // namespace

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

QPainter& GaugeCanvas::active() {
    return layer_ ? *layer_->painter : target_;
}

void GaugeCanvas::fillRect(const QRectF& rect, const QColor& colour) {
    if (!finite(toDevice(rect.topLeft())) || !finite(toDevice(rect.bottomRight()))) return;
    QPainter& p = active();
    p.setTransform(currentTransform());
    p.fillRect(rect, colour);
}

void GaugeCanvas::strokeLine(QPointF from, QPointF to, const QColor& colour, double width,
                             Qt::PenCapStyle cap) {
    if (!finite(toDevice(from)) || !finite(toDevice(to))) return;
    QPainter& p = active();
    p.setTransform(currentTransform());
    p.setPen(penOf(colour, width, cap));
    p.drawLine(from, to);
}

void GaugeCanvas::strokeOval(const QRectF& rect, const QColor& colour, double width) {
    if (!finite(toDevice(rect.topLeft())) || !finite(toDevice(rect.bottomRight()))) return;
    QPainter& p = active();
    p.setTransform(currentTransform());
    p.setPen(penOf(colour, width, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(rect);
}

void GaugeCanvas::strokePath(const QPainterPath& path, const QColor& colour, double width) {
    const QRectF box = path.boundingRect();
    if (!finite(toDevice(box.topLeft())) || !finite(toDevice(box.bottomRight()))) return;
    QPainter& p = active();
    p.setTransform(currentTransform());
    p.setPen(penOf(colour, width, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void GaugeCanvas::drawText(QPointF lowerLeft, const QString& text, const QFont& font,
                           const QColor& colour) {
    if (!finite(toDevice(lowerLeft))) return;
    QPainter& p = active();
    // Text is laid out y down; flip it back upright at the point, inside whatever
    // rotation is current.
    p.setTransform(QTransform::fromScale(1.0, -1.0) *
                   QTransform::fromTranslate(lowerLeft.x(), lowerLeft.y()) * currentTransform());
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(0.0, -QFontMetricsF(font).descent()), text);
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
    layer->image =
        QImage((QSizeF(rect.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer->image.setDevicePixelRatio(dpr);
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
    // A blur radius of r points spreads like a Gaussian of r / 2 points.
    const QImage shade =
        silhouette(layer->image, layer->shadow.blurRadius / 2.0 * dpr, layer->shadow.colour);
    const QPointF offset(layer->shadow.offset.x(), -layer->shadow.offset.y());
    target_.save();
    target_.resetTransform();
    target_.setClipRect(layer->rect);
    target_.drawImage(QPointF(layer->rect.topLeft()) + offset, shade);
    target_.drawImage(QPointF(layer->rect.topLeft()), layer->image);
    target_.restore();
}

GaugeCanvas::Shadow::Shadow(GaugeCanvas& canvas, bool on, const QRectF& area)
    : canvas_(canvas), on_(on) {
    if (on_) canvas_.beginShadow(area, GaugeLook::dropShadow());
}

GaugeCanvas::Shadow::~Shadow() {
    if (on_) canvas_.endShadow();
}
