#pragma once
// The weather overlay drawn on every web cam picture the program shows or saves.
//
// Its layout is worked out with the origin at the picture's bottom-left corner and
// y upwards: a text's point is the lower-left corner of its line box, so its
// baseline sits the font's descent above that point. The one place that turns
// such a point into the picture's own (top-left, y downwards) coordinates is
// drawString(). Every text is drawn black, then white one pixel left and one
// down, so white text has a one-pixel black shadow to its right and above.
//
// Fonts are DejaVu Sans in pixels of the picture, so a picture looks the same on
// every screen: by the picture's whole width w, w ≤ 599 gives 9 px with lines
// 11 apart from the base line 95; w ≤ 999 12 px, 14 apart from 120; wider 16 px,
// 18 apart from 160. The status texts are DejaVu Sans Bold at 12 px.
//
// The layouts:
//   - a source error (or the window being resized, which draws nothing) replaces
//     everything by the status text, centred;
//   - the header line, centred at the top, unless it is empty;
//   - normally the nine weather lines at the left (temperature at the base line,
//     daily rain lowest) and the date right-aligned on the last line's row;
//   - while a weather-service picture is wanted, no weather lines and no date:
//     the time right-aligned at the top instead.
// Numbers are formatted in the C locale (qnd::cformat); the formats and status
// texts are looked up in the program's string table.
//
// Thread-safety: main thread only (the host is the controller's).

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include "imaging/webcam/WebCamPictureSink.h"

class QPainter;

namespace qnd {
class Defaults;
}

namespace qnd::webcam {

class WebCamFilesHost;

/// The overlay settings (WebCamOverlayWeather, WebCamOverlayTime,
/// WCoverlayDeltasCB, overlayHeaderText, winddirectionUnitsMenu).
struct OverlaySettings {
    bool weather = true;
    bool time = true;
    bool deltas = false;
    QString header = QStringLiteral("Please Set Header Text in Web Cam Preferences");
    /// 0: the wind direction in degrees; otherwise compass words in that style.
    int windUnits = 1;
    friend bool operator==(const OverlaySettings&, const OverlaySettings&) = default;
};
/// The overlay settings as stored, the wind units among them.
OverlaySettings readOverlaySettings(const qnd::Defaults& defaults);

/// The text size and spacing for a picture of a whole width.
struct OverlayBand {
    int pixelSize = 9;
    int lineStep = 11;  ///< L
    int baseLine = 95;  ///< B: the row of the first weather line
};
OverlayBand bandForWidth(int width);

/// The text font of a band, and the status texts' font.
QFont overlayFont(const OverlayBand& band);
QFont statusFont();

/// A text of the program's string table (the text itself when it has no entry).
QString tableText(const char* key);
/// `format` with its printf conversions ("%3.1f", "%@", …) replaced in turn by
/// `values` (a conversion beyond them by nothing) and "%%" by "%".
QString fillFormat(const QString& format, const QStringList& values);

/// The status text shown instead of the overlay: empty for source error 0;
/// "Webcam is disabled" whenever the web cam status is 1.
QString statusText(int sourceError, int webCamStatus);

/// The nine weather lines, top to bottom, as the overlay shows them now.
QStringList weatherLines(WebCamFilesHost& host, const OverlaySettings& settings);

/// Draws `text` in `font` with its shadow at (x, y) measured from the bottom-left
/// corner of a picture `pictureHeight` high.
void drawString(QPainter& painter, const QFont& font, double x, double y, const QString& text,
                int pictureHeight);

/// Draws the overlay into `picture` at its size. A picture that cannot be painted
/// on as it is (indexed or grey) is turned into 32-bit colour first.
void addOverlay(QImage& picture, WebCamFilesHost& host, const OverlaySettings& settings,
                const PictureState& state, bool weatherServicePending);

}  // namespace qnd::webcam
