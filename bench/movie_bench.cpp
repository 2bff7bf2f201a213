// One capture of the daily movie late in the hour: the web cam's JPEG decoded and
// added as the 121st frame to an hour's movie of 120 frames (an hour at the
// default capture rate of 30 s), at the smallest and the largest movie sizes. The
// whole movie is rewritten by every capture (copied packets plus one new frame,
// then renamed over the old), so this is the cost that grows through the hour.
//
// Prints, for each size, the best and the median ms per capture and the movie's
// size in bytes after the capture.
//
//   movie_bench [runs]     (default 10)

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/BenchStats.h"
#include "platform/movie/MovieWriter.h"

namespace {

constexpr int kFramesInHour = 120;

/// A picture with the detail of a real scene: gradients and edges that change a
/// little from frame to frame.
QImage scene(int width, int height, int frame) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(1, QColor(220, 230, 240));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::darkGreen);
    for (int i = 0; i < 40; ++i) {
        const int x = (i * 97 + frame * 3) % width;
        painter.drawLine(x, height, (x + i * 13) % width, height / 2 + (i * 7) % (height / 2));
    }
    painter.drawText(QRectF(10, 10, width - 20, 40), QStringLiteral("Frame %1").arg(frame));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // The pictures are drawn, never shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir scratch;
    if (!scratch.isValid()) return 1;
    const QDateTime started = QDateTime::currentDateTimeUtc();

    std::printf("daily movie: one capture onto an hour's movie of %d frames, %d runs\n",
                kFramesInHour, runs);
    for (const QSize size : {QSize(320, 240), QSize(1600, 1200)}) {
        const QString hour = scratch.filePath(QStringLiteral("hour.mov"));
        QFile::remove(hour);
        for (int i = 0; i < kFramesInHour; ++i) {
            if (!qnd::movie::appendFrame(hour, scene(size.width(), size.height(), i), started,
                                         scratch.path())
                     .ok())
                return 1;
        }
        const QString jpeg = scratch.filePath(QStringLiteral("webcamForMovie.jpg"));
        QImageWriter writer(jpeg, "jpeg");
        writer.setQuality(90);
        if (!writer.write(scene(size.width(), size.height(), kFramesInHour))) return 1;

        const QString movie = scratch.filePath(QStringLiteral("QNDDailyMovie.mov"));
        std::vector<double> times;
        qint64 bytes = 0;
        for (int run = 0; run < runs; ++run) {
            QFile::remove(movie);
            QFile::copy(hour, movie);
            const auto t0 = std::chrono::steady_clock::now();
            const QImage picture(jpeg);
            const qnd::Status status =
                qnd::movie::appendFrame(movie, picture, started, scratch.path());
            const auto t1 = std::chrono::steady_clock::now();
            if (!status.ok()) return 1;
            times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            bytes = QFile(movie).size();
        }
        std::printf(
            "  %4dx%-4d  best %7.2f ms  median %7.2f ms  movie %lld bytes (%lld per frame)\n",
            size.width(), size.height(), *std::min_element(times.begin(), times.end()),
            bench::median(times), static_cast<long long>(bytes),
            static_cast<long long>(bytes / (kFramesInHour + 1)));
    }
    return 0;
}
