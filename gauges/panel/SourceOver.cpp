/*
 * Composites premultiplied pixels row by row. layOver() clips the target once, then takes each row
 * four pixels at a time where SSE2 is compiled in and leaves the remainder to blendOver(). Both
 * ways round alike, so a pixel's result does not depend on where in the row it fell.
 */
#include "gauges/panel/SourceOver.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gaugecanvas {

namespace {

#if defined(__SSE2__)
/// blendOver() of four pixels side by side: each colour byte of `dst` times
/// 255 − the source's alpha, rounded as byteMul() rounds (16 bits hold every sum),
/// plus the source.
inline __m128i blendOver4(__m128i dst, __m128i src) {
    const __m128i mask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x0080);
    __m128i inverse = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(src, 24));
    // Copies the factor into the upper half of each pixel, so that both 16-bit lanes are
    // multiplied by it: alpha 0x40 gives 0x00bf00bf.
    inverse = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
    __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(dst, 8), inverse);
    __m128i rb = _mm_mullo_epi16(_mm_and_si128(dst, mask), inverse);
    // Adding the product's own high byte and a half before the shift divides by 255 with rounding.
    // The largest case, 255 × 255 = 65025, becomes 65025 + 254 + 128 = 65407, which still fits 16
    // bits and yields 255.
    ag = _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half);
    rb = _mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half);
    const __m128i scaled = _mm_or_si128(_mm_andnot_si128(mask, ag), _mm_srli_epi16(rb, 8));
    return _mm_add_epi8(scaled, src);
}
#endif

}  // namespace

bool canLayOver(const QImage& dst) {
    return (dst.format() == QImage::Format_ARGB32_Premultiplied ||
            dst.format() == QImage::Format_RGB32) &&
           dst.devicePixelRatio() == 1.0 && dst.isDetached();
}

void layOver(QImage& dst, const QImage& src, const QRect& part, QPoint at, const QRect& clip) {
    const QRect target = QRect(at, part.size()) & clip & dst.rect();
    if (target.isEmpty()) return;
    // Turns a target position into a source position: a part starting at x = 10 laid at x = 4
    // gives a shift of 6, and it stays right when the clip cuts off the left edge.
    const QPoint shift = part.topLeft() - at;
    uchar* bits = dst.bits();
    const qsizetype stride = dst.bytesPerLine();
    const int right = target.right() + 1;
    for (int y = target.top(); y <= target.bottom(); ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(bits + y * stride);
        const QRgb* in =
            reinterpret_cast<const QRgb*>(src.constScanLine(y + shift.y())) + shift.x();
        int x = target.left();
#if defined(__SSE2__)
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
        for (; x + 4 <= right; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            // Clear pixels, most of a shadow layer, are passed over; opaque ones replace.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xffff) continue;
            __m128i* o = reinterpret_cast<__m128i*>(out + x);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, opaque), opaque)) == 0xffff) {
                _mm_storeu_si128(o, s);
                continue;
            }
            _mm_storeu_si128(o, blendOver4(_mm_loadu_si128(o), s));
        }
#endif
        for (; x < right; ++x) {
            // Clear pixels, most of a shadow layer, eight at a time.
            while (x + 8 <= right && (in[x] | in[x + 1] | in[x + 2] | in[x + 3] | in[x + 4] |
                                      in[x + 5] | in[x + 6] | in[x + 7]) == 0)
                x += 8;
            // The skip can end exactly at the right edge, where no pixel is left to read.
            if (x >= right) break;
            blendOver(out[x], in[x]);
        }
    }
}

}  // namespace gaugecanvas
