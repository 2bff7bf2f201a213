/*
 * Draws the overlay into a web cam picture: a status text, the weather service's short layout, or
 * the weather lines with the date. addOverlay() chooses the layout and the font band,
 * weatherLines() words the host's readings, and drawString() puts down each text with a shadow.
 * The worded lines go through tableText() for translation and fillFormat() for their values.
 * Heights count up from the bottom edge until drawString() turns them into painter coordinates.
 */
#include "imaging/webcam/WebCamOverlay.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "imaging/webcam/WebCamFilesHost.h"
#include "platform/CFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace qnd::webcam {

namespace {

/// "%*.*f" of a value.
QString number(double value, int width, int precision) {
    return qnd::cformat("%*.*f", width, precision, value);
}

// The two texts are translation keys. fillFormat() replaces their conversions with ready-made
// texts, so the digits printed follow the width and precision fields, not the %3.1f in a key.
struct LineFormat {
    DataTypeCode code;
    const char* plain;
    const char* withChange;
    int width, precision;              ///< of the value
    int changeWidth, changePrecision;  ///< of the change
    double OverlayChanges::*change;
};

// Index of the wind direction row in kLines; it must move along when the rows are reordered.
constexpr int kDirectionLine = 6;

// Printed from top to bottom in this order. weatherLines() loops over exactly nine rows and
// addOverlay() sets the date level with the ninth, so a new row touches both.
const LineFormat kLines[9] = {
    {DataType::Temperature, QT_TRANSLATE_NOOP("QND2", "Temperature:%3.1f"),
     QT_TRANSLATE_NOOP("QND2", "Temperature:%3.1f (%3.1f)"), 3, 1, 3, 1,
     &OverlayChanges::temperature},
    {DataType::Dewpoint, QT_TRANSLATE_NOOP("QND2", "Dew Point:%3.1f"),
     QT_TRANSLATE_NOOP("QND2", "Dew Point:%3.1f (%3.1f)"), 3, 1, 3, 1, &OverlayChanges::dewPoint},
    {DataType::Humidity, QT_TRANSLATE_NOOP("QND2", "Humidity:%2.0f"),
     QT_TRANSLATE_NOOP("QND2", "Humidity:%2.0f (%2.0f)"), 2, 0, 2, 0, &OverlayChanges::humidity},
    {DataType::Pressure, QT_TRANSLATE_NOOP("QND2", "Pressure:%4.2f"),
     QT_TRANSLATE_NOOP("QND2", "Pressure:%4.2f (%3.2f)"), 4, 2, 3, 2, &OverlayChanges::pressure},
    {DataType::AverageWindSpeed, QT_TRANSLATE_NOOP("QND2", "Av. Wind Speed:%3.2f"),
     QT_TRANSLATE_NOOP("QND2", "Av. Wind Speed:%3.2f (%3.2f)"), 3, 2, 3, 2,
     &OverlayChanges::windSpeed},
    {DataType::Gust, QT_TRANSLATE_NOOP("QND2", "10 Min Gust:%3.0f"),
     QT_TRANSLATE_NOOP("QND2", "10 Min Gust:%3.0f (%3.0f)"), 3, 0, 3, 0, &OverlayChanges::gust},
    {DataType::AverageWindDirection, QT_TRANSLATE_NOOP("QND2", "Wind Direction:%3.0f"),
     QT_TRANSLATE_NOOP("QND2", "Wind Direction:%3.0f (%3.0f)"), 3, 0, 3, 0,
     &OverlayChanges::windDirection},
    {DataType::RainRate, QT_TRANSLATE_NOOP("QND2", "Rain Rate:%3.2f"),
     QT_TRANSLATE_NOOP("QND2", "Rain Rate:%3.2f (%3.2f)"), 3, 2, 3, 2, &OverlayChanges::rainRate},
    {DataType::Rain24Hours, QT_TRANSLATE_NOOP("QND2", "Daily Rain:%3.2f"),
     QT_TRANSLATE_NOOP("QND2", "Daily Rain:%3.2f (%3.2f)"), 3, 2, 3, 2, &OverlayChanges::dailyRain},
};

double textWidth(const QFont& font, const QString& text, QPaintDevice* device) {
    return QFontMetricsF(font, device).horizontalAdvance(text);
}

/// x of a text centred across the picture, and of one ending at its right edge.
double centred(double pictureWidth, double width) {
    // A text 99 wide on a picture 640 wide starts at (640 - 101) * 0.5 = 269.5, cut to 269. A text
    // wider than the picture gets a negative x.
    return static_cast<int>((pictureWidth - (width + 2.0)) * 0.5);
}
double rightAligned(double pictureWidth, double width) {
    return static_cast<int>(pictureWidth - (width + 2.0));
}

// QPainter cannot draw on some formats, such as indexed 8-bit, so addOverlay() converts whatever
// is not listed here.
bool paintable(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

// Without a translation Qt returns the key itself, so the English text is the fallback.
QString tableText(const char* key) {
    return QCoreApplication::translate("QND2", key);
}

// Only our own formatted values go in, never the table's conversions, so an
// entry with other conversions cannot make printf read what is not there.
QString fillFormat(const QString& format, const QStringList& values) {
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Skips flags, width, precision and length letters: "Temperature:%3.1f (%3.1f)" with 21.5
        // and 0.4 becomes "Temperature:21.5 (0.4)".
        qsizetype j = i + 1;
        while (j < format.size() &&
               (QStringLiteral("-+ #0123456789.lhqLzjt").contains(format.at(j))))
            ++j;
        // A conversion without a value left vanishes from the text; surplus values are ignored.
        if (next < values.size()) out += values.at(next++);
        i = j;  // the conversion letter (or '@') is consumed with it
    }
    return out;
}

OverlaySettings readOverlaySettings(const qnd::Defaults& defaults) {
    OverlaySettings s;
    s.weather = defaults.get(qnd::setting::WebCamOverlayWeather);
    s.time = defaults.get(qnd::setting::WebCamOverlayTime);
    s.deltas = defaults.get(qnd::setting::WCoverlayDeltasCB);
    s.header = defaults.get(qnd::setting::overlayHeaderText);
    s.windUnits = defaults.get(qnd::setting::winddirectionUnitsMenu);
    return s;
}

// A picture 640 wide gets the middle band: its first weather line stands 120 above the bottom edge
// and its ninth at 120 - 8 * 14 = 8, still inside the picture.
OverlayBand bandForWidth(int width) {
    if (width <= 599) return {9, 11, 95};
    if (width <= 999) return {12, 14, 120};
    return {16, 18, 160};
}

QFont overlayFont(const OverlayBand& band) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Set in pixels, so the text does not grow or shrink with the resolution stored in the
    // picture.
    font.setPixelSize(band.pixelSize);
    return font;
}

