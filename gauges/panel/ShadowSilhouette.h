#pragma once
// The blurred, tinted silhouette a shadow layer casts. It is drawn for every shadowed
// instrument of every picture, so it works only where the layer has something: rows
// and columns with no opaque pixel (and farther than the blur reaches from one) are
// left clear without being summed. Skipped terms are all exact zeros, so the result
// is the same to the bit as blurring the whole area.
//
// The pictures of one page cycle draw most instruments three times (alone and in the
// panel's two pictures), and the panel redraws its dials on every tick, so the last
// silhouettes are kept together with the alpha, blur and tint they came from: a
// layer equal in all of them gets the same image back without a blur.
//
// Thread-safety: may be called from any thread; the kept silhouettes are shared by
// all threads under a lock of their own.

#include <QColor>
#include <QImage>
#include <QRect>

namespace gaugecanvas {

/// The silhouette of the pixels `area` of `layer` (its alpha; premultiplied ARGB32),
/// blurred by a Gaussian of `sigma` pixels (none when 0) and tinted with `colour`, as
/// an image of `area`'s size. Everything of the layer outside `area` is taken as clear.
QImage silhouette(const QImage& layer, const QRect& area, double sigma, const QColor& colour);

}  // namespace gaugecanvas
