#include "gauges/graphs/LineRaster.h"

#include <algorithm>
#include <cmath>

namespace graphraster {

namespace {

double cross(QPointF a, QPointF b) {
    return a.x() * b.y() - a.y() * b.x();
}

/// floor() and ceil() of a number at or above nought: without SSE4.1 the library
/// calls are slow, and these run for every row an edge crosses.
int floorOf(double v) {
    return static_cast<int>(v);
}
int ceilOf(double v) {
    const int i = static_cast<int>(v);
    return i + (i < v ? 1 : 0);
}

/// Twice the signed area of a polygon.
double signedArea(const QPointF* v, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += cross(v[i], v[(i + 1) % n]);
    return sum;
}

}  // namespace

void LineCoverage::reset(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    stride_ = static_cast<size_t>(width_) + 2;
    // Kept zero by take(); cleared whole only when the size changes.
    const size_t cells = stride_ * static_cast<size_t>(height_);
    if (area_.size() != cells || maxX_ >= 0) area_.assign(cells, 0.0f);
    minX_ = width_;
    maxX_ = -1;
    minY_ = height_;
    maxY_ = -1;
}

void LineCoverage::strokePolyline(const QPointF* points, size_t count, double penWidth) {
    const double half = penWidth / 2.0;
    if (count < 2 || !(half > 0.0)) return;
    // Every shape is added turning the same way, so that overlaps add up rather than
    // cancel: the rectangles below all turn negatively.
    bool haveDirection = false;
    QPointF before;  // unit direction of the previous segment drawn
    for (size_t i = 0; i + 1 < count; ++i) {
        const QPointF p = points[i];
        const QPointF q = points[i + 1];
        const QPointF d = q - p;
        const double length = std::sqrt(d.x() * d.x() + d.y() * d.y());
        if (!(length > 1e-9) || !std::isfinite(length)) continue;
        const QPointF u = d / length;
        const QPointF n(-u.y() * half, u.x() * half);
        if (haveDirection) {
            const double turn = cross(before, u);
            const double along = before.x() * u.x() + before.y() * u.y();
            if (std::abs(turn) > 1e-12 || along < 0.0) join(p, before, u, half);
        }
        const QPointF quad[4] = {p + n, q + n, q - n, p - n};
        polygon(quad, 4);
        before = u;
        haveDirection = true;
    }
}

void LineCoverage::join(QPointF p, QPointF before, QPointF after, double half) {
    // The outer side of the bend: its two offset edges meet in front of the point.
    const double turn = cross(before, after);
    const double side = turn > 0.0 ? -1.0 : 1.0;
    const QPointF a = p + side * QPointF(-before.y() * half, before.x() * half);
    const QPointF b = p + side * QPointF(-after.y() * half, after.x() * half);
    // The miter reaches at most two pen widths past the end of the first edge; a
    // sharper bend has both edges carried that far on and joined straight across.
    const double limit = 4.0 * half;
    QPointF wedge[5];
    int corners = 0;
    wedge[corners++] = p;
    wedge[corners++] = a;
    bool mitered = false;
    if (std::abs(turn) > 1e-12) {
        const QPointF meet = a + before * (cross(b - a, after) / turn);
        const QPointF reach = meet - a;
        if (reach.x() * reach.x() + reach.y() * reach.y() <= limit * limit) {
            wedge[corners++] = meet;
            mitered = true;
        }
    }
    if (!mitered) {
        wedge[corners++] = a + before * limit;
        wedge[corners++] = b - after * limit;
    }
    wedge[corners++] = b;
    if (signedArea(wedge, corners) > 0.0) std::reverse(wedge, wedge + corners);
    polygon(wedge, corners);
}

void LineCoverage::polygon(const QPointF* v, int n) {
    for (int i = 0; i < n; ++i) edge(v[i], v[(i + 1) % n]);
}

void LineCoverage::edge(QPointF a, QPointF b) {
    if (a.y() == b.y()) return;
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
        !std::isfinite(b.y()))
        return;
    // Cut where the edge crosses the left or right border; the parts outside are
    // pressed onto the border, which keeps the coverage inside exact.
    const double w = width_;
    // Most edges lie inside: nothing to cut.
    if (a.x() >= 0.0 && a.x() <= w && b.x() >= 0.0 && b.x() <= w) {
        clampedEdge(a.x(), a.y(), b.x(), b.y());
        return;
    }
    double xs[4] = {a.x(), 0.0, 0.0, b.x()};
    double ys[4] = {a.y(), 0.0, 0.0, b.y()};
    int count = 1;
    double ts[2];
    int cuts = 0;
    for (double border : {0.0, w}) {
        if ((a.x() - border) * (b.x() - border) < 0.0)
            ts[cuts++] = (border - a.x()) / (b.x() - a.x());
    }
    if (cuts == 2 && ts[0] > ts[1]) std::swap(ts[0], ts[1]);
    for (int c = 0; c < cuts; ++c) {
        xs[count] = a.x() + ts[c] * (b.x() - a.x());
        ys[count] = a.y() + ts[c] * (b.y() - a.y());
        ++count;
    }
    xs[count] = b.x();
    ys[count] = b.y();
    for (int k = 0; k < count; ++k) {
        clampedEdge(std::clamp(xs[k], 0.0, w), ys[k], std::clamp(xs[k + 1], 0.0, w), ys[k + 1]);
    }
}

