/*
 * Draws one bar instrument and keeps the scale and extremes behind it. Draw() runs the displayed
 * and actual values through track() under the mutex, then hands a copy of the result to
 * drawState(), which asks fraction(), scaleLabels(), valueText() and blueColumn() for places,
 * texts and colour. InitWithRect() has to come before the first drawing, since it supplies size,
 * scale and type. Drawn values are multiplied by the conversion factor, whereas scale ends and
 * markers are used as stored.
 */
#include "gauges/panel/QMThermometer.h"

#include <QMutexLocker>
#include <algorithm>
#include <cmath>

#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugeText.h"
#include "gauges/panel/ScaleWidening.h"

namespace {

// Just these types can turn the column blue; a rain or UV value below 32 stays red.
bool isTemperature(DataTypeCode type) {
    return type == DataType::Temperature || type == DataType::Dewpoint ||
           type == DataType::WindChill || type == DataType::HeatIndex;
}

constexpr double kOutlineRadius = 15.0;
constexpr double kColumnWidth = 6.0;

}  // namespace

void QMThermometer::InitWithRect(const QRectF& rect, float min, float max, float current,
                                 const QString& label, float cf, DataTypeCode type) {
    QMutexLocker lock(&mutex_);
    state_.bounds = rect;
    state_.min_val = cf * min;
    state_.max_val = cf * max;
    state_.min_measured_val = min;
    state_.max_measured_val = max;
    state_.current_val = current;
    state_.conversion_factor = cf;
    state_.label = label;
    state_.enable_min_max = false;
    state_.thermometer_type = type;
    state_.temperature_flag = isTemperature(type);
}

// The values are stored as given and drawn without the conversion factor. The scale is left alone
// here: the next Draw() widens it to hold both markers.
void QMThermometer::resetMinMax(float min, float max) {
    QMutexLocker lock(&mutex_);
    state_.min_measured_val = min;
    state_.max_measured_val = max;
    state_.enable_min_max = false;
}

void QMThermometer::resetMinMax() {
    QMutexLocker lock(&mutex_);
    state_.min_measured_val = state_.current_val;
    state_.max_measured_val = state_.current_val;
}

void QMThermometer::SetConversionFactor(float cf) {
    QMutexLocker lock(&mutex_);
    state_.conversion_factor = cf;
}

QMThermometer::State QMThermometer::state() const {
    QMutexLocker lock(&mutex_);
    return state_;
}

QPainterPath QMThermometer::createRoundedRect(const QRectF& rect, float cornerRadius) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    // Written as a negation so that a NaN radius also gives the plain rectangle.
    if (!(cornerRadius > 0.0f)) {
        path.addRect(rect);
        return path;
    }
    const double r = std::min<double>(cornerRadius, std::min(rect.width(), rect.height()) / 2.0);
    path.addRoundedRect(rect, r, r);
    return path;
}

QMThermometer::State QMThermometer::track(State s, float displayed, float actual) {
    s.current_val = actual;
    const float v = displayed * s.conversion_factor;
    const float a = actual * s.conversion_factor;

    // Tracking starts once the eased value is within 0.01 of the actual one, so values passed on
    // the way there are not taken as extremes: easing from 5 to 20, the 12 in between is ignored.
    // A drawn 0 starts it for UV alone.
    if (v > a - 0.01f && v < a + 0.01f && (s.thermometer_type == DataType::UVIndex || v != 0.0f)) {
        s.enable_min_max = true;
    }
    // A value that is no finite number never becomes the day's extreme.
    if (s.enable_min_max && std::isfinite(v)) {
        if (v > s.max_measured_val) s.max_measured_val = v;
        if (v < s.min_measured_val) s.min_measured_val = v;
    }

    const float factor = s.conversion_factor;
    // The step is picked anew from the top reached so far: with a factor of 1, a top of 8 and a
    // value of 12, it goes 9, 10, then 20. The markers count too, so they stay on the scale.
    s.max_val =
        ScaleWidening::raise(s.max_val, ScaleWidening::highestFinite(v, s.max_measured_val),
                             [factor](float top) { return (top > 9.99f ? 10.0f : 1.0f) * factor; });
    s.min_val = ScaleWidening::lower(s.min_val, ScaleWidening::lowestFinite(v, s.min_measured_val),
                                     10.0f * factor);
    return s;
}

double QMThermometer::fraction(float value, float min, float max) {
    const float range = max - min;
    // On a scale from -10 to 40, a value of 15 stands at 25 / 50 = 0.5.
    if (min < 0.0f) return (value - min) / range;
    return value / range;
}

QMThermometer::ScaleLabels QMThermometer::scaleLabels(float min, float max) {
    ScaleLabels labels;
    const float range = max - min;
    enum class Kind { TwoDecimals, Whole, OneDecimal };
    Kind kind = Kind::OneDecimal;
    // The range picks the format: -10 to 40 gives whole labels 5 apart, while a range of 25 is no
    // multiple of ten and gets one decimal for labels 2.5 apart.
    if (range < 10.0f) {
        kind = Kind::TwoDecimals;
    } else if (std::fmod(range, 10.0f) == 0.0f) {
        kind = Kind::Whole;
    }
    labels.x = kind == Kind::Whole ? 32.0 : 27.0;
    for (int i = 0; i <= 10; ++i) {
        float value = min + static_cast<float>(i) * range / 10.0f;
        switch (kind) {
            case Kind::TwoDecimals:
                if (i > 0) value = std::min(value, 9.9f);
                labels.texts << GaugeText::fixed(value, 2);
                break;
            case Kind::Whole:
                labels.texts << GaugeText::whole(GaugeText::truncated(value));
                break;
            case Kind::OneDecimal:
                labels.texts << GaugeText::fixed(value, 1);
                break;
        }
    }
    return labels;
}

