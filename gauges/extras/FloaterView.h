#pragma once
// floaterView's drawing without its window: the picture of the present weather at
// the location that floaterLocation chooses, with the location's name and its
// temperature, drawn on a transparent image the floating window shows as it is.
//
// The settings are read at each drawing, so a new floaterLocation shows at the next
// redraw. The hour that picks the night pictures comes from the clock given (the
// program clock; a driven one in tests), in local time.
//
// Thread-safety: main thread only, like the host it asks.

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

class ExtrasHost;

namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

class FloaterView {
public:
    /// The view's size in points; the text positions assume it.
    static constexpr QSize kSize{164, 119};

    FloaterView(ExtrasHost& host, qnd::Defaults& defaults, qnd::Clock& clock);

    /// The font of the texts' face; the sizes are the view's own.
    void set_font(const QFont& font);

    /// The name of the picture for the chosen location: "na.jpg" with floaterLocation
    /// 0 or without a conditions text, else the conditions' picture, at night with
    /// the prefix "n ".
    QString floaterImageName() const;
    /// That picture; null when the program has none of that name.
    QImage getFloaterImage() const;

    /// The whole view drawn on a transparent image of kSize; fully transparent with
    /// floaterLocation below 1 or when the picture is missing.
    QImage draw() const;

private:
    int chosenLocation() const;  ///< floaterLocation − 1; below 0 for none

    ExtrasHost& host_;
    qnd::Defaults& defaults_;
    qnd::Clock& clock_;
    QFont font_;
};
