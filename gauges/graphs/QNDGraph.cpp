#include "gauges/graphs/QNDGraph.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

#include "gauges/graphs/GraphPlot.h"
#include "gauges/graphs/GraphTexts.h"
#include "gauges/graphs/LineRaster.h"
#include "gauges/jpeg/JpegWriter.h"
#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/SourceOver.h"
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

using StrokeGroup = graphplot::PlotStroke;

/// The pieces of a group that draw anything. A painter lays the pieces of one path
/// (a gust's dashes) one over another, as separate strokes: where they overlap in
/// part, the shade is that of strokes laid over each other, not of their union.
size_t piecesOf(const StrokeGroup& group) {
    return static_cast<size_t>(
        std::count_if(group.polylines.begin(), group.polylines.end(),
                      [](const std::vector<QPointF>& polyline) { return polyline.size() >= 2; }));
}

/// Dotted runs need the painter's dash pattern.
bool paintedByPainter(const StrokeGroup& group) {
    return group.dotted;
}

bool finitePoint(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

/// Four floats worked side by side: each lane rounds every product and every sum
/// as a float of its own would, so a sum gathered four at a time is the same to
/// the bit as one gathered alone.
using Float4 = float __attribute__((vector_size(16)));

Float4 loadFloat4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void storeFloat4(float* p, Float4 v) {
    std::memcpy(p, &v, sizeof v);
}

/// Spans of columns [first, last] of one row, in order and apart.
struct Span {
    int first;
    int last;
};

/// Adds [first, last] to spans ordered by their start, merged where they touch.
void addSpan(std::vector<Span>& spans, int first, int last) {
    if (!spans.empty() && first <= spans.back().last + 1) {
        spans.back().last = std::max(spans.back().last, last);
    } else {
        spans.push_back({first, last});
    }
}

/// The drop shadow of the pixels `area` of `layer` (its alpha): blurred with `sigma`
/// and tinted with `colour`. Hands each pixel of it that is not clear to
/// `put(x, y, pixel)` (premultiplied, relative to `area`), row by row, left to right.
///
/// A line lights few of the pixels around it, so each pass works only where a sum
/// can have a term that is not zero: the columns within the kernel's reach of a lit
/// pixel, row by row. Each sum still gathers its terms in the order of their source
/// pixels (left to right, then top to bottom); the terms left out are all zero, so
/// every sum is what the whole rows give.
template <typename Put>
void shadowPixels(const QImage& layer, const QRect& area, double sigma, const QColor& colour,
                  Put&& put) {
    const int w = area.width();
    const int h = area.height();
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    // All zero between shadows: only the spans written are put back, which is far
    // less than the whole area around a line.
    thread_local std::vector<float> across;
    if (across.size() < n) across.resize(n, 0.0f);
    const std::vector<float> k =
        sigma > 0.0 ? gaugecanvas::gaussian(sigma) : std::vector<float>{1.0f};
    const int r = static_cast<int>(k.size() / 2);
    thread_local std::vector<float> row;
    // Per row, the columns the horizontal pass reaches: spans[rowStart[y] .. rowStart[y + 1]).
    thread_local std::vector<Span> spans;
    thread_local std::vector<size_t> rowStart;
    if (row.size() < static_cast<size_t>(w)) row.resize(static_cast<size_t>(w), 0.0f);
    spans.clear();
    rowStart.assign(static_cast<size_t>(h) + 1, 0);
    const auto rowSpans = [&](int y) {
        return std::pair(spans.data() + rowStart[static_cast<size_t>(y)],
                         spans.data() + rowStart[static_cast<size_t>(y) + 1]);
    };
    for (int y = 0; y < h; ++y) {
        rowStart[static_cast<size_t>(y)] = spans.size();
        const QRgb* line =
            reinterpret_cast<const QRgb*>(layer.constScanLine(area.y() + y)) + area.x();
        const size_t before = spans.size();
        // `row` is all zero between rows: only the lit pixels are written, and put
        // back once the row is done. Clear pixels are passed over eight at a time.
        for (int x = 0; x < w; ++x) {
            while (x + 8 <= w && (line[x] | line[x + 1] | line[x + 2] | line[x + 3] | line[x + 4] |
                                  line[x + 5] | line[x + 6] | line[x + 7]) == 0)
                x += 8;
            if (x >= w) break;
            const int a = qAlpha(line[x]);
            if (a == 0) continue;
            row[static_cast<size_t>(x)] = static_cast<float>(a) / 255.0f;
            const int first = std::max(0, x - r);
            const int last = std::min(w - 1, x + r);
            if (spans.size() > before && first <= spans.back().last + 1) {
                spans.back().last = last;
            } else {
                spans.push_back({first, last});
            }
        }
        float* out = across.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        const float* lit = row.data();
        for (size_t s = before; s < spans.size(); ++s) {
            const Span span = spans[s];
            int x = span.first;
            while (x <= span.last) {
                // Four sums at once where every term of all four lies inside the row.
                if (x >= r && x + 3 <= span.last && x + 3 + r < w) {
                    Float4 sum{};
                    for (int i = r; i >= -r; --i)
                        sum += loadFloat4(lit + (x - i)) * k[static_cast<size_t>(i + r)];
                    storeFloat4(out + x, sum);
                    x += 4;
                    continue;
                }
                float sum = 0.0f;
                for (int i = r; i >= -r; --i) {
                    if (x - i >= 0 && x - i < w) sum += lit[x - i] * k[static_cast<size_t>(i + r)];
                }
                out[x] = sum;
                ++x;
            }
        }
        for (size_t s = before; s < spans.size(); ++s)
            std::fill(row.begin() + spans[s].first, row.begin() + spans[s].last + 1, 0.0f);
    }
    rowStart[static_cast<size_t>(h)] = spans.size();

    const float ca = colour.alphaF();
    const float cr = colour.redF();
    const float cg = colour.greenF();
    const float cb = colour.blueF();
    const bool black = cr == 0.0f && cg == 0.0f && cb == 0.0f;
    thread_local std::vector<Span> merged;
    thread_local std::vector<Span> joined;
    thread_local std::vector<float> sumsRow;
    if (sumsRow.size() < static_cast<size_t>(w)) sumsRow.resize(static_cast<size_t>(w), 0.0f);
    float* const sums = sumsRow.data();
    // The rows that reach row y, in order; a row without spans is all zero.
    thread_local std::vector<const float*> sources;
    thread_local std::vector<float> weights;
    for (int y = 0; y < h; ++y) {
        merged.clear();
        sources.clear();
        weights.clear();
        for (int source = std::max(0, y - r); source <= std::min(h - 1, y + r); ++source) {
            const auto [begin, end] = rowSpans(source);
            if (begin == end) continue;
            sources.push_back(across.data() + static_cast<size_t>(source) * static_cast<size_t>(w));
            weights.push_back(k[static_cast<size_t>(y - source + r)]);
            // Each row's spans are in order already: the reach so far and this row's
            // are merged as two ordered lists, far cheaper than sorting them all.
            joined.clear();
            const Span* a = merged.data();
            const Span* const aEnd = a + merged.size();
            const Span* b = begin;
            while (a != aEnd || b != end) {
                const Span& next = (b == end || (a != aEnd && a->first <= b->first)) ? *a++ : *b++;
                addSpan(joined, next.first, next.last);
            }
            merged.swap(joined);
        }
        if (merged.empty()) continue;
        const size_t rows = sources.size();
        for (const Span& span : merged) {
            // Each sum gathers its rows top to bottom, as adding the rows one after
            // another did; a term outside a row's spans is nought and changes nothing.
            int at = span.first;
            for (; at + 3 <= span.last; at += 4) {
                Float4 sum{};
                for (size_t j = 0; j < rows; ++j) sum += loadFloat4(sources[j] + at) * weights[j];
                storeFloat4(sums + at, sum);
            }
            for (; at <= span.last; ++at) {
                float sum = 0.0f;
                for (size_t j = 0; j < rows; ++j) sum += sources[j][at] * weights[j];
                sums[at] = sum;
            }
            for (int x = span.first; x <= span.last; ++x) {
                const float alpha = std::clamp(sums[x] * ca, 0.0f, 1.0f);
                if (alpha == 0.0f) continue;
                // A black shadow (the usual one) has nought in every colour channel.
                const QRgb pixel =
                    black ? qRgba(0, 0, 0, qRound(alpha * 255.0f))
                          : qRgba(qRound(cr * alpha * 255.0f), qRound(cg * alpha * 255.0f),
                                  qRound(cb * alpha * 255.0f), qRound(alpha * 255.0f));
                if (qAlpha(pixel) != 0) put(x, y, pixel);
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        float* written = across.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        const auto [begin, end] = rowSpans(y);
        for (const Span* span = begin; span != end; ++span)
            std::fill(written + span->first, written + span->last + 1, 0.0f);
    }
}

/// The drop shadow of shadowPixels() as an image of `area`'s size.
QImage shadowOf(const QImage& layer, const QRect& area, double sigma, const QColor& colour) {
    QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(layer.devicePixelRatio());
    out.fill(0u);
    uchar* const bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    shadowPixels(layer, area, sigma, colour, [&](int x, int y, QRgb pixel) {
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = pixel;
    });
    return out;
}

/// The drop shadow of shadowPixels() laid straight over the opaque `dst`, the corner
/// of `area` at `at`, within `clip`: what layOver() does with shadowOf()'s image,
/// without the image.
void layShadowOver(QImage& dst, const QImage& layer, const QRect& area, double sigma,
                   const QColor& colour, QPoint at, const QRect& clip) {
    const QRect target = QRect(at, area.size()) & clip & dst.rect();
    if (target.isEmpty()) return;
    uchar* const bits = dst.bits();
    const qsizetype stride = dst.bytesPerLine();
    // The part of the shadow that lands on the target, relative to `area`.
    const int left = target.left() - at.x();
    const int right = target.right() - at.x();
    const int top = target.top() - at.y();
    const int bottom = target.bottom() - at.y();
    shadowPixels(layer, area, sigma, colour, [&](int x, int y, QRgb pixel) {
        if (x >= left && x <= right && y >= top && y <= bottom)
            gaugecanvas::blendOver(
                reinterpret_cast<QRgb*>(bits + (at.y() + y) * stride)[at.x() + x], pixel);
    });
}

/// The solid lines of one quantity drawn on an image: their coverage worked out
/// here (LineRaster.h) into a layer of their own, which casts the drop shadow and is
/// laid over the graph as a shadow layer of the canvas would be. Groups, and the
/// pieces of one group, add up as separate strokes of one colour would. The
/// polylines come from `groups`, or else from `flat` (solid, in its order).
void drawLinesOnImage(QPainter& target, QImage* opaque, const GaugeCanvas& canvas,
                      const QRectF& bounds, double dpr, const GraphSettings& s,
                      const std::vector<StrokeGroup>& groups, const graphplot::FlatPolylines* flat,
                      const QColor& line, const QColor& missing, const DropShadow& shadow) {
    const QPointF corner1 = canvas.toDevice(bounds.topLeft());
    const QPointF corner2 = canvas.toDevice(bounds.bottomRight());
    if (!finitePoint(corner1) || !finitePoint(corner2)) return;
    const QPaintDevice* device = target.device();
    const QRect deviceRect(0, 0, static_cast<int>(device->width() / dpr),
                           static_cast<int>(device->height() / dpr));
    const QRect rect = QRectF(corner1, corner2).normalized().toAlignedRect() & deviceRect;
    if (rect.isEmpty()) return;
    const QSize pixels = (QSizeF(rect.size()) * dpr).toSize();
    const int width = pixels.width();

    // Panel points to layer pixels.
    const QPointF origin = canvas.toDevice(QPointF(0.0, 0.0));
    const QPointF ex = canvas.toDevice(QPointF(1.0, 0.0)) - origin;
    const QPointF ey = canvas.toDevice(QPointF(0.0, 1.0)) - origin;
    const QPointF shift = origin - QPointF(rect.topLeft());
    const auto toLayer = [&](QPointF p) { return (shift + p.x() * ex + p.y() * ey) * dpr; };

    // Kept clear between lines: a line's own layer, allocated and filled for each, cost
    // more than its strokes. What a line draws is cleared again on the way out. Only
    // a picture's size is kept; a large window's layer is made for its line alone.
    constexpr qint64 kKeptPixels = 1024 * 1024;
    const bool keep = qint64(pixels.width()) * pixels.height() <= kKeptPixels;
    thread_local QImage kept;
    QImage own;
    if (keep && (kept.size() != pixels || kept.format() != QImage::Format_ARGB32_Premultiplied)) {
        kept = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        kept.fill(Qt::transparent);
    }
    if (!keep) {
        own = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        own.fill(Qt::transparent);
    }
    QImage& layer = keep ? kept : own;
    layer.setDevicePixelRatio(dpr);
    struct ClearOnLeaving {
        QImage& layer;
        QRect dirty;
        bool whole = false;
        bool kept = true;
        ~ClearOnLeaving() {
            if (!kept || layer.isNull()) return;
            if (whole) {
                layer.fill(Qt::transparent);
                return;
            }
            const QRect rows = dirty & layer.rect();
            for (int y = rows.top(); y <= rows.bottom(); ++y) {
                std::memset(reinterpret_cast<QRgb*>(layer.scanLine(y)) + rows.left(), 0,
                            static_cast<size_t>(rows.width()) * sizeof(QRgb));
            }
        }
    } clearing{layer, {}, false, keep};
    uchar* const layerBits = layer.bits();
    const qsizetype layerStride = layer.bytesPerLine();
    const float lineAlpha = static_cast<float>(line.alphaF());
    const float cr = static_cast<float>(line.redF()) * 255.0f;
    const float cg = static_cast<float>(line.greenF()) * 255.0f;
    const float cb = static_cast<float>(line.blueF()) * 255.0f;
    const auto pixelOf = [&](float a) {
        return qRgba(static_cast<int>(cr * a + 0.5f), static_cast<int>(cg * a + 0.5f),
                     static_cast<int>(cb * a + 0.5f), static_cast<int>(255.0f * a + 0.5f));
    };
    // Alpha of the line's colour per layer pixel, as strokes laid one over another;
    // a line of one solid stroke (the usual one) goes straight into the layer.
    const size_t strokes =
        flat ? flat->pieces()
             : std::accumulate(groups.begin(), groups.end(), size_t{0},
                               [](size_t n, const StrokeGroup& g) {
                                   return paintedByPainter(g) ? n : n + piecesOf(g);
                               });
    const bool oneStroke = strokes == 1;
    thread_local std::vector<float> alpha;
    thread_local graphraster::LineCoverage mask;
    thread_local std::vector<QPointF> points;
    if (!oneStroke)
        alpha.assign(static_cast<size_t>(width) * static_cast<size_t>(pixels.height()), 0.0f);
    mask.reset(width, pixels.height());
    const auto layAlone = [&](int x, int y, float c) {
        // Over nothing: the same alpha as laid over a clear pixel below.
        const float a = lineAlpha * c;
        if (a > 0.0f) reinterpret_cast<QRgb*>(layerBits + y * layerStride)[x] = pixelOf(a);
    };
    const auto layOverOthers = [&](int x, int y, float c) {
        float& a =
            alpha[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        a += lineAlpha * c * (1.0f - a);
    };
    const double penWidth = s.lineWidth * dpr;
    // One stroke of `points`, laid by `lay`.
    const auto strokeOne = [&](auto& lay) {
        QRect touched;
        if (points.size() == 2 && mask.strokeStraight(points[0], points[1], penWidth, touched, lay))
            return touched;
        mask.strokePolyline(points.data(), points.size(), penWidth);
        return mask.take(lay);
    };
    QRect drawn;
    const auto strokePiece = [&](const QPointF* first, size_t count) {
        if (count < 2) return;
        // A point that is no number is left out, as a painter's path leaves it.
        points.clear();
        for (const QPointF* p = first; p != first + count; ++p) {
            if (finitePoint(*p)) points.push_back(toLayer(*p));
        }
        if (oneStroke) {
            drawn |= strokeOne(layAlone);
        } else {
            drawn |= strokeOne(layOverOthers);
        }
    };
    bool painted = false;
    if (flat) {
        for (size_t k = 0; k < flat->starts.size(); ++k) strokePiece(flat->begin(k), flat->size(k));
    }
    for (const StrokeGroup& group : groups) {
        if (paintedByPainter(group)) {
            painted = true;
            clearing.whole = true;
            continue;
        }
        for (const std::vector<QPointF>& polyline : group.polylines)
            strokePiece(polyline.data(), polyline.size());
    }

    clearing.dirty = drawn;
    if (!oneStroke && !drawn.isEmpty()) {
        for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(layer.scanLine(y));
            const float* in = alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int x = drawn.left(); x <= drawn.right(); ++x) {
                const float a = in[x];
                if (a <= 0.0f) continue;
                out[x] = pixelOf(a);
            }
        }
    }
    if (painted) {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setTransform(QTransform(ex.x(), ex.y(), ey.x(), ey.y(), shift.x(), shift.y()));
        for (const StrokeGroup& group : groups) {
            if (!paintedByPainter(group)) continue;
            QPainterPath path;
            for (const std::vector<QPointF>& polyline : group.polylines) {
                if (polyline.size() < 2) continue;
                path.moveTo(polyline.front());
                for (size_t k = 1; k < polyline.size(); ++k) path.lineTo(polyline[k]);
            }
            const QColor colour = group.missingColour ? missing : line;
            if (group.dotted) {
                p.strokePath(path, dashedPen(colour, s.lineWidth, {1.0, 2.0}));
            } else {
                QPen pen(colour, s.lineWidth);
                pen.setCapStyle(Qt::FlatCap);
                pen.setJoinStyle(Qt::MiterJoin);
                p.strokePath(path, pen);
            }
        }
        p.end();
        drawn = gaugecanvas::opaquePart(layer);
    }
    if (drawn.isEmpty()) return;

    const QPointF offset(shadow.offset.x(), -shadow.offset.y());
    // Whole pixels onto the picture's own opaque image: laid over here, as the painter
    // would lay them.
    const bool byHand = opaque && opaque->format() == QImage::Format_RGB32 && dpr == 1.0 &&
                        target.compositionMode() == QPainter::CompositionMode_SourceOver &&
                        target.opacity() == 1.0 && offset == offset.toPoint();
    if (!byHand) {
        target.save();
        target.resetTransform();
        target.setClipRect(rect);
    }
    if (s.shadows) {
        // A blur radius of r points spreads like a Gaussian of r / 2 points.
        const double sigma = shadow.blurRadius / 2.0 * dpr;
        const int reach = sigma > 0.0 ? std::max(1, static_cast<int>(std::ceil(3.0 * sigma))) : 0;
        const QRect area =
            drawn.adjusted(-reach, -reach, reach, reach) & QRect(QPoint(0, 0), layer.size());
        if (byHand) {
            layShadowOver(*opaque, layer, area, sigma, shadow.colour,
                          rect.topLeft() + area.topLeft() + offset.toPoint(), rect);
        } else {
            target.drawImage(QPointF(rect.topLeft()) + QPointF(area.topLeft()) / dpr + offset,
                             shadowOf(layer, area, sigma, shadow.colour));
        }
    }
    if (byHand) {
        gaugecanvas::layOver(*opaque, layer, drawn, rect.topLeft() + drawn.topLeft(), rect);
        return;
    }
    const QPointF drawnAt = QPointF(rect.topLeft()) + QPointF(drawn.topLeft()) / dpr;
    target.drawImage(QRectF(drawnAt, QSizeF(drawn.size()) / dpr), layer, drawn);
    target.restore();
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
    QPainter* painter = nullptr;
    /// The image painted, when the drawing covers it whole (render()).
    QImage* image = nullptr;
    /// The image is not filled yet: the background fills it (white) before anything
    /// else is drawn, unless it copies a whole kept background over it.
    bool unfilled = false;
    /// The fill under everything.
    QColor under;
    /// x of each vertical line of this drawing's grid, NaN where none was drawn.
    std::vector<double> midnights;
    /// The axis ranges asked so far: a drawing asks for a few of them several times
    /// (its line, its key), and every answer comes from the same records.
    struct AskedAxis {
        DataTypeCode code;
        AxisScope scope;
        int location;
        AxisPair range;
    };
    std::vector<AskedAxis> axes;
};

bool QNDGraph::BackgroundKey::operator==(const BackgroundKey& o) const {
    // Bit for bit: a grid line that is not drawn is NaN.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return pixels == o.pixels && same(pixelRatio, o.pixelRatio) && bounds == o.bounds &&
           under == o.under && background == o.background &&
           std::equal(midnights.begin(), midnights.end(), o.midnights.begin(), o.midnights.end(),
                      same) &&
           std::equal(labels.begin(), labels.end(), o.labels.begin(), o.labels.end(),
                      [&](const graphgrid::Label& a, const graphgrid::Label& b) {
                          return same(a.x, b.x) && a.text == b.text;
                      });
}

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
    draw(painter, QRectF(0.0, 0.0, size.width(), size.height()), &image, false);
    return image;
}

QByteArray QNDGraph::encodeJPEG(const QImage& image) {
    return picturejpeg::encode(image, 90);
}

QByteArray QNDGraph::getAsJPEG(QSize size) {
    // Its pixels are wanted only until they are encoded: one image serves picture
    // after picture, and its white fill waits for the background, which mostly copies
    // a kept background over the whole of it instead.
    if (picture_.size() != size || picture_.format() != QImage::Format_RGB32 ||
        picture_.devicePixelRatio() != 1.0)
        picture_ = QImage(size, QImage::Format_RGB32);
    if (picture_.isNull()) return encodeJPEG(render(size));
    {
        QPainter painter(&picture_);
        draw(painter, QRectF(0.0, 0.0, size.width(), size.height()), &picture_, true);
    }
    return encodeJPEG(picture_);
}

void QNDGraph::draw(QPainter& painter, const QRectF& bounds) {
    draw(painter, bounds, nullptr, false);
}

void QNDGraph::draw(QPainter& painter, const QRectF& bounds, QImage* image, bool unfilled) {
    GaugeCanvas canvas(painter, bounds);
    Drawing d(canvas, bounds);
    d.painter = &painter;
    d.image = image;
    d.unfilled = image && unfilled;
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
            if (const std::optional<double> scrolled = data->dateOfIndex(d.scroll))
                d.scrolledDate = *scrolled;
        }
        break;
    }

    // The extremes of this drawing's own period. The fill under everything comes with
    // the background, the first thing every drawing paints.
    d.under = d.web ? webBackground() : s.background;
    d.text = textColourFor(d.under);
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

