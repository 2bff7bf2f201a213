/*
 * Turns a conditions text and rain rate into a picture name, and a name into an image.
 * pictureNameFor() gives a day name, which nightName() can prefix; resourcePath() accepts only
 * names listed by pictureNames(), and loadPicture() registers the resources before reading the
 * file. The remaining functions tint a picture and place a dragged window. Nothing here keeps
 * state between calls.
 */
#include "gauges/extras/FloaterPicture.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <initializer_list>

#include "gauges/extras/ExtrasResources.h"

namespace Floater {

namespace {

// Matches anywhere in the text, not whole words, so the order of the tests in pictureNameFor()
// matters.
bool has(const QString& text, const char* what) {
    return text.contains(QLatin1String(what), Qt::CaseInsensitive);
}

bool hasAny(const QString& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char* word) { return has(text, word); });
}

// A name returned by pictureNameFor() must also stand here, or resourcePath() answers empty. The
// 15 names, their night variants and "na.jpg" make 31.
const char* const kDayNames[] = {
    "heavy snow.psd", "light snow.psd",   "med snow.psd",    "heavy rain.psd", "rain.psd",
    "light rain.psd", "showers.psd",      "very cloudy.psd", "cloudy.psd",     "mostly cloudy.psd",
    "sunny.psd",      "mostly sunny.psd", "fog.psd",         "icy.psd",        "storm.psd",
};

}  // namespace

// The first match wins. Words for snow, hail, drizzle, showers and rain come before the measured
// rate, and the rate before clouds, clear sky, fog and coded groups. "Cloudy" at 1.5 mm/h
// therefore gives "rain.psd".
QString pictureNameFor(const QString& c, float rainRate_mm_h) {
    auto name = [](const char* n) { return QString::fromLatin1(n); };
    if (has(c, "snow")) {
        if (has(c, "light")) return name("light snow.psd");
        if (has(c, "heavy")) return name("heavy snow.psd");
        return name("med snow.psd");
    }
    if (has(c, "hail")) return name("heavy rain.psd");
    if (has(c, "drizzle")) return name("light rain.psd");
    if (has(c, "shower")) return name("showers.psd");
    if (has(c, "rain")) {
        if (has(c, "light")) return name("showers.psd");
        if (has(c, "heavy")) return name("heavy rain.psd");
        return name("rain.psd");
    }
    // The rate as kept (single precision) against the limits: a kept 1.2 lies just
    // above 1.2.
    const double rate = rainRate_mm_h;
    // Limits run from high to low, so 1.5 fails 2.0 and stops at 1.2. A rate of 0.1 mm/h or
    // clearly less, or one that is not a number, leaves the choice to the text.
    if (rate > 2.0) return name("heavy rain.psd");
    if (rate > 1.2) return name("rain.psd");
    if (rate > 0.6) return name("light rain.psd");
    if (rate > 0.1) return name("showers.psd");
    // Picture names do not follow the words: "partly cloudy" gives "mostly cloudy.psd", while
    // "mostly cloudy" gives "cloudy.psd".
    if (has(c, "cloud")) {
        if (hasAny(c, {"light", "partly"})) return name("mostly cloudy.psd");
        if (has(c, "mostly")) return name("cloudy.psd");
        if (has(c, "heavy")) return name("very cloudy.psd");
        return name("cloudy.psd");
    }
    if (hasAny(c, {"clear", "sunny"})) return name("sunny.psd");
    if (hasAny(c, {"haze", "fog", "mist"})) return name("fog.psd");
    if (hasAny(c, {"ice", "icy"})) return name("icy.psd");
    if (hasAny(c, {"storm", "thunder"})) return name("storm.psd");
    // Coded report groups. Letter case is ignored here too, so they also match
    // inside ordinary words ("Breezy" holds "BR").
    if (has(c, "SNSH")) return name("light snow.psd");
    // "SNSH" also contains "SN", so it had to be tested before this. The sign may stand anywhere
    // in the text: "-SN" is light and "+SN" heavy.
    if (has(c, "SN")) {
        if (has(c, "+")) return name("heavy snow.psd");
        if (has(c, "-")) return name("light snow.psd");
        return name("med snow.psd");
    }
    if (has(c, "RA")) {
        if (has(c, "+")) return name("heavy rain.psd");
        if (has(c, "-")) return name("light rain.psd");
        return name("rain.psd");
    }
    if (has(c, "DZ")) return name("showers.psd");
    if (hasAny(c, {"IC", "PL", "GR", "SG", "GS"})) return name("icy.psd");
    if (hasAny(c, {"BR", "SA", "FU", "HZ", "VA", "PY", "DU"})) return name("fog.psd");
    if (hasAny(c, {"CLR", "SKC"})) return name("sunny.psd");
    if (hasAny(c, {"FEW", "SCT"})) return name("mostly sunny.psd");
    if (has(c, "BKN")) return name("mostly cloudy.psd");
    if (hasAny(c, {"OVC", "TCU", "CB"})) return name("cloudy.psd");
    // Reached by any text without a known word or group, an empty one included, when the rate is
    // low.
    return name("mostly cloudy.psd");
}

bool isNightHour(int hour) {
    // Hour 18 still counts as day and 19 as night; the -1 of an invalid time counts as night.
    return hour < 6 || hour > 18;
}

QString nightName(const QString& dayName) {
    return QStringLiteral("n ") + dayName;
}

QString noConditionsName() {
    return QStringLiteral("na.jpg");
}

QStringList pictureNames() {
    QStringList names;
    for (const char* day : kDayNames) {
        names << QString::fromLatin1(day) << nightName(QString::fromLatin1(day));
    }
    names << noConditionsName();
    return names;
}

QString resourcePath(const QString& pictureName) {
    // Checking the list first keeps unknown names from becoming resource paths.
    if (!pictureNames().contains(pictureName)) {
        return {};
    }
    // "n heavy rain.psd" is floater/n_heavy_rain.png.
    QString stem = pictureName.section(QLatin1Char('.'), 0, 0);
    stem.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QStringLiteral(":/qnd/extras/floater/%1.png").arg(stem);
}

QImage loadPicture(const QString& pictureName) {
    registerExtrasResources();
    const QString path = resourcePath(pictureName);
    // Callers get a null image for an unknown name or an absent resource and must test for it.
    if (path.isEmpty() || !QFile::exists(path)) {
        return {};
    }
    return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage coldTint(const QImage& picture) {
    QImage tinted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The fill covers 60 %, so white turns to 0.76, 0.76, 1.0 while transparent parts stay clear.
    painter.fillRect(tinted.rect(), QColor::fromRgbF(0.6f, 0.6f, 1.0f, 0.6f));
    return tinted;
}

QPoint dragTopLeft(QPoint pressInWindow, QPoint globalMouse, int screenAvailableTop) {
    QPoint topLeft = globalMouse - pressInWindow;
    // Only the top is limited. A press at (10, 5) with the mouse at (200, 20) gives (190, 15),
    // which becomes (190, 25) when the available top is 25.
    topLeft.setY(std::max(topLeft.y(), screenAvailableTop));
    return topLeft;
}

}  // namespace Floater
