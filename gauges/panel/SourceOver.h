#pragma once
// Premultiplied pixels laid over an image as a painter's source-over lays them, to
// the byte, for the layers the canvas and the graphs composite themselves. A painter
// sets itself up for every image it draws, and hands a tall one to helper threads in
// slices; for a layer of a few lit pixels that costs more than the blending.
//
// Thread-safety: reentrant; the images are the caller's.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

namespace gaugecanvas {

/// x × a / 255 for each of the four bytes of x, rounded as a painter's blending does.
inline uint byteMul(uint x, uint a) {
    uint t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

/// The premultiplied `pixel` laid over `out` (premultiplied, or opaque).
inline void blendOver(QRgb& out, QRgb pixel) {
    const uint a = qAlpha(pixel);
    if (a == 0) return;
    out = a == 255 ? pixel : pixel + byteMul(out, 255 - a);
}

/// Whether layOver() can draw on `dst`: premultiplied ARGB32 or RGB32 at one pixel
/// per point, and not shared with another image (a painter open on it keeps drawing
/// into the same pixels).
bool canLayOver(const QImage& dst);

/// Lays the pixels `part` of `src` (premultiplied ARGB32) over `dst`, their top-left
/// corner at `at`, within `clip`: what QPainter::drawImage() does there in source-over
/// at full opacity. `dst` must pass canLayOver().
void layOver(QImage& dst, const QImage& src, const QRect& part, QPoint at, const QRect& clip);

}  // namespace gaugecanvas
