// The weather service's web cam picture, image.jpg, at the largest main size
// (1600 × 1200) through its byte limit: encoded at quality 90, then 10 lower each
// time until it is at most 130000 bytes (halved in size should quality 0 still be
// too big). Random pixels are the worst case for JPEG; a smooth scene with some
// edges is the common one.
//
// Prints, for each picture, the best and the median ms of the whole loop, the
// number of encodings, the quality and size reached and the bytes.
//
//   webcam_jpeg_bench [runs]     (default 10)

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchStats.h"
#include "imaging/webcam/WebCamJpeg.h"

namespace {

QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(27);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

QImage scene(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(1, QColor(220, 230, 240));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::darkGreen);
    for (int i = 0; i < 400; ++i) {
        const int x = (i * 97) % width;
        painter.drawLine(x, height, (x + i * 13) % width, height / 2 + (i * 7) % (height / 2));
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::printf("image.jpg: 1600x1200 within %lld bytes, %d runs\n",
                static_cast<long long>(qnd::webcam::kWeatherServiceJpegLimit), runs);
    struct Picture {
        const char* name;
        QImage image;
    };
    for (const Picture& p :
         {Picture{"noise", noise(1600, 1200)}, Picture{"scene", scene(1600, 1200)}}) {
        std::vector<double> times;
        qnd::webcam::LimitedJpeg last;
        for (int run = 0; run < runs; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            last = qnd::webcam::encodeWithinLimit(p.image, qnd::webcam::kWeatherServiceJpegLimit);
            const auto t1 = std::chrono::steady_clock::now();
            if (last.bytes.isEmpty()) return 1;
            times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::printf(
            "  %-6s best %7.2f ms  median %7.2f ms  %2d encodings  quality %2d  %dx%d  %lld "
            "bytes\n",
            p.name, *std::min_element(times.begin(), times.end()), bench::median(times),
            last.encodings, last.quality, last.size.width(), last.size.height(),
            static_cast<long long>(last.bytes.size()));
    }
    return 0;
}
