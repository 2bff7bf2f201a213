/*
 * Computes new pictures from camera frames, pixel by pixel, in floating point. Each stage takes a
 * 32-bit copy, turns the channels into values from 0 to 1, calculates, and writes clamped bytes
 * back in the caller's format. Colour and exposure treat each pixel alone through one shared pixel
 * loop, while noise reduction splits the picture into planes because it needs the neighbours. The
 * chain runs the three stages in a fixed order, and the input picture is never changed.
 */
#include "imaging/webcam/ImageAdjustments.h"

#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qnd::webcam {

namespace {

using Rgb = std::array<double, 3>;

double toUnit(int channel) {
    return channel / 255.0;
}
int toByte(double unit) {
    // Clamping comes before scaling, so results outside the range saturate instead of wrapping:
    // 1.3 gives 255, -0.2 gives 0, and 0.5 gives 128.
    return qRound(std::clamp(unit, 0.0, 1.0) * 255.0);
}

/// A 32-bit copy to work on; the result is converted back to the caller's format.
QImage workingCopy(const QImage& picture) {
    // This format is not premultiplied, so the colour channels can be calculated without regard to
    // alpha.
    return picture.convertToFormat(QImage::Format_ARGB32);
}

QImage backToFormat(QImage&& work, QImage::Format format) {
    if (format == QImage::Format_ARGB32) return std::move(work);
    return work.convertToFormat(format);
}

/// Applies `fn` to every pixel's three colour channels, keeping alpha.
template <typename Fn>
QImage mapPixels(const QImage& picture, Fn fn) {
    if (picture.isNull()) return {};
    QImage work = workingCopy(picture);
    for (int y = 0; y < work.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < work.width(); ++x) {
            const QRgb p = line[x];
            const Rgb out = fn(Rgb{toUnit(qRed(p)), toUnit(qGreen(p)), toUnit(qBlue(p))});
            line[x] = qRgba(toByte(out[0]), toByte(out[1]), toByte(out[2]), qAlpha(p));
        }
    }
    return backToFormat(std::move(work), picture.format());
}

/// One colour plane of a picture in [0, 1], with its 3 × 3 mean.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<double> values;

    // Coordinates outside the plane take the nearest border value, so the mean needs no special
    // case at the edges. The plane must not be empty; reduceNoise() returns before this for a null
    // picture.
    double at(int x, int y) const {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    double mean(int x, int y) const {
        double sum = 0.0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) sum += at(x + dx, y + dy);
        return sum / 9.0;
    }
    /// A plane of the same size whose every value is `fn(x, y)`.
    template <typename Fn>
    Plane map(Fn fn) const {
        Plane out{width, height, std::vector<double>(values.size())};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)] = fn(x, y);
        return out;
    }
};

Plane planeOf(const QImage& work, int channel) {
    Plane plane{work.width(), work.height(),
                std::vector<double>(static_cast<std::size_t>(work.width()) *
                                    static_cast<std::size_t>(work.height()))};
    // Only the size of the first plane is used; its zeros are replaced by the channel's values in
    // the new one.
    return plane.map([&](int x, int y) {
        const QRgb p = work.pixel(x, y);
        // Channel 0 gives shift 16, 1 gives 8 and 2 gives 0, matching the 0xAARRGGBB layout of
        // QRgb.
        const int shift = 16 - 8 * channel;  // red, green, blue
        return toUnit((p >> shift) & 0xff);
    });
}

}  // namespace

QImage adjustColour(const QImage& picture, double saturation, double brightness, double contrast) {
    return mapPixels(picture, [&](const Rgb& c) {
        const double luma = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
        Rgb out{};
        for (std::size_t i = 0; i < 3; ++i) {
            const double saturated = luma + saturation * (c[i] - luma);
            // With brightness 0.1 and contrast 2 a value of 0.6 becomes (0.6 + 0.1 - 0.5) * 2 +
            // 0.5 = 0.9.
            out[i] = (saturated + brightness - 0.5) * contrast + 0.5;
        }
        return out;
    });
}

QImage adjustExposure(const QImage& picture, double ev) {
    // An EV of 1 doubles each channel and -1 halves it; what passes full scale is clipped to 255.
    const double gain = std::exp2(ev);
    return mapPixels(picture, [&](const Rgb& c) {
        return Rgb{c[0] * gain, c[1] * gain, c[2] * gain};
    });
}

QImage reduceNoise(const QImage& picture, double noiseLevel, double sharpness) {
    if (picture.isNull()) return {};
    QImage work = workingCopy(picture);
    for (int channel = 0; channel < 3; ++channel) {
        const Plane in = planeOf(work, channel);
        const Plane smoothed = in.map([&](int x, int y) {
            const double c = in.at(x, y);
            const double m = in.mean(x, y);
            // The level 0.02 is 5.1 steps of 255. A lone 104 among 100s lies 3.6 from its mean and
            // is smoothed; a lone 109 lies 8 away and stays. A level of 0 smooths nothing, as the
            // comparison is strict.
            return std::abs(c - m) < noiseLevel ? m : c;
        });
        // Sharpening needs the whole smoothed plane, since each mean reads neighbours on every
        // side.
        const Plane sharpened = smoothed.map([&](int x, int y) {
            const double c = smoothed.at(x, y);
            return c + sharpness * (c - smoothed.mean(x, y));
        });
        const int shift = 16 - 8 * channel;
        for (int y = 0; y < work.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
            for (int x = 0; x < work.width(); ++x) {
                const auto value = static_cast<QRgb>(toByte(sharpened.at(x, y)));
                // Only this channel's eight bits are replaced, so the channels still to come are
                // read unaltered from the same picture.
                line[x] = (line[x] & ~(0xffu << shift)) | (value << shift);
            }
        }
    }
    return backToFormat(std::move(work), picture.format());
}

QImage applyAdjustments(const QImage& picture, const AdjustmentValues& values) {
    const QImage coloured =
        adjustColour(picture, values.saturation, values.brightness, values.contrast);
    // Each stage gets bytes already clamped by the one before: a highlight clipped to 255 by
    // brightness comes out of an EV of -1 as 128, without its lost detail.
    const QImage exposed = adjustExposure(coloured, values.exposure);
    return reduceNoise(exposed, values.noiseLevel, values.sharpness);
}

}  // namespace qnd::webcam
