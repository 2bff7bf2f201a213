/*
 * Keeps the barometer's scale and the day's extreme pointers, and draws the dial from them.
 * loadToday stores the day's extremes and arms a reset, the next takePressure picks the starting
 * scale for its unit, and draw widens the scale to fit what it shows. The state is shared under
 * the mutex, while the helpers that work on a State take a copy and return the changed one, so
 * they need no lock.
 */
#include "gauges/panel/BarometerDial.h"

#include <QMutexLocker>
#include <cmath>

#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugeText.h"
#include "gauges/panel/ScaleWidening.h"

namespace {

constexpr float kInchesLow = 29.3f;
constexpr float kInchesHigh = 29.7f;
constexpr float kMillibarsLow = 990.0f;
constexpr float kMillibarsHigh = 1010.0f;

}  // namespace

void BarometerDial::loadToday(float minPressure, float maxPressure) {
    QMutexLocker lock(&mutex_);
    state_.baro_running = false;
    // The millibar limits below are provisional; this flag lets the next takePressure replace them
    // once the unit is known.
    state_.reset_baro = true;
    state_.b_max = kMillibarsHigh;
    state_.b_min = kMillibarsLow;
    state_.max_db_pressure = maxPressure;
    state_.pointer_max_press = maxPressure;
    state_.min_db_pressure = minPressure;
    state_.pointer_min_press = minPressure;
}

void BarometerDial::takePressure(float pressure) {
    QMutexLocker lock(&mutex_);
    // One pressure after loadToday sets the scale; later ones return here and leave a scale that
    // draw has widened alone.
    if (!state_.reset_baro) return;
    // The unit is told from the size of the value: 29.9 is taken as inches, 1013 as millibars.
    if (pressure < 200.0f) {
        state_.b_max = kInchesHigh;
        state_.b_min = kInchesLow;
    } else {
        state_.b_max = kMillibarsHigh;
        state_.b_min = kMillibarsLow;
    }
    state_.reset_baro = false;
    state_.pointer_min_press = state_.min_db_pressure;
    state_.pointer_max_press = state_.max_db_pressure;
}

BarometerDial::State BarometerDial::state() const {
    QMutexLocker lock(&mutex_);
    return state_;
}

BarometerDial::State BarometerDial::widen(State s, float pressure, bool inches) {
    const float step = inches ? 0.1f : 2.0f;
    // Until a real pressure has been drawn, each call starts again from the unit's base range, so
    // a change of unit before then leaves no old limits behind. Afterwards the stored limits are
    // the starting point.
    if (!s.baro_running) {
        s.b_min = inches ? kInchesLow : kMillibarsLow;
        s.b_max = inches ? kInchesHigh : kMillibarsHigh;
    }
    // The range has to take in the day's extremes as well as the current pressure, since all three
    // have pointers on the dial.
    const ScaleWidening::Range range = ScaleWidening::widenBothEnds(
        {s.b_min, s.b_max}, ScaleWidening::lowestFinite(pressure, s.pointer_min_press),
        ScaleWidening::highestFinite(pressure, s.pointer_max_press), step);
    s.b_min = range.low;
    s.b_max = range.high;
    // A pressure that is no finite number never becomes the day's extreme.
    if (std::isfinite(pressure)) {
        if (pressure < s.pointer_min_press) s.pointer_min_press = pressure;
        if (pressure > s.pointer_max_press) s.pointer_max_press = pressure;
    }
    return s;
}

BarometerDial::State BarometerDial::afterDraw(State s, float pressure) {
    // A reading of 10 or less, or one that is not a number, does not start the dial, so the next
    // widen begins from the base range again.
    if (!s.baro_running && pressure > 10.0f) s.baro_running = true;
    return s;
}