AxisPair QNDGraph::axisOf(Drawing& d, DataTypeCode code, AxisScope scope, int location) {
    for (const Drawing::AskedAxis& a : d.axes) {
        if (a.code == code && a.scope == scope && a.location == location) return a.range;
    }
    const AxisPair range = host_.axisRange(code, scope, d.web, location, d.extremes);
    d.axes.push_back({code, scope, location, range});
    return range;
}

float QNDGraph::minMaxTempOrDew(Drawing& d, DataTypeCode code, bool wantMin) {
    const auto rangeOf = [&](DataTypeCode c) {
        return axisOf(d, c, AxisScope::Aggregate, d.webLocation);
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
        AxisPair a = axisOf(d, code, AxisScope::Location, location);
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
    const double pixelRatio = d.pixelRatio > 0.0 ? d.pixelRatio : 1.0;
    QColor line = s.colours[static_cast<size_t>(location)];
    line.setAlphaF(s.foregroundAlpha * (code == DataType::Gust ? 0.7f : 1.0f));
    QColor missing = s.missingColour;
    missing.setAlphaF(1.0f);
    DropShadow shadow = GaugeLook::dropShadow();
    shadow.colour = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f);
    const QPaintDevice* device = d.painter ? d.painter->device() : nullptr;
    const bool onImage = device && device->devType() == QInternal::Image;

    // A month of gusts is tens of thousands of dashes: laid from one array rather than
    // a vector for each.
    if (onImage) {
        if (const std::optional<graphplot::FlatPolylines> dashes =
                graphplot::plotDashes(*data, request, *frame)) {
            if (dashes->starts.empty()) return;
            drawLinesOnImage(*d.painter, d.image, d.canvas, d.bounds, pixelRatio, s, {}, &*dashes,
                             line, missing, shadow);
            return;
        }
    }
    // Joined and cut to the device columns already: a long line draws what its
    // pixels can show.
    const std::vector<StrokeGroup> groups =
        graphplot::plotDrawnLine(*data, request, *frame, pixelRatio);
    if (groups.empty()) return;
    if (onImage) {
        drawLinesOnImage(*d.painter, d.image, d.canvas, d.bounds, pixelRatio, s, groups, nullptr,
                         line, missing, shadow);
        return;
    }
    if (s.shadows) d.canvas.beginShadow(d.bounds, shadow);
    for (const StrokeGroup& group : groups) {
        QPainterPath path;
        for (const std::vector<QPointF>& polyline : group.polylines) {
            if (polyline.size() < 2) continue;
            path.moveTo(polyline.front());
            for (size_t k = 1; k < polyline.size(); ++k) path.lineTo(polyline[k]);
        }
        const QColor colour = group.missingColour ? missing : line;
        if (path.isEmpty()) continue;
        if (group.dotted) {
            d.canvas.strokePath(path, dashedPen(colour, s.lineWidth, {1.0, 2.0}));
        } else {
            QPen pen(colour, s.lineWidth);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            d.canvas.strokePath(path, pen);
        }
    }
    if (s.shadows) d.canvas.endShadow();
}