QFont statusFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(12);
    return font;
}

// The order counts: source error 0 gives no text even while the web cam is disabled, and after
// that status 1 outranks the kind of error.
QString statusText(int sourceError, int webCamStatus) {
    if (sourceError == 0) return {};
    if (webCamStatus == 1) return tableText(QT_TRANSLATE_NOOP("QND2", "Webcam is disabled"));
    switch (sourceError) {
        case 1:
            return tableText(QT_TRANSLATE_NOOP("QND2", "No Video From Camera"));
        case 2:
            return tableText(QT_TRANSLATE_NOOP("QND2", "Couldn't Read Local File"));
        case 3:
            return tableText(QT_TRANSLATE_NOOP("QND2", "Couldn't Read Remote File"));
        default:
            return {};
    }
}

QStringList weatherLines(WebCamFilesHost& host, const OverlaySettings& settings) {
    // The zeros that stand in when changes are off are not printed: the test of settings.deltas
    // below keeps them out.
    const OverlayChanges changes = settings.deltas ? host.changes() : OverlayChanges{};
    QStringList lines;
    for (int i = 0; i < 9; ++i) {
        const LineFormat& f = kLines[i];
        const double value = host.realTimeValue(f.code);
        // A quantity the station does not measure shows no number, and no change.
        if (std::isnan(value)) {
            lines << fillFormat(tableText(f.plain), {tableText(QT_TRANSLATE_NOOP("QND2", "N/A"))});
            continue;
        }
        // Unit style 0 prints degrees like the other rows. Other styles print compass words,
        // without a change even when changes are on.
        if (i == kDirectionLine && settings.windUnits != 0) {
            lines << fillFormat(tableText(QT_TRANSLATE_NOOP("QND2", "Wind Direction:%@")),
                                {host.compassWords(value, settings.windUnits)});
            continue;
        }
        const QString shown = number(value, f.width, f.precision);
        const double change = changes.*f.change;
        if (settings.deltas && !std::isnan(change)) {
            lines << fillFormat(tableText(f.withChange),
                                {shown, number(change, f.changeWidth, f.changePrecision)});
        } else {
            lines << fillFormat(tableText(f.plain), {shown});
        }
    }
    return lines;
}

