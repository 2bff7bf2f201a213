#include "gauges/panel/ShadowSilhouette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "gauges/panel/GaugeCanvas.h"

namespace {

/// Eight floats as one vector value (GCC and Clang vector extension).
typedef float Float8 __attribute__((vector_size(8 * sizeof(float))));

constexpr int kBlock = 8;

/// out[x] += weight × in[x] for x below `count`, a multiple of eight.
void addScaled(float* out, const float* in, float weight, size_t count) {
    for (size_t x = 0; x < count; x += kBlock) {
        Float8 o;
        Float8 i;
        std::memcpy(&o, out + x, sizeof o);
        std::memcpy(&i, in + x, sizeof i);
        o += weight * i;
        std::memcpy(out + x, &o, sizeof o);
    }
}

/// Columns [begin, end) of a row, whole blocks of eight; empty when begin == end.
struct Span {
    int begin = 0;
    int end = 0;
    bool empty() const { return begin >= end; }
    int size() const { return end - begin; }
};

int blockBelow(int x) {
    return x / kBlock * kBlock;
}

int blockAbove(int x) {
    return (x + kBlock - 1) / kBlock * kBlock;
}

/// The first and one past the last pixel of `line` (`width` long) whose alpha is not
/// 0; empty when there is none. The middle of the row is not read.
Span alphaSpan(const QRgb* line, int width) {
    int first = 0;
    while (first < width && qAlpha(line[first]) == 0) ++first;
    if (first == width) return {};
    int last = width - 1;
    while (qAlpha(line[last]) == 0) --last;
    return {first, last + 1};
}

/// An alpha byte as the fraction it stands for: a table rather than a division per pixel.
const std::array<float, 256>& alphaFractions() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = i / 255.0f;
        return t;
    }();
    return table;
}

}  // namespace

namespace gaugecanvas {

QImage silhouette(const QImage& layer, const QRect& area, double sigma, const QColor& colour) {
    const int w = area.width();
    const int h = area.height();
    const int x0 = area.x();
    const int y0 = area.y();
    // Rows are kept in blocks of eight floats, added as vectors.
    const int stride = blockAbove(w);
    const auto at = [stride](std::vector<float>& buffer, int y) {
        return buffer.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
    };
    const std::array<float, 256>& fraction = alphaFractions();
    // Kept between shadows: a panel frame blurs several layers.
    thread_local std::vector<float> a;
    thread_local std::vector<float> tmp;
    thread_local std::vector<float> row;
    thread_local std::vector<Span> across;  ///< what each row of tmp (or a, unblurred) holds
    thread_local std::vector<Span> result;  ///< what each row of a holds
    a.resize(static_cast<size_t>(stride) * static_cast<size_t>(h));
    across.assign(static_cast<size_t>(h), Span{});
    result.assign(static_cast<size_t>(h), Span{});
    if (sigma > 0.0) {
        const std::vector<float> k = gaussian(sigma);
        const int r = static_cast<int>(k.size() / 2);
        const int taps = static_cast<int>(k.size());
        // The row being blurred sits between r clear pixels on each side, so the inner
        // loops run without bounds tests; a clear pixel adds nothing to a sum, and each
        // sum still adds its taps from the first to the last.
        row.assign(static_cast<size_t>(stride + 2 * r), 0.0f);
        tmp.resize(static_cast<size_t>(stride) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y0 + y)) + x0;
            const Span drawn = alphaSpan(line, w);
            if (drawn.empty()) continue;
            for (int x = 0; x < w; ++x) row[static_cast<size_t>(x + r)] = fraction[qAlpha(line[x])];
            // Sums outside the drawn pixels' reach are 0; whole blocks round it outwards.
            const Span reached{blockBelow(std::max(0, drawn.begin - r)),
                               blockAbove(std::min(w, drawn.end + r))};
            float* out = at(tmp, y) + reached.begin;
            std::fill_n(out, reached.size(), 0.0f);
            for (int i = 0; i < taps; ++i) {
                addScaled(out, row.data() + reached.begin + i, k[static_cast<size_t>(i)],
                          static_cast<size_t>(reached.size()));
            }
            across[static_cast<size_t>(y)] = reached;
        }
        for (int y = 0; y < h; ++y) {
            float* out = at(a, y);
            std::fill_n(out, stride, 0.0f);
            Span reached{stride, 0};
            for (int i = 0; i < taps; ++i) {
                const int from = y + i - r;
                if (from < 0 || from >= h) continue;
                const Span s = across[static_cast<size_t>(from)];
                if (s.empty()) continue;
                addScaled(out + s.begin, at(tmp, from) + s.begin, k[static_cast<size_t>(i)],
                          static_cast<size_t>(s.size()));
                reached = {std::min(reached.begin, s.begin), std::max(reached.end, s.end)};
            }
            result[static_cast<size_t>(y)] = reached;
        }
    } else {
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y0 + y)) + x0;
            float* out = at(a, y);
            for (int x = 0; x < w; ++x) out[x] = fraction[qAlpha(line[x])];
            result[static_cast<size_t>(y)] = alphaSpan(line, w);
        }
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(layer.devicePixelRatio());
    const float ca = colour.alphaF();
    const float cr = colour.redF();
    const float cg = colour.greenF();
    const float cb = colour.blueF();
    // Black (the usual shade) has no colour to round: only its alpha is worked out.
    const bool black = cr == 0.0f && cg == 0.0f && cb == 0.0f;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // A clear pixel of the blur tints to 0 in every channel.
        std::fill_n(line, w, QRgb(0));
        const Span s = result[static_cast<size_t>(y)];
        const float* in = at(a, y);
        const int end = std::min(s.end, w);
        if (black) {
            for (int x = s.begin; x < end; ++x) {
                const float alpha = std::clamp(in[x] * ca, 0.0f, 1.0f);
                line[x] = qRgba(0, 0, 0, qRound(alpha * 255.0f));
            }
            continue;
        }
        for (int x = s.begin; x < end; ++x) {
            const float alpha = std::clamp(in[x] * ca, 0.0f, 1.0f);
            line[x] = qRgba(qRound(cr * alpha * 255.0f), qRound(cg * alpha * 255.0f),
                            qRound(cb * alpha * 255.0f), qRound(alpha * 255.0f));
        }
    }
    return out;
}

}  // namespace gaugecanvas