void QNDGraph::drawBackground(Drawing& d) {
    const QRectF& b = d.bounds;
    const GraphSettings& s = d.settings;
    d.text = textColourFor(s.background);
    const int scale = graphplot::effectiveScale(s.scale);
    d.midnights = graphgrid::verticalLines(b, scale == 1 ? 4 : scale, d.scrolledDate);
    std::vector<graphgrid::Label> labels;
    if (d.scrolledDate) {  // else no location has data: no dates to show
        labels = graphgrid::timeLabels(b, scale, *d.scrolledDate, d.midnights, s.timeUnits == 1,
                                       formats());
    }

    // A set of pictures (and each new minute's) shares the background: everything its
    // pixels depend on is in the key, the texts and places of the labels included.
    BackgroundKey key;
    const bool reusable = d.image && d.painter && d.image->devType() == QInternal::Image;
    if (reusable) {
        key = {d.image->size(), d.image->devicePixelRatio(), b, d.under, s.background, d.midnights,
               labels};
        if (background_ && background_->key == key) {
            QPainter& p = *d.painter;
            const QImage& kept = background_->pixels;
            // The same pixels in the same layout: copied as they are, which is what a
            // drawing in Source mode without a clip comes to.
            if (!p.hasClipping() && d.image->isDetached() && kept.format() == d.image->format() &&
                kept.size() == d.image->size() && kept.bytesPerLine() == d.image->bytesPerLine()) {
                std::memcpy(d.image->bits(), kept.constBits(),
                            static_cast<size_t>(kept.sizeInBytes()));
                d.unfilled = false;
                return;
            }
            p.save();
            p.resetTransform();
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPointF(0.0, 0.0), background_->pixels);
            p.restore();
            d.unfilled = false;
            return;
        }
    }
    if (d.unfilled) {
        d.image->fill(Qt::white);
        d.unfilled = false;
    }

    d.canvas.fillRect(b, d.under);
    d.canvas.fillRect(b, s.background);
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

    drawDayLines(d);
    for (const graphgrid::Label& label : labels)
        d.canvas.drawText(QPointF(label.x, b.y()), label.text, font_, d.text);
    if (reusable) background_ = Background{std::move(key), d.image->copy()};
}

void QNDGraph::drawDayLines(Drawing& d) {
    const QRectF& b = d.bounds;
    QPainterPath path;
    for (double x : d.midnights) {
        if (std::isnan(x)) continue;
        path.moveTo(x, b.y() + 14.0);
        path.lineTo(x, b.y() + b.height() - 20.0);
    }
    d.canvas.strokePath(path, dashedPen(d.text, 0.5, {1.0, 1.0}));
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
        range = axisOf(d, code, AxisScope::Location, 0);
    } else if (code == DataType::SolarRadiation || code == DataType::UVIndex) {
        range = axisOf(d, code, AxisScope::Location, 0);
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
