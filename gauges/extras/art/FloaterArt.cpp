// Paints the floating window's pictures and the program's own icon as PNG files:
//   qnd_floater_art <resources folder>
// writes floater/<name>.png (15 day pictures, their night variants, "na") and
// QND.png. Run it once after changing a picture and commit what it writes; the
// build compiles the committed files in and never runs this.
//
// Every picture is 128 × 112 with a transparent background, built from the same few
// shapes (sun, moon, cloud, drops, flakes, fog bars, ice, a bolt) so the set reads
// as one family. Night pictures put a moon where the day has a sun, or beside the
// cloud, and darken the clouds.

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

// The pictures below place their shapes at literal pixel positions for this size, so a change here
// crops them or leaves a margin; nothing scales along.
constexpr int kWidth = 128;
constexpr int kHeight = 112;

struct Scene {
    bool night = false;
};

// The shade indexes both tables unchecked, so it must be 0 to 2. Night clouds get 20 more blue
// than red and green: shade 0 at night is (190, 190, 210).
QColor cloudColour(const Scene& s, int shade) {
    // shade 0 white-ish, 1 grey, 2 dark
    static const int day[] = {245, 200, 140};
    static const int night[] = {190, 150, 100};
    const int v = s.night ? night[shade] : day[shade];
    return QColor(v, v, s.night ? v + 20 > 255 ? 255 : v + 20 : v);
}