void drawString(QPainter& painter, const QFont& font, double x, double y, const QString& text,
                int pictureHeight) {
    painter.setFont(font);
    const double descent = QFontMetricsF(font, painter.device()).descent();
    // Bottom-left, y up → top-left, y down; the point is the line box's corner,
    // the baseline its descent higher.
    const auto baseline = [&](double px, double py) {
        // With a height of 480, y = 120 and a descent of 3, the baseline lies 357 below the top
        // edge.
        return QPointF(px, pictureHeight - py - descent);
    };
    painter.setPen(Qt::black);
    painter.drawText(baseline(x, y), text);
    // White goes on top, one pixel to the left and, as y counts upward, one pixel lower. The black
    // copy shows at its upper right and keeps the text readable on bright pictures.
    painter.setPen(Qt::white);
    painter.drawText(baseline(x - 1.0, y - 1.0), text);
}

void addOverlay(QImage& picture, WebCamFilesHost& host, const OverlaySettings& settings,
                const PictureState& state, bool weatherServicePending) {
    if (picture.isNull() || state.resizingInProgress) return;
    // Must come before the painter is made, because the conversion replaces the image the painter
    // would be working on.
    if (!paintable(picture.format())) {
        picture = picture.convertToFormat(
            picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    const double W = picture.width();
    const int H = picture.height();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The status text stands alone: header, weather and time are left out whatever the settings
    // say.
    if (state.sourceError != 0) {
        const QString text = statusText(state.sourceError, host.webCamStatus());
        const QFont font = statusFont();
        drawString(painter, font, centred(W, textWidth(font, text, &picture)),
                   static_cast<int>(H * 0.5) - 14, text, H);
        return;
    }

    const OverlayBand band = bandForWidth(picture.width());
    const QFont font = overlayFont(band);
    // Shared by the two layouts below. In the middle band at a height of 480 it stands at 480 - 4
    // - 14 = 462.
    if (!settings.header.isEmpty()) {
        const QString header = settings.header;
        drawString(painter, font, centred(W, textWidth(font, header, &picture)),
                   H - 4 - band.lineStep, header, H);
    }
    // This layout ends with the time at the upper right; weather lines and date are skipped even
    // when switched on.
    if (weatherServicePending) {
        if (settings.time) {
            const QString time = host.currentTimeText();
            drawString(painter, font, rightAligned(W, textWidth(font, time, &picture)), H - 12,
                       time, H);
        }
        return;
    }
    if (settings.weather) {
        const QStringList lines = weatherLines(host, settings);
        for (int i = 0; i < lines.size(); ++i)
            drawString(painter, font, 10, band.baseLine - i * band.lineStep, lines.at(i), H);
    }
    // In the full layout the time setting prints the date text, at the lower right and level with
    // the ninth weather line.
    if (settings.time) {
        const QString date = host.currentDateText();
        drawString(painter, font, rightAligned(W, textWidth(font, date, &picture)),
                   band.baseLine - 8 * band.lineStep, date, H);
    }
}

}  // namespace qnd::webcam
