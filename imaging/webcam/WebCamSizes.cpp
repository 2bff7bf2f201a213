#include "imaging/webcam/WebCamSizes.h"

#include <QtMath>
#include <algorithm>
#include <array>

namespace qnd::webcam {

namespace {

constexpr std::array<QSize, kSizeCount> kSizes{{
    {320, 240},
    {640, 480},
    {768, 576},
    {800, 600},
    {1280, 960},
    {1280, 1024},
    {1600, 1200},
}};

}  // namespace

QSize sizeForIndex(int index) {
    return kSizes[static_cast<std::size_t>(std::clamp(index, 0, kSizeCount - 1))];
}

double fitScale(QSize picture, QSize box) {
    if (picture.isEmpty() || box.isEmpty()) return 0.0;
    return std::min(static_cast<double>(box.width()) / picture.width(),
                    static_cast<double>(box.height()) / picture.height());
}

QSize fittedSize(QSize picture, QSize box) {
    const double scale = fitScale(picture, box);
    if (scale <= 0.0) return {};
    // Rounded, not truncated: 0.2 × 1600 is 319.99… in binary, and never
    // below one pixel, so a thin picture still has a row to draw on.
    return {std::max(1, qRound(picture.width() * scale)),
            std::max(1, qRound(picture.height() * scale))};
}

QImage scaledToFit(const QImage& picture, QSize box) {
    const QSize size = fittedSize(picture.size(), box);
    if (size.isEmpty()) return {};
    if (size == picture.size()) return picture.copy();
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace qnd::webcam
