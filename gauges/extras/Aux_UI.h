#pragma once
// Aux_UI: the readings in place of the program's icon. Each drawing shows the next
// of the readings the user selected (temperature, dew point, wind chill, pressure,
// wind speed, wind direction, rain rate, the conditions text, the time of the last
// sample) for one location as large text on a 128 × 128 image, tinted in the
// user's colour while the newest sample is a good one and in red when it is not.
//
// The drawing is headless; where the image goes (the system tray, or the window
// icon where there is no tray) is a DockIconSink's business. The clock service's
// repeating timer of dockUpdateTime seconds makes the controller call
// set_dock_icon(); reset_dock_icon() at quit puts the program's own icon back.
//
// Thread-safety: main thread only (timer and settings actions).

#include <QFont>
#include <QImage>
#include <QString>

class ExtrasHost;

namespace qnd {
class Defaults;
}

/// Where the drawn readings are shown.
class DockIconSink {
public:
    virtual ~DockIconSink() = default;
    /// Shows a drawn reading in place of the program's icon.
    virtual void showReading(const QImage& image) = 0;
    /// Shows the program's own icon.
    virtual void showPlainIcon() = 0;
};

class Aux_UI {
public:
    /// The items in their rotation order; 1 to 7 are also the quantities' codes.
    enum Item {
        Temperature = 1,
        Dewpoint,
        Windchill,
        Pressure,
        Windspeed,
        Winddirection,
        Precipitation,
        Current,
        Time,
    };
    static constexpr int kIconSize = 128;
    /// The smallest size a text is shrunk to; a text still too wide is drawn at it.
    static constexpr int kSmallestTextSize = 8;

    /// The program's instance over the standard defaults, made on first use.
    static Aux_UI& sharedInstance();
    /// Keeps the controller for the shared instance's drawings.
    static void register_controller(ExtrasHost* host);

    /// An instance of its own (tests); `host` and `defaults` must outlive it.
    Aux_UI(ExtrasHost* host, qnd::Defaults& defaults);

    /// Where the drawings go; null drops them. Not owned.
    void setSink(DockIconSink* sink) { sink_ = sink; }
    void set_font(const QFont& font) { font_ = font; }

    /// Draws the next selected reading and shows it; the plain icon when nothing is
    /// selected or the location is not in use; nothing at all before start-up has
    /// finished or while the program quits.
    void set_dock_icon();
    /// Shows the program's own icon.
    void reset_dock_icon();
    void showFloater() {}

    /// The item shown last (1 to 9).
    int lastItem() const { return counter_; }
    /// The item that follows `shown` among those selected (wrapping from 9 to 1); 0
    /// when none is selected.
    static int nextItem(int shown, const bool (&selected)[10]);

    /// The value text of items 1 to 7 as drawn; "N/A" for a quantity the location's
    /// newest reading did not carry.
    QString valueText(int item, int location) const;
    /// The size from `start` down, 2 at a time, at which `text` first fits the icon's
    /// width; kSmallestTextSize when it never does.
    static int fittedTextSize(const QFont& face, const QString& text, int start);

    /// One item of the location drawn untinted (black text on transparent). A quantity
    /// without a value shows its label and "N/A", and no trend word.
    QImage drawItem(int item, int location) const;
    /// The trend word's key for a change over the last hour; empty for none.
    static const char* trendKey(int item, float value, float change);

    /// The image recoloured with the user's colour wherever it is not transparent.
    QImage addGoodHueToImage(const QImage& image) const;
    /// The same in pure red at 95 % strength.
    static QImage addRedHueToImage(const QImage& image);

    /// The program's own icon.
    static QImage plainIcon();

private:
    void selected(bool (&out)[10]) const;

    ExtrasHost* host_;
    qnd::Defaults& defaults_;
    DockIconSink* sink_ = nullptr;
    QFont font_;
    int counter_ = 1;
};
