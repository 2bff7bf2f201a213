#pragma once
// What the web cam file tests share: pictures made to order, and JPEGs judged by
// outside tools (jpeginfo checks the whole stream, ffprobe reads its size).

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace qnd::test::webcam {

/// Random pixels (the same for the same seed): the worst case for JPEG size.
QImage noisePicture(int width, int height, quint32 seed = 27);
/// A flat picture with a soft gradient, as a plain scene.
QImage scenePicture(int width, int height);

/// jpeginfo -c on the file: empty when the JPEG is whole and sound, else its words.
QString jpegProblems(const QString& path);
/// The picture size ffprobe reads from the file; empty when it cannot read it.
QSize probedSize(const QString& path);

}  // namespace qnd::test::webcam
