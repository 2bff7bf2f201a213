#pragma once
// QMThermometer: one bar instrument of the current-conditions panel. A rounded
// outline, a column for the displayed value (blue below freezing for temperatures
// when the user wants it, else red), eleven scale labels with ticks, the value as
// text, red and blue markers of the day's highest and lowest, and a title reading
// upward along the left side. The scale only widens, in whole steps, while the
// thermometer lives.
//
// It is not a view: the panel owns ten of them and asks each to draw itself at a
// point of the panel while it draws.
//
// Thread-safety: every member function may be called from any thread; one mutex of
// the object guards its state (the panel re-seeds the markers on the main thread
// while ticks and pictures draw on their own threads). A drawing updates the state
// under the lock, then draws from that copy without it.

#include <QMutex>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "store/DataTypeCode.h"

class GaugeCanvas;
struct GaugeLook;

class QMThermometer {
public:
    struct State {
        float min_val = 0.0f;           ///< bottom of the scale (only falls)
        float max_val = 0.0f;           ///< top of the scale (only rises)
        float max_measured_val = 0.0f;  ///< the day's highest: red marker
        float min_measured_val = 0.0f;  ///< the day's lowest: blue marker
        float current_val = 0.0f;       ///< the actual value of the last drawing, unscaled
        QRectF bounds;                  ///< origin added to the drawing point, and the size
        QString label;                  ///< the title
        bool enable_min_max = false;    ///< the markers follow the drawn value
        float conversion_factor = 1.0f;
        DataTypeCode thermometer_type = 0;
        bool temperature_flag = false;  ///< types 1, 2, 3 and 15
    };

    QMThermometer() = default;
    QMThermometer(const QMThermometer&) = delete;
    QMThermometer& operator=(const QMThermometer&) = delete;

    /// Configures the thermometer: the scale is factor × minimum .. factor × maximum,
    /// the markers start at the unscaled minimum and maximum, tracking is off.
    void InitWithRect(const QRectF& rect, float min, float max, float current, const QString& label,
                      float cf, DataTypeCode type);
    /// Seeds the markers with today's extremes and turns tracking off.
    void resetMinMax(float min, float max);
    /// Both markers at the last actual value.
    void resetMinMax();
    void SetConversionFactor(float cf);

    /// Draws at `point` the displayed value `current`, for the actual value `actual`
    /// (display units), widening the scale first when either value or marker lies
    /// outside it.
    void Draw(GaugeCanvas& canvas, QPointF point, float current, float actual,
              const GaugeLook& look);
    /// Draws at `point` with no value to show (no reading has given one): the outline,
    /// the scale and the title, without column, value text or markers. The state is
    /// left as it is.
    void DrawWithoutValue(GaugeCanvas& canvas, QPointF point, const GaugeLook& look);

    State state() const;

    /// A closed rounded rectangle (radius limited to half the shorter side); a plain
    /// rectangle for a radius of 0 or less; empty for an empty rectangle.
    static QPainterPath createRoundedRect(const QRectF& rect, float cornerRadius);

    // The steps of one drawing, as pure functions.

    /// Marker tracking and scale growth for a displayed and an actual value.
    static State track(State state, float displayed, float actual);
    /// Where a value stands on the scale, 0 at the bottom and 1 at the top (from 0,
    /// not from the bottom, while the bottom is not below 0).
    static double fraction(float value, float min, float max);

    struct ScaleLabels {
        double x = 0.0;     ///< labels start this far right of the outline
        QStringList texts;  ///< eleven, bottom to top
    };
    static ScaleLabels scaleLabels(float min, float max);

    struct ValueText {
        QPointF offset;  ///< from the drawing point
        QString text;
    };
    static ValueText valueText(float value, float min, float max, DataTypeCode type);

    /// The column is blue when the actual value is below freezing on a temperature
    /// thermometer and the user wants blue columns.
    static bool blueColumn(float actualScaled, bool temperature, const GaugeLook& look);

private:
    /// Draws the state `s` at `point`; the displayed value `current` (unscaled) with
    /// its column, text and markers only when `hasValue`.
    static void drawState(GaugeCanvas& canvas, QPointF point, const State& s, float current,
                          float actual, bool hasValue, const GaugeLook& look);

    mutable QMutex mutex_;
    State state_;  // guarded by mutex_
};
