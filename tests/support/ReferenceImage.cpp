/*
 * Compares a drawn picture with a stored PNG pixel by pixel and passes while few enough pixels are
 * off by more than the tolerance. Update mode comes first and returns before any comparison.
 * Otherwise the reference must load and the sizes must agree exactly before pixels are counted. A
 * failed comparison saves the drawing, whereas a reference that does not load saves nothing.
 */
#include "support/ReferenceImage.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#include "support/TestSupport.h"

namespace qnd::test {

namespace {

// How far a channel may be off, and how many pixels in a thousand may be, before a
// picture counts as different.
constexpr int kChannelTolerance = 40;
constexpr long long kPixelsPerThousand = 3;

// Each channel is judged by itself, alpha included: red 100 is near 140 but not 141, however well
// the other channels match.
bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= kChannelTolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= kChannelTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kChannelTolerance &&
           std::abs(qAlpha(a) - qAlpha(b)) <= kChannelTolerance;
}

}  // namespace

::testing::AssertionResult matchesReferenceImage(const QImage& image, const QString& folder,
                                                 const QString& name, const QString& savedPrefix) {
    const QString path =
        sourceDir() + QLatin1Char('/') + folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // Only the exact value "1" switches to writing; the test then passes whatever the picture
    // shows, as long as the file can be saved.
    if (qgetenv("QND_UPDATE_REFERENCES") == "1") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path))
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        return ::testing::AssertionSuccess() << "wrote " << path.toStdString();
    }
    QImage reference(path);
    if (reference.isNull()) {
        return ::testing::AssertionFailure() << "no reference " << path.toStdString()
                                             << " (run once with QND_UPDATE_REFERENCES=1)";
    }
    reference = reference.convertToFormat(QImage::Format_ARGB32);
    const QImage actual = image.convertToFormat(QImage::Format_ARGB32);
    const QString saved = QDir::current().absoluteFilePath(savedPrefix + name + ".png");
    // Has to precede the loop, which walks the drawing's size and would read outside a smaller
    // reference.
    if (reference.size() != actual.size()) {
        actual.save(saved);
        return ::testing::AssertionFailure() << "size differs from " << path.toStdString()
                                             << "; drawing saved as " << saved.toStdString();
    }
    long long misses = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (!near(actual.pixel(x, y), reference.pixel(x, y))) ++misses;
        }
    }
    // Widened before multiplying so that large pictures do not overflow int. The division rounds
    // down: 100 x 50 pixels allow 5000 * 3 / 1000 = 15 misses, and a picture under 334 pixels
    // allows none.
    const long long allowed =
        static_cast<long long>(actual.width()) * actual.height() * kPixelsPerThousand / 1000;
    if (misses > allowed) {
        actual.save(saved);
        return ::testing::AssertionFailure()
               << misses << " pixels differ from " << path.toStdString() << " (at most " << allowed
               << " may); drawing saved as " << saved.toStdString();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace qnd::test
