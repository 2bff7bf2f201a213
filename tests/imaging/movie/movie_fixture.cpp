/*
 * Makes test pictures and reads finished movies back by running ffprobe and ffmpeg as separate
 * programs, so that the verdict does not rest on the code under test. The facts come from
 * ffprobe's JSON and are copied into a Probe, which keeps its defaults when the run fails.
 * Decoding is judged by what ffmpeg prints to its error output. The functions share no state and
 * can be called in any order.
 */
#include "imaging/movie/movie_fixture.h"

#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include "support/TestSupport.h"

namespace qnd::test::movie {

// Colour ramps run across and down, shifted by the seed. For width 320 and seed 1, red is 70 at
// the left edge and (254 + 70) % 256 = 68 at the right.
QImage picture(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 255 / width + seed * 70) % 256,
                                (y * 255 / height + seed * 30) % 256, (seed * 90) % 256));
    QPainter painter(&image);
    // A flat block covers the middle half each way: for 320 by 240 it starts at (80, 60) and
    // measures 160 by 120. Seeds 1, 2 and 3 give it the hues 40, 80 and 120.
    painter.fillRect(width / 4, height / 4, width / 2, height / 2,
                     QColor::fromHsv(seed * 40 % 360, 200, 200));
    return image;
}

bool writeJpeg(const QString& path, const QImage& image) {
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(image);
}

Probe probe(const QString& moviePath) {
    QByteArray out;
    QByteArray err;
    Probe result;
    const int rc = runProgram(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
         QStringLiteral("v:0"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_name,codec_tag_string,time_base,width,height:"
                        "format_tags=creation_time:packet=pts,duration,flags"),
         QStringLiteral("-of"), QStringLiteral("json"), moviePath},
        {}, &out, &err);
    // The result still has ok false and no frames, so a caller must check ok before it trusts the
    // other fields.
    if (rc != 0) return result;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    const QJsonArray streams = root.value(QLatin1String("streams")).toArray();
    // A file that ffprobe can read but that has no video stream is also reported as not ok.
    if (streams.isEmpty()) return result;
    const QJsonObject stream = streams.first().toObject();
    result.ok = true;
    result.codec = stream.value(QLatin1String("codec_name")).toString();
    result.tag = stream.value(QLatin1String("codec_tag_string")).toString();
    result.timeBase = stream.value(QLatin1String("time_base")).toString();
    result.width = stream.value(QLatin1String("width")).toInt();
    result.height = stream.value(QLatin1String("height")).toInt();
    result.created = root.value(QLatin1String("format"))
                         .toObject()
                         .value(QLatin1String("tags"))
                         .toObject()
                         .value(QLatin1String("creation_time"))
                         .toString();
    for (const QJsonValue& value : root.value(QLatin1String("packets")).toArray()) {
        const QJsonObject packet = value.toObject();
        // A missing number becomes -1, which cannot be mistaken for a first frame at 0. Both lists
        // grow by one per packet, so one index fits both.
        result.pts << packet.value(QLatin1String("pts")).toInteger(-1);
        result.durations << packet.value(QLatin1String("duration")).toInteger(-1);
        // ffprobe writes the flags as a short string that begins with K for a key frame.
        if (packet.value(QLatin1String("flags")).toString().startsWith(QLatin1Char('K')))
            ++result.keyFrames;
    }
    return result;
}

QString decodeErrors(const QString& moviePath) {
    QByteArray out;
    QByteArray err;
    const int rc =
        runProgram(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), moviePath,
                    QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                   {}, &out, &err);
    // A failed run without any message must not look like a whole decode, which callers recognise
    // by the empty string.
    if (rc != 0 && err.isEmpty()) return QStringLiteral("ffmpeg ended with %1").arg(rc);
    return QString::fromUtf8(err);
}

bool touch(const QString& path, const QDateTime& when) {
    // The @ form gives touch the seconds since the epoch, independent of the time zone; fractions
    // of a second are dropped.
    return runProgram(QStringLiteral("touch"),
                      {QStringLiteral("-d"),
                       QLatin1Char('@') + QString::number(when.toSecsSinceEpoch()), path}) == 0;
}

}  // namespace qnd::test::movie
