#pragma once
// GaugeCanvas: where the instruments draw. The instruments think in panel points
// with the origin at the bottom left and y up; a QPainter device has its origin at
// the top left and y down. This class is the one place that converts between the
// two: every instrument draws through it, never on the painter directly.
//
// It keeps a small graphics state (a stack of transforms), strokes and fills in
// panel coordinates, draws texts upright from their lower-left corner (also inside
// a rotation), and draws drop shadows of its own: what is drawn between
// beginShadow() and endShadow() goes to a layer whose blurred, offset silhouette is
// painted under it.
//
// Anything whose device position is not a finite number (a NaN or infinite value
// that reached a coordinate or an angle) is left undrawn, and so is anything that
// lies wholly outside what the device (or the open shadow layer) shows: a picture
// of one instrument passes the whole panel's drawing through a small view, and
// the rest would cost the painter its time for no pixel.
//
// Thread-safety: a canvas belongs to one drawing on one thread. Make one per drawing;
// it takes over the painter's transform for its lifetime and gives it back at the end.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <memory>
#include <vector>

#include "gauges/panel/GaugeLook.h"

namespace gaugecanvas {

/// A one-dimensional Gaussian of standard deviation `sigma`, normalised (drop shadows).
std::vector<float> gaussian(double sigma);
/// The part of `image` (pixels) whose alpha is not 0; empty when it is all clear.
QRect opaquePart(const QImage& image);

}  // namespace gaugecanvas

class QPainter;

class GaugeCanvas {
public:
    /// `view` is the part of the panel that the painter's device shows, in panel
    /// points: its lower-left corner is (view.x(), view.y()), and one point is one
    /// device-independent pixel. A whole panel W × H is QRectF(0, 0, W, H); a picture of
    /// one instrument passes that instrument's rectangle.
    GaugeCanvas(QPainter& painter, const QRectF& view);
    ~GaugeCanvas();
    GaugeCanvas(const GaugeCanvas&) = delete;
    GaugeCanvas& operator=(const GaugeCanvas&) = delete;

    // Graphics state: the current transform, saved and restored as a stack.
    void save();
    void restore();
    /// Turns what is drawn next about `centre`; positive angles turn counter-clockwise.
    void rotateAbout(QPointF centre, double degrees);

    void fillRect(const QRectF& rect, const QColor& colour);
    void strokeLine(QPointF from, QPointF to, const QColor& colour, double width = 1.0,
                    Qt::PenCapStyle cap = Qt::FlatCap);
    void strokeOval(const QRectF& rect, const QColor& colour, double width);
    void strokePath(const QPainterPath& path, const QColor& colour, double width);
    /// With a pen of the caller's (dashes, caps); its width is in panel points.
    void strokePath(const QPainterPath& path, const QPen& pen);
    /// Draws `text` upright in the current transform with the lower-left corner of its
    /// line box (the descent below the baseline) at `lowerLeft`.
    void drawText(QPointF lowerLeft, const QString& text, const QFont& font,
                  const QColor& colour = GaugeLook::black());
    static double textWidth(const QString& text, const QFont& font);

    /// Everything drawn from here to endShadow() casts `shadow`. The layer, and so the
    /// shadow, is cut to `area` (panel points), which keeps an instrument's shadow on
    /// its own background. One shadow at a time.
    void beginShadow(const QRectF& area, const DropShadow& shadow);
    void endShadow();

    /// A shadow for one block of drawing, when `on`.
    class Shadow {
    public:
        Shadow(GaugeCanvas& canvas, bool on, const QRectF& area);
        ~Shadow();
        Shadow(const Shadow&) = delete;
        Shadow& operator=(const Shadow&) = delete;

    private:
        GaugeCanvas& canvas_;
        bool on_;
    };

    /// The device position (y down, device-independent pixels) of a panel point under
    /// the current transform.
    QPointF toDevice(QPointF point) const;

private:
    QPainter& active();
    QTransform currentTransform() const;
    /// Whether `deviceBox` (the target's device-independent pixels) touches what the
    /// target, or the open layer, shows.
    bool visible(const QRectF& deviceBox) const;
    /// Whether `box` (panel points, current transform), grown by `margin` points,
    /// touches what is shown.
    bool reaches(const QRectF& box, double margin) const;

    /// A font's metrics, worked out once per canvas: every text asks for them, most
    /// texts of a picture of one instrument only to find that they lie outside it.
    struct TextMetrics {
        QFont font;
        double height = 0.0;
        double ascent = 0.0;
        double descent = 0.0;
        double maxWidth = 0.0;
    };
    const TextMetrics& metricsOf(const QFont& font);

    QPainter& target_;
    std::vector<TextMetrics> metrics_;
    QTransform painterTransform_;  ///< the painter's own, given back at the end
    QTransform base_;              ///< panel points → device pixels: the one y flip
    QTransform user_;              ///< rotations of the current graphics state
    std::vector<QTransform> saved_;
    QRectF deviceRect_;

    // The open shadow layer, if any.
    struct Layer;
    std::unique_ptr<Layer> layer_;
};