QMThermometer::ValueText QMThermometer::valueText(float value, float min, float max,
                                                  DataTypeCode type) {
    if (max - min < 10.0f || type == DataType::RainRate) {
        return {QPointF(12.0, 5.0), GaugeText::fixed(value, 2)};
    }
    return {QPointF(13.0, 5.0), GaugeText::fixed(value, 1)};
}

// Exactly 0 °C or 32 °F stays red. The actual value decides, so the colour can change while the
// column is still easing.
bool QMThermometer::blueColumn(float actualScaled, bool temperature, const GaugeLook& look) {
    const float freezing = look.fahrenheit ? 32.0f : 0.0f;
    return actualScaled < freezing && temperature && look.blueThermometers;
}

void QMThermometer::Draw(GaugeCanvas& canvas, QPointF point, float current, float actual,
                         const GaugeLook& look) {
    State s;
    {
        // Update and copy share one lock, so a re-seeding from another thread falls wholly before
        // or after them; painting then holds no lock.
        QMutexLocker lock(&mutex_);
        state_ = track(state_, current, actual);
        s = state_;
    }
    drawState(canvas, point, s, current, actual, true, look);
}

void QMThermometer::DrawWithoutValue(GaugeCanvas& canvas, QPointF point, const GaugeLook& look) {
    // With hasValue false the two zeros are not drawn, nor do they turn the ticks blue as a real 0
    // °F could.
    drawState(canvas, point, state(), 0.0f, 0.0f, false, look);
}

void QMThermometer::drawState(GaugeCanvas& canvas, QPointF point, const State& s, float current,
                              float actual, bool hasValue, const GaugeLook& look) {
    const QFont font = GaugeLook::textFont();
    const double x = point.x();
    const double y = point.y();
    const double X = x + s.bounds.x();
    const double Y = y + s.bounds.y();
    const double W = std::trunc(s.bounds.width());
    const double H = std::trunc(s.bounds.height());
    const float v = current * s.conversion_factor;
    const float scaledActual = actual * s.conversion_factor;

    const QRectF background(X - 15.0, Y - 10.0, W + 25.0, H + 12.0);
    canvas.fillRect(background, look.background);

    GaugeCanvas::Shadow shadow(canvas, look.shadows, background);
    canvas.strokePath(createRoundedRect(QRectF(X, Y, W, H), kOutlineRadius), GaugeLook::blue(),
                      2.0);

    const QColor columnColour = hasValue && blueColumn(scaledActual, s.temperature_flag, look)
                                    ? GaugeLook::blue()
                                    : GaugeLook::red();
    if (hasValue) {
        // A height of 240 leaves 200 for the full column, so a fraction of 0.5 draws 100; the
        // round cap adds half the column width at each end.
        const double column = (H - 40.0) * fraction(v, s.min_val, s.max_val);
        canvas.strokeLine(QPointF(X + 20.0, Y + 20.0), QPointF(X + 20.0, Y + 20.0 + column),
                          columnColour, kColumnWidth, Qt::RoundCap);
    }

    const ScaleLabels labels = scaleLabels(s.min_val, s.max_val);
    const double labelX = X + labels.x;
    const double pitch = (H - 36.0) / 10.0;
    for (int i = 0; i < labels.texts.size(); ++i) {
        canvas.drawText(QPointF(labelX, Y + 15.0 + i * pitch), labels.texts[i], font);
        const double tickY = Y + 20.0 + i * pitch;
        canvas.strokeLine(QPointF(labelX, tickY), QPointF(X + 10.0, tickY), columnColour, 0.5);
    }

    if (hasValue) {
        const ValueText value = valueText(v, s.min_val, s.max_val, s.thermometer_type);
        canvas.drawText(point + value.offset, value.text, font);

        // Until tracking is on the markers stay hidden, except for rain rate, which shows its
        // seeded ones at once.
        if (s.enable_min_max || s.thermometer_type == DataType::RainRate) {
            const auto marker = [&](float m, const QColor& colour) {
                const double h = Y + 21.0 + (H - 40.0) * fraction(m, s.min_val, s.max_val);
                canvas.strokeLine(QPointF(X, h), QPointF(X + 15.0, h), colour, 2.0, Qt::RoundCap);
            };
            marker(s.max_measured_val, GaugeLook::red());
            // Drawn last, so blue covers red where both stand at the same value.
            marker(s.min_measured_val, GaugeLook::blue());
        }
    }

    const QPointF titleAt(x - 3.0, y + 10.0);
    // The saved state confines the rotation to the title; without it, whatever is drawn next on
    // this canvas would be turned too.
    canvas.save();
    canvas.rotateAbout(titleAt, 90.0);
    canvas.drawText(titleAt, s.label, font);
    canvas.restore();
}