void LineCoverage::clampedEdge(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    float dir = 1.0f;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1.0f;
    }
    if (y1 <= 0.0 || y0 >= height_) return;
    const double dxdy = (x1 - x0) / (y1 - y0);
    const double w = width_;
    double x = x0;
    if (y0 < 0.0) {
        // Kept on the mask: rounding must not put it a hair left of the first column.
        x = std::clamp(x - y0 * dxdy, 0.0, w);
        y0 = 0.0;
    }
    const int first = floorOf(y0);
    const int end = y1 >= height_ ? height_ : ceilOf(y1);
    for (int y = first; y < end; ++y) {
        float* row = area_.data() + static_cast<size_t>(y) * stride_;
        const double dy = std::min(y + 1.0, y1) - std::max(static_cast<double>(y), y0);
        const double next = std::clamp(x + dxdy * dy, 0.0, w);
        const double d = dy * dir;
        const double lo = std::min(x, next);
        const double hi = std::max(x, next);
        const int loi = floorOf(lo);
        const double loFloor = loi;
        const int hii = ceilOf(hi);
        const double hiCeil = hii;
        int lastCell = loi + 1;
        if (hii <= loi + 1) {
            // Within one pixel: its share by the edge's mean position in it.
            const double m = 0.5 * (x + next) - loFloor;
            row[loi] += static_cast<float>(d - d * m);
            row[loi + 1] += static_cast<float>(d * m);
            if (m <= 0.0) lastCell = loi;
        } else {
            const double s = 1.0 / (hi - lo);
            const double loFrac = lo - loFloor;
            const double a0 = 0.5 * s * (1.0 - loFrac) * (1.0 - loFrac);
            const double hiFrac = hi - hiCeil + 1.0;
            const double am = 0.5 * s * hiFrac * hiFrac;
            row[loi] += static_cast<float>(d * a0);
            if (hii == loi + 2) {
                row[loi + 1] += static_cast<float>(d * (1.0 - a0 - am));
            } else {
                const double a1 = s * (1.5 - loFrac);
                row[loi + 1] += static_cast<float>(d * (a1 - a0));
                for (int xi = loi + 2; xi < hii - 1; ++xi) row[xi] += static_cast<float>(d * s);
                const double a2 = a1 + (hii - loi - 3) * s;
                row[hii - 1] += static_cast<float>(d * (1.0 - a2 - am));
            }
            row[hii] += static_cast<float>(d * am);
            lastCell = hii;
        }
        minX_ = std::min(minX_, loi);
        maxX_ = std::max(maxX_, lastCell);
        x = next;
    }
    if (end > first) {
        minY_ = std::min(minY_, first);
        maxY_ = std::max(maxY_, end - 1);
    }
}

}  // namespace graphraster