// Eight rays, 45 degrees apart, run from 5 to 13 beyond the disc's edge, so the sun needs r + 13
// around its centre plus half the pen: with r = 26 that is about 41.
void sun(QPainter& p, QPointF centre, double r) {
    p.save();
    p.setPen(QPen(QColor(255, 170, 0), 4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        const double a = qDegreesToRadians(45.0 * i);
        p.drawLine(centre + QPointF(std::cos(a), std::sin(a)) * (r + 5),
                   centre + QPointF(std::cos(a), std::sin(a)) * (r + 13));
    }
    p.setPen(QPen(QColor(235, 140, 0), 2));
    p.setBrush(QColor(255, 205, 40));
    p.drawEllipse(centre, r, r);
    p.restore();
}

// The crescent is a disc minus a smaller one shifted right and, as y grows downwards, up. The
// shift is about 0.65 r and the bite's radius 0.85 r, so the bite breaks through the upper right
// edge and leaves the lower left.
void moon(QPainter& p, QPointF centre, double r) {
    QPainterPath disc;
    disc.addEllipse(centre, r, r);
    QPainterPath bite;
    bite.addEllipse(centre + QPointF(r * 0.55, -r * 0.35), r * 0.85, r * 0.85);
    p.save();
    p.setPen(QPen(QColor(170, 170, 120), 2));
    p.setBrush(QColor(245, 240, 190));
    p.drawPath(disc.subtracted(bite));
    p.restore();
}

// The point given is the middle of the left puff's column, not a corner. At scale 1 the cloud
// reaches from 26 left of it to 74 right, and 28 above and below: at (28, 34) it covers x 2 to 102
// and y 6 to 62.
void cloud(QPainter& p, QPointF at, double scale, const QColor& fill) {
    QPainterPath path;
    // With the default odd-even rule the overlaps of the puffs would turn into holes.
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(at + QPointF(0, 10) * scale, 26 * scale, 18 * scale);
    path.addEllipse(at + QPointF(24, -4) * scale, 26 * scale, 24 * scale);
    path.addEllipse(at + QPointF(50, 10) * scale, 24 * scale, 18 * scale);
    path.addRoundedRect(QRectF(at + QPointF(0, 4) * scale, QSizeF(50, 24) * scale), 8 * scale,
                        8 * scale);
    // Merges the four shapes into one outline; otherwise the pen would also draw their edges
    // inside the cloud.
    path = path.simplified();
    p.save();
    p.setPen(QPen(fill.darker(150), 2));
    p.setBrush(fill);
    p.drawPath(path);
    p.restore();
}

void drops(QPainter& p, int count, double top) {
    p.save();
    p.setPen(QPen(QColor(30, 110, 230), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i) {
        // Spreads the drops evenly from x = 22 to 92: three land at 22, 57 and 92. The divisor is
        // held at 1 or more, so a single drop does not divide by zero.
        const double x = 22 + i * (70.0 / std::max(1, count - 1 > 0 ? count - 1 : 1));
        // Odd drops hang 12 lower. Each is 14 tall, so with top = 84 the second ends at 110, just
        // inside the canvas height of 112.
        const double y = top + (i % 2) * 12;
        p.drawLine(QPointF(x + 4, y), QPointF(x - 2, y + 14));
    }
    p.restore();
}

void flakes(QPainter& p, int count, double top) {
    p.save();
    p.setPen(QPen(QColor(70, 120, 200), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i) {
        const double x = 22 + i * (70.0 / std::max(1, count - 1 > 0 ? count - 1 : 1));
        const QPointF c(x, top + 9 + (i % 2) * 14);
        // Each stroke passes through the centre and makes two opposite arms, so three strokes 60
        // degrees apart give a six-armed flake.
        for (int k = 0; k < 3; ++k) {
            const double a = qDegreesToRadians(60.0 * k);
            const QPointF d(std::cos(a) * 8, std::sin(a) * 8);
            p.drawLine(c - d, c + d);
        }
    }
    p.restore();
}

void fogBars(QPainter& p, const Scene& s) {
    p.save();
    p.setPen(QPen(cloudColour(s, 1), 6, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        // Bars lie at y = 50, 64, 78 and 92; the odd ones start 10 further right and end 6 sooner,
        // which gives the ragged edge.
        const double y = 50 + i * 14;
        p.drawLine(QPointF(14 + (i % 2) * 10, y), QPointF(104 - (i % 2) * 6, y));
    }
    p.restore();
}

void ice(QPainter& p) {
    p.save();
    p.setPen(QPen(QColor(60, 140, 200), 2));
    p.setBrush(QColor(190, 230, 255));
    for (int i = 0; i < 4; ++i) {
        const double x = 26 + i * 22;
        QPolygonF icicle;
        // Tips alternate between y = 90 and 102. The tops at 70 leave a small gap below the cloud
        // of the icy picture, whose body ends at 62.
        icicle << QPointF(x - 7, 70) << QPointF(x + 7, 70) << QPointF(x, 70 + 20 + (i % 2) * 12);
        p.drawPolygon(icicle);
    }
    p.restore();
}

void bolt(QPainter& p) {
    QPolygonF shape;
    shape << QPointF(62, 60) << QPointF(48, 86) << QPointF(60, 86) << QPointF(52, 108)
          << QPointF(76, 78) << QPointF(63, 78) << QPointF(72, 60);
    p.save();
    p.setPen(QPen(QColor(200, 130, 0), 2));
    p.setBrush(QColor(255, 215, 0));
    p.drawPolygon(shape);
    p.restore();
}

// The sun by day, the moon by night.
void sky(QPainter& p, const Scene& s, QPointF centre, double r) {
    if (s.night) {
        moon(p, centre, r);
    } else {
        sun(p, centre, r);
    }
}

using Painter = std::function<void(QPainter&, const Scene&)>;

// The file name comes without folder, night prefix or extension. The painter receives a cleared
// canvas with antialiasing on, and at night perhaps a moon already drawn.
struct Picture {
    const char* file;
    Painter paint;
};

// Each painter works from back to front, so a later shape covers an earlier one. main() matches
// these names to decide on the extra moon: a new picture that calls sky() must be covered by that
// test, or its night variant gets two moons.
const Picture kPictures[] = {
    {"sunny",
     [](QPainter& p, const Scene& s) {
         sky(p, s, {56, 56}, 26);
     }},
    {"mostly_sunny",
     [](QPainter& p, const Scene& s) {
         sky(p, s, {50, 46}, 24);
         cloud(p, {56, 70}, 0.7, cloudColour(s, 0));
     }},
    {"mostly_cloudy",
     [](QPainter& p, const Scene& s) {
         sky(p, s, {40, 36}, 20);
         cloud(p, {30, 58}, 1.0, cloudColour(s, 0));
     }},
    {"cloudy",
     [](QPainter& p, const Scene& s) {
         cloud(p, {28, 50}, 1.1, cloudColour(s, 1));
     }},
    {"very_cloudy",
     [](QPainter& p, const Scene& s) {
         cloud(p, {26, 34}, 0.9, cloudColour(s, 1));
         cloud(p, {40, 60}, 1.0, cloudColour(s, 2));
     }},
    {"showers",
     [](QPainter& p, const Scene& s) {
         sky(p, s, {40, 30}, 18);
         cloud(p, {30, 44}, 0.95, cloudColour(s, 0));
         drops(p, 2, 82);
     }},
    {"light_rain",
     [](QPainter& p, const Scene& s) {
         cloud(p, {28, 34}, 1.0, cloudColour(s, 1));
         drops(p, 3, 76);
     }},
    {"rain",
     [](QPainter& p, const Scene& s) {
         cloud(p, {28, 34}, 1.0, cloudColour(s, 1));
         drops(p, 5, 76);
     }},
    {"heavy_rain",
     [](QPainter& p, const Scene& s) {
         cloud(p, {28, 34}, 1.0, cloudColour(s, 2));
         drops(p, 8, 76);
     }},
    {"light_snow",
     [](QPainter& p, const Scene& s) {
         cloud(p, {28, 34}, 1.0, cloudColour(s, 0));
         flakes(p, 2, 76);
     }},
    {"med_snow",
     [](QPainter& p, const Scene& s) {
         cloud(p, {28, 34}, 1.0, cloudColour(s, 1));
         flakes(p, 4, 76);
     }},
    {"heavy_snow",
     [](QPainter& p, const Scene& s) {
         cloud(p, {28, 34}, 1.0, cloudColour(s, 2));
         flakes(p, 6, 76);
     }},
    {"fog",
     [](QPainter& p, const Scene& s) {
         sky(p, s, {60, 36}, 18);
         fogBars(p, s);
     }},
    {"icy",
     [](QPainter& p, const Scene& s) {
         cloud(p, {28, 34}, 1.0, cloudColour(s, 1));
         ice(p);
     }},
    {"storm",
     [](QPainter& p, const Scene& s) {
         cloud(p, {28, 30}, 1.0, cloudColour(s, 2));
         bolt(p);
         // Two drops fall at x = 22 and 92, either side of the bolt, which spans 48 to 76.
         drops(p, 2, 84);
     }},
};

QImage canvas() {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is painted.
    image.fill(Qt::transparent);
    return image;
}

bool save(const QImage& image, const QString& path) {
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "qnd_floater_art: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QImage notAvailable() {
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Scene s;
    cloud(p, {28, 46}, 1.0, QColor(225, 225, 225));
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the question mark the same whatever the screen's resolution.
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(120, 120, 120));
    p.drawText(QRectF(20, 40, 90, 50), Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

QImage programIcon() {
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(70, 140, 230));
    sky.setColorAt(1, QColor(30, 80, 170));
    // Keeps the rounded square without an outline; sun() and cloud() set pens of their own and
    // restore this state.
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(4, 4, 120, 120), 24, 24);
    sun(p, {48, 48}, 20);
    cloud(p, {40, 76}, 0.9, QColor(250, 250, 250));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Text drawing in notAvailable() needs the font database, which exists only with a
    // QGuiApplication. The exit code is 2 for wrong arguments, 1 when a folder or file could not
    // be written, else 0.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qnd_floater_art <resources folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Also creates missing parent folders, and succeeds when the folder exists. save() makes no
    // folders, so this must come first.
    if (!out.mkpath(QStringLiteral("floater"))) {
        std::fprintf(stderr, "qnd_floater_art: cannot make %s/floater\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (const Picture& picture : kPictures) {
        for (const bool night : {false, true}) {
            QImage image = canvas();
            {
                // The inner block ends the painter before the image is saved.
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                Scene scene;
                scene.night = night;
                // Pictures without the sun or moon of their own show the moon beside
                // the cloud at night.
                if (night && !QByteArray(picture.file).contains("sunny") &&
                    !QByteArray(picture.file).contains("mostly") &&
                    QByteArray(picture.file) != "showers" && QByteArray(picture.file) != "fog") {
                    // Drawn before the picture, so the cloud overlaps the moon: the moon spans x
                    // 86 to 114, while a cloud at (28, 34) reaches 102.
                    moon(p, {100, 22}, 14);
                }
                picture.paint(p, scene);
            }
            const QString name = QStringLiteral("floater/%1%2.png")
                                     .arg(night ? QStringLiteral("n_") : QString(),
                                          QString::fromLatin1(picture.file));
            // Saving stands before the && so that one failure does not skip the remaining files,
            // yet still shows in the exit code.
            ok = save(image, out.filePath(name)) && ok;
        }
    }
    ok = save(notAvailable(), out.filePath(QStringLiteral("floater/na.png"))) && ok;
    ok = save(programIcon(), out.filePath(QStringLiteral("QND.png"))) && ok;
    return ok ? 0 : 1;
}
