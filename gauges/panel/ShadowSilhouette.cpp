#include "gauges/panel/ShadowSilhouette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "gauges/panel/GaugeCanvas.h"

namespace {

/// Four floats as one vector value (GCC and Clang vector extension): one SSE register.
typedef float Float4 __attribute__((vector_size(4 * sizeof(float))));

typedef int Int4 __attribute__((vector_size(4 * sizeof(int))));
typedef unsigned UInt4 __attribute__((vector_size(4 * sizeof(unsigned))));

/// Rows are kept in blocks of sixteen floats: four sums at once, whose additions
/// overlap instead of each waiting for the one before.
constexpr int kBlock = 16;
constexpr int kLanes = 4;

Float4 load(const float* at) {
    Float4 v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

/// out[0, kBlock) = the sum over j of weight[j] × from[j][offset + (0, kBlock)], added
/// for j from the first to the last. Each sum is kept in a register while its taps
/// are added, four vectors at once.
void sumBlock(float* out, const float* const* from, const float* weight, int count, int offset) {
    Float4 s0{}, s1{}, s2{}, s3{};
    for (int j = 0; j < count; ++j) {
        const float tap = weight[j];
        const float* in = from[j] + offset;
        s0 += tap * load(in);
        s1 += tap * load(in + kLanes);
        s2 += tap * load(in + 2 * kLanes);
        s3 += tap * load(in + 3 * kLanes);
    }
    std::memcpy(out, &s0, sizeof s0);
    std::memcpy(out + kLanes, &s1, sizeof s1);
    std::memcpy(out + 2 * kLanes, &s2, sizeof s2);
    std::memcpy(out + 3 * kLanes, &s3, sizeof s3);
}

/// Columns [begin, end) of a row; empty when begin == end.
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

namespace {

/// A silhouette worked out before, with everything it was worked out from.
struct Cached {
    QSize size;
    double sigma = 0.0;
    QColor colour;
    qreal dpr = 1.0;
    std::vector<uchar> alpha;  ///< the layer's alpha over the area, row by row
    QImage shade;
    unsigned long long used = 0;  ///< when last handed out; 0: never filled
};

/// Enough for every shadow of the whole panel: its second picture then finds all of
/// the first's, and the panel finds the dials' of their own pictures.
constexpr size_t kCachedShades = 32;

/// One set for the whole program: the panel's ticks run on whichever of the
/// global pool's threads is free, so a set per thread would hold the same
/// silhouettes once for every pool thread.
struct SharedShades {
    std::mutex mutex;
    std::array<Cached, kCachedShades> cache;  ///< guarded by mutex
    unsigned long long uses = 0;              ///< guarded by mutex

    /// The entry worked out from all of these, or null.
    Cached* find(const QSize& size, double sigma, const QColor& colour, qreal dpr,
                 const std::vector<uchar>& alpha) {
        for (Cached& c : cache) {
            if (c.used != 0 && c.size == size && c.sigma == sigma && c.colour == colour &&
                c.dpr == dpr && c.alpha == alpha)
                return &c;
        }
        return nullptr;
    }
};

SharedShades& sharedShades() {
    static SharedShades shades;
    return shades;
}

QImage blurred(const QImage& layer, const QRect& area, double sigma, const QColor& colour);

}  // namespace

QImage silhouette(const QImage& layer, const QRect& area, double sigma, const QColor& colour) {
    const int w = area.width();
    const int h = area.height();
    std::vector<uchar> alpha(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* line =
            reinterpret_cast<const QRgb*>(layer.constScanLine(area.y() + y)) + area.x();
        uchar* out = alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) out[x] = static_cast<uchar>(qAlpha(line[x]));
    }
    const qreal dpr = layer.devicePixelRatio();
    SharedShades& shades = sharedShades();
    {
        std::lock_guard lock(shades.mutex);
        if (Cached* c = shades.find(area.size(), sigma, colour, dpr, alpha)) {
            c->used = ++shades.uses;
            return c->shade;
        }
    }
    // Blurred without the lock: other threads' shadows need not wait for this one.
    const QImage shade = blurred(layer, area, sigma, colour);
    std::lock_guard lock(shades.mutex);
    Cached* slot = shades.find(area.size(), sigma, colour, dpr, alpha);
    if (!slot) {
        slot = &shades.cache.front();
        for (Cached& c : shades.cache) {
            if (c.used < slot->used) slot = &c;
        }
        slot->size = area.size();
        slot->sigma = sigma;
        slot->colour = colour;
        slot->dpr = dpr;
        slot->alpha = std::move(alpha);
        slot->shade = shade;
    }
    slot->used = ++shades.uses;
    return shade;
}

namespace {

QImage blurred(const QImage& layer, const QRect& area, double sigma, const QColor& colour) {
    const int w = area.width();
    const int h = area.height();
    const int x0 = area.x();
    const int y0 = area.y();
    const int stride = blockAbove(w);
    const auto at = [stride](std::vector<float>& buffer, int y) {
        return buffer.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
    };
    const std::array<float, 256>& fraction = alphaFractions();
    // Working buffers of this blur only: blurs are rare once the shadows are known,
    // and buffers kept per thread would stay behind on every thread of the pool.
    std::vector<float> a(static_cast<size_t>(stride) * static_cast<size_t>(h));
    std::vector<float> tmp;
    std::vector<float> row;
    std::vector<Span> across(static_cast<size_t>(h));  ///< what each row of tmp (or a) holds
    std::vector<Span> result(static_cast<size_t>(h));  ///< what each row of a holds
    if (sigma > 0.0) {
        const std::vector<float> k = gaussian(sigma);
        const int r = static_cast<int>(k.size() / 2);
        const int taps = static_cast<int>(k.size());
        // The row being blurred sits between r clear pixels on each side, so the inner
        // loops run without bounds tests; a clear pixel adds nothing to a sum, and each
        // sum still adds its taps from the first to the last.
        row.assign(static_cast<size_t>(stride + 2 * r), 0.0f);
        tmp.resize(static_cast<size_t>(stride) * static_cast<size_t>(h));
        std::vector<const float*> from(k.size());
        std::vector<float> weight(k.size());
        // Across a row, tap i reads i pixels further along the padded row.
        std::vector<const float*> horizontal(k.size());
        for (size_t i = 0; i < k.size(); ++i) horizontal[i] = row.data() + i;
        for (int y = 0; y < h; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y0 + y)) + x0;
            const Span drawn = alphaSpan(line, w);
            if (drawn.empty()) continue;
            for (int x = 0; x < w; ++x) row[static_cast<size_t>(x + r)] = fraction[qAlpha(line[x])];
            // Sums outside the drawn pixels' reach are 0; whole blocks round it outwards.
            const Span reached{blockBelow(std::max(0, drawn.begin - r)),
                               blockAbove(std::min(w, drawn.end + r))};
            float* out = at(tmp, y);
            std::fill_n(out, stride, 0.0f);
            for (int x = reached.begin; x < reached.end; x += kBlock)
                sumBlock(out + x, horizontal.data(), k.data(), taps, x);
            across[static_cast<size_t>(y)] = reached;
        }
        for (int y = 0; y < h; ++y) {
            float* out = at(a, y);
            std::fill_n(out, stride, 0.0f);
            // The rows this one's taps read; a clear row adds nothing and is skipped.
            int rows = 0;
            Span reached{stride, 0};
            for (int i = 0; i < taps; ++i) {
                const int source = y + i - r;
                if (source < 0 || source >= h) continue;
                const Span s = across[static_cast<size_t>(source)];
                if (s.empty()) continue;
                from[static_cast<size_t>(rows)] = at(tmp, source);
                weight[static_cast<size_t>(rows)] = k[static_cast<size_t>(i)];
                ++rows;
                reached = {std::min(reached.begin, s.begin), std::max(reached.end, s.end)};
            }
            for (int x = reached.begin; x < reached.end; x += kBlock)
                sumBlock(out + x, from.data(), weight.data(), rows, x);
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
            // Four at a time: the blur is never negative, and a non-negative value
            // rounds half up by adding a half and cutting the fraction, as qRound does.
            int x = s.begin;
            for (; x + kLanes <= end; x += kLanes) {
                Float4 alpha = load(in + x) * ca;
                alpha = alpha < 0.0f ? 0.0f : alpha;
                alpha = alpha > 1.0f ? 1.0f : alpha;
                const UInt4 a8 =
                    reinterpret_cast<UInt4>(__builtin_convertvector(alpha * 255.0f + 0.5f, Int4))
                    << 24;
                std::memcpy(line + x, &a8, sizeof a8);
            }
            for (; x < end; ++x) {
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

}  // namespace

}  // namespace gaugecanvas