// Gives the scale for a dial with no pressure to draw: the base range before the dial has started,
// the stored one after.
BarometerDial::State BarometerDial::resting(State s, bool inches) {
    if (!s.baro_running) {
        s.b_min = inches ? kInchesLow : kMillibarsLow;
        s.b_max = inches ? kInchesHigh : kMillibarsHigh;
    }
    return s;
}

std::vector<DialText> BarometerDial::labels(const DialGeometry& g, const State& s, bool inches) {
    const int decimals = inches ? 1 : 0;
    // The labels stand at quarters of the span. The base ranges give 990, 995, 1000, 1005 and
    // 1010, or 29.3 to 29.7 in steps of 0.1.
    const float span = s.b_max - s.b_min;
    const auto text = [decimals](float v) { return GaugeText::fixed(v, decimals); };
    return {
        {QPointF(g.left + 17.0, g.bottom + 20.0), text(s.b_min)},
        {QPointF(g.right - (inches ? 36.0 : 38.0), g.bottom + 20.0), text(s.b_max)},
        {QPointF(g.cx - (inches ? 12.0 : 13.0), g.top - 12.0), text(s.b_min + 0.5f * span)},
        {QPointF(g.right - (inches ? 25.0 : 27.0), g.cy + 12.0), text(s.b_min + 0.75f * span)},
        {QPointF(g.left + 8.0, g.cy + 12.0), text(s.b_min + 0.25f * span)},
    };
}

QString BarometerDial::pressureText(float pressure, bool inches) {
    return GaugeText::fixed(pressure, inches ? 3 : 2);
}

QString BarometerDial::changeText(float delta, bool inches) {
    // The limit itself is still shown: a change of 30 millibars is written, 30.5 becomes "-.-". A
    // plus sign is added for rises alone, so zero has no sign.
    const float limit = inches ? 4.0f : 30.0f;
    const int decimals = inches ? 3 : 2;
    // A change that is no number at all is as untrustworthy as one too large.
    if (std::isnan(delta) || std::fabs(delta) > limit) return QStringLiteral("-.-");
    if (delta > 0.0f) return QLatin1Char('+') + GaugeText::fixed(delta, decimals);
    return GaugeText::fixed(delta, decimals);
}

DialFace BarometerDial::face(const DialGeometry& g, const State& s,
                             const BarometerDialInput& input) {
    DialFace f;
    f.title = GaugeText::lookUp("Pressure (Rel)");
    f.texts = labels(g, s, input.inches);
    f.texts.push_back(DialFrame::valueText(g, -15.0, pressureText(input.pressure, input.inches)));
    if (input.showChange) {
        f.texts.push_back(DialFrame::valueText(g, -25.0, changeText(input.delta, input.inches)));
    }
    const float span = s.b_max - s.b_min;
    // Maps a pressure to its fraction of the scale before asking for the angle: on 990 to 1010,
    // 1005 is 0.75. The state must already be widened, or a pointer would fall outside 0 to 1.
    const auto angle = [&](float v) { return DialFrame::scaleAngle((v - s.b_min) / span); };
    f.main = DialPointer{angle(input.pressure), GaugeLook::blue()};
    f.secondary.push_back({angle(s.pointer_min_press), GaugeLook::red()});
    f.secondary.push_back({angle(s.pointer_max_press), GaugeLook::red()});
    return f;
}

void BarometerDial::draw(GaugeCanvas& canvas, QPointF origin, int diameter,
                         const BarometerDialInput& input, const GaugeLook& look) {
    State drawn;
    {
        // Reading, widening and storing happen under one lock, so a loadToday from another thread
        // cannot fall between them and be overwritten. The drawing below uses the local copy and
        // runs unlocked.
        QMutexLocker lock(&mutex_);
        drawn = widen(state_, input.pressure, input.inches);
        state_ = afterDraw(drawn, input.pressure);
    }
    const DialGeometry g = DialGeometry::of(origin, diameter);
    DialFrame::draw(canvas, g, face(g, drawn, input), look, look.shadows);
}
