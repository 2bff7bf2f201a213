#pragma once
// GaugeLook: what the instruments take from the settings for one drawing (shadows,
// colours, units that change a drawing), plus the fixed colours, shadow and font
// every instrument shares.
//
// The panel reads a look from the user defaults once per frame and hands the copy
// to every instrument it draws, so an instrument never reads settings itself and a
// test can draw with any look it likes.
//
// Thread-safety: a plain value; fromDefaults() may be called from any thread.

#include <QColor>
#include <QFont>
#include <QPointF>

namespace qnd {
class Defaults;
}

/// A drop shadow in panel points: offset with y up (5, −5 is right and down).
struct DropShadow {
    QPointF offset{5.0, -5.0};
    double blurRadius = 2.0;
    QColor colour = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.3f);
};

struct GaugeLook {
    QColor background = Qt::white;  ///< gaugeBackgroundColourRed/Green/Blue, alpha 1
    bool shadows = true;            ///< GaugeShadowsCB read as a boolean
    bool solarShadows = true;       ///< GaugeShadowsCB read as an integer, non-zero is on
    bool blueThermometers = true;   ///< blueThermometersCB: blue column below freezing
    bool fahrenheit = false;        ///< temperatureUnitsMenu is 1: freezing is 32
    bool liveWindVector = false;    ///< LiveWindVectorCB: the wind-run dial's red vector

    /// The look the user's settings give now.
    static GaugeLook fromDefaults(qnd::Defaults& defaults);

    /// The one drop shadow of the instruments.
    static DropShadow dropShadow() { return {}; }

    /// The 9-point text font of every instrument: DejaVu Sans where installed, else
    /// the platform's sans-serif face. One point is one pixel of the panel.
    static QFont textFont();

    static QColor blue() { return QColor::fromRgbF(0.0f, 0.0f, 1.0f); }
    static QColor red() { return QColor::fromRgbF(1.0f, 0.0f, 0.0f); }
    static QColor grey() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f); }
    static QColor black() { return QColor::fromRgbF(0.0f, 0.0f, 0.0f); }
};
