#pragma once
// The antialiased coverage of a graph's solid lines, worked out without a painter.
//
// A general stroker joins every segment into one outline and hands it to a scanline
// filler whose cost grows with the edges that share a row; a long line of a few
// thousand short segments took milliseconds that way. A graph line needs less: each
// segment is a rectangle of the pen's width (flat caps), each bend gets the wedge of
// a miter join, cut off two pen widths out as a painter cuts it with a pen's
// default miter limit of 2, and the coverage of a pixel is the exact area those
// shapes cover in it, overlapping shapes counted once where they cover the pixel
// whole. The result stays within a few grey levels of what a painter strokes with
// the same pen, at a fraction of the cost.
//
// Coordinates are device pixels, y down. Whatever lies outside the mask is cut off.
//
// Thread-safety: a LineCoverage belongs to one drawing at a time.

#include <QPointF>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace graphraster {

class LineCoverage {
public:
    /// Starts an empty mask of `width` × `height` pixels.
    void reset(int width, int height);
    /// Adds the stroke of a polyline of `penWidth` pixels (fewer than two points: nothing).
    void strokePolyline(const QPointF* points, size_t count, double penWidth);
    /// Hands each pixel the strokes since the last take() cover to `visit(x, y, coverage)`
    /// (coverage above 0, at most 1) and empties the mask for the next strokes. Returns
    /// the pixels the strokes touched (empty when none).
    template <typename Visit>
    QRect take(Visit&& visit);
    /// A stroke of two points along a row or a column (a gust's dash) is a plain
    /// rectangle: hands `visit` its coverage as strokePolyline() and take() would,
    /// without the mask, and returns the pixels touched. False when the two points
    /// are not along a row or a column, or are not numbers.
    template <typename Visit>
    bool strokeStraight(QPointF a, QPointF b, double penWidth, QRect& touched, Visit&& visit) const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void join(QPointF p, QPointF before, QPointF after, double half);
    void polygon(const QPointF* v, int n);
    void edge(QPointF a, QPointF b);
    void clampedEdge(double x0, double y0, double x1, double y1);

    int width_ = 0;
    int height_ = 0;
    size_t stride_ = 0;  ///< width + 2: an edge at the right border adds past the last pixel
    /// Per pixel the signed area the edges leave in it; a row's running sum is the
    /// coverage. Kept all zero between take()s.
    std::vector<float> area_;
    int minX_ = 0, maxX_ = -1, minY_ = 0, maxY_ = -1;
};

/// Whether eight cells are all +0.
inline bool allClear(const float* cells) {
    std::uint64_t bits[4];
    std::memcpy(bits, cells, sizeof bits);
    return (bits[0] | bits[1] | bits[2] | bits[3]) == 0;
}

template <typename Visit>
QRect LineCoverage::take(Visit&& visit) {
    const int left = std::max(minX_, 0);
    const int right = std::min(maxX_, width_ - 1);
    QRect touched;
    if (maxY_ >= minY_ && right >= left) {
        touched = QRect(QPoint(left, minY_), QPoint(right, maxY_));
        for (int y = minY_; y <= maxY_; ++y) {
            float* row = area_.data() + static_cast<size_t>(y) * stride_;
            float sum = 0.0f;
            for (int x = left; x <= right; ++x) {
                // Outside the strokes the sum is nought and so are the cells: passed
                // over eight at a time, their bits looked at all at once (a cell that
                // is nought with its sign set is merely added, to the same effect).
                if (sum == 0.0f) {
                    while (x + 8 <= right + 1 && allClear(row + x)) x += 8;
                }
                if (x > right) break;
                sum += row[x];
                row[x] = 0.0f;
                const float c = std::min(std::abs(sum), 1.0f);
                if (c > 0.5f / 255.0f) visit(x, y, c);
            }
        }
    }
    // Cells past the last pixel only close the rows' sums.
    if (maxY_ >= minY_ && maxX_ > right) {
        for (int y = minY_; y <= maxY_; ++y) {
            float* row = area_.data() + static_cast<size_t>(y) * stride_;
            std::fill(row + std::max(right + 1, 0), row + stride_, 0.0f);
        }
    }
    minX_ = width_;
    maxX_ = -1;
    minY_ = height_;
    maxY_ = -1;
    return touched;
}

template <typename Visit>
bool LineCoverage::strokeStraight(QPointF a, QPointF b, double penWidth, QRect& touched,
                                  Visit&& visit) const {
    const bool across = a.y() == b.y();
    if (!across && a.x() != b.x()) return false;
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
        !std::isfinite(b.y()))
        return false;
    touched = QRect();
    const double half = penWidth / 2.0;
    if (!(half > 0.0) || a == b) return true;
    // The rectangle, cut to the mask.
    double left = across ? std::min(a.x(), b.x()) : a.x() - half;
    double right = across ? std::max(a.x(), b.x()) : a.x() + half;
    double top = across ? a.y() - half : std::min(a.y(), b.y());
    double bottom = across ? a.y() + half : std::max(a.y(), b.y());
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, static_cast<double>(width_));
    bottom = std::min(bottom, static_cast<double>(height_));
    if (!(right > left) || !(bottom > top)) return true;
    const int x0 = static_cast<int>(left);
    const int x1 = std::min(static_cast<int>(std::ceil(right)), width_) - 1;
    const int y0 = static_cast<int>(top);
    const int y1 = std::min(static_cast<int>(std::ceil(bottom)), height_) - 1;
    for (int y = y0; y <= y1; ++y) {
        const double down = std::min(bottom, y + 1.0) - std::max(top, static_cast<double>(y));
        for (int x = x0; x <= x1; ++x) {
            const double along = std::min(right, x + 1.0) - std::max(left, static_cast<double>(x));
            const float c = std::min(static_cast<float>(along * down), 1.0f);
            if (c > 0.5f / 255.0f) visit(x, y, c);
        }
    }
    if (x1 >= x0 && y1 >= y0) touched = QRect(QPoint(x0, y0), QPoint(x1, y1));
    return true;
}

}  // namespace graphraster
