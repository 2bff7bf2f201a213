/*
 * Draws test pictures in memory and has finished files judged by command-line programs run through
 * runProgram. Each picture function returns a new image the caller owns; each file check turns
 * exit code and output into one value, where an unusable answer counts as failure.
 */
#include "imaging/webcam/webcam_fixture.h"

#include <QPainter>
#include <QRandomGenerator>

#include "support/TestSupport.h"

namespace qnd::test::webcam {

QImage noisePicture(int width, int height, quint32 seed) {
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // RGB32 keeps each pixel as one 32-bit QRgb with its top byte at 0xff, so the mask drops
        // the random number's high byte.
        for (int x = 0; x < width; ++x) line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return picture;
}

QImage scenePicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(60, 100, 150));
    sky.setColorAt(1, QColor(110, 140, 170));
    painter.fillRect(picture.rect(), sky);
    return picture;
}

QString jpegProblems(const QString& path) {
    QByteArray out;
    QByteArray err;
    const int rc =
        runProgram(QStringLiteral("jpeginfo"), {QStringLiteral("-c"), path}, {}, &out, &err);
    // A zero exit alone is not enough: the output must also end in OK. The exit code in the
    // failure text keeps it from being empty even when the tool printed nothing.
    if (rc == 0 && out.trimmed().endsWith("OK")) return {};
    return QString::fromUtf8(out + err) + QStringLiteral(" (exit %1)").arg(rc);
}

QSize probedSize(const QString& path) {
    QByteArray out;
    const int rc =
        runProgram(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"),
                    QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                    QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                    QStringLiteral("-of"), QStringLiteral("csv=p=0:s=x"), path},
                   {}, &out);
    if (rc != 0) return {};
    // The x separator gives output such as 640x480, so exactly two parts are expected; other
    // output yields the invalid default QSize.
    const QList<QByteArray> parts = out.trimmed().split('x');
    if (parts.size() != 2) return {};
    return {parts[0].toInt(), parts[1].toInt()};
}

}  // namespace qnd::test::webcam
