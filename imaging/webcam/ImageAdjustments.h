#pragma once
// The colour, exposure and noise adjustments of camera frames. Channel values
// are taken as c in [0, 1] (the 8-bit value / 255); every stage clamps its
// result to [0, 1] and rounds back to 8 bits. Alpha is left as it is.
//
//   Colour (saturation s, brightness b, contrast k), in this order:
//     Y  = 0.2126 r + 0.7152 g + 0.0722 b            (Rec. 709 luma)
//     c1 = Y + s (c − Y)                             (s = 0 gives grey, 1 leaves c)
//     c2 = c1 + b
//     c' = (c2 − 0.5) k + 0.5                        (contrast about mid-grey)
//   Exposure (EV e):
//     c' = c × 2^e
//   Noise reduction (noise level n, sharpness h), per channel, over the 3 × 3
//   neighbourhood mean m(·) (edges repeat the border pixel):
//     d  = |c − m(c)|;  c1 = m(c) when d < n, else c  (smooth only small wobbles,
//                                                        so edges stay put)
//     c' = c1 + h (c1 − m(c1))                       (unsharp mask)
//
// Neutral values (s 1, b 0, k 1, e 0, n 0, h 0) give back the picture unchanged.
//
// Thread-safety: pure functions; safe from any thread.

#include <QImage>

namespace qnd::webcam {

/// The adjustment values as stored in the settings (WebCamSaturation …
/// WebCamSharpness); the defaults are the registered defaults.
struct AdjustmentValues {
    double saturation = 1.0;
    double brightness = 0.0;
    double contrast = 1.0;
    double exposure = 0.0;  ///< EV
    double noiseLevel = 0.02;
    double sharpness = 0.4;
};

/// Saturation, brightness and contrast.
QImage adjustColour(const QImage& picture, double saturation, double brightness, double contrast);
/// Exposure: every channel multiplied by 2^ev.
QImage adjustExposure(const QImage& picture, double ev);
/// Noise reduction: a blur below the noise level, then an unsharp mask.
QImage reduceNoise(const QImage& picture, double noiseLevel, double sharpness);

/// The whole chain: colour, exposure, then noise reduction. The result keeps
/// the picture's size and format; a null picture gives a null image.
QImage applyAdjustments(const QImage& picture, const AdjustmentValues& values);

}  // namespace qnd::webcam
