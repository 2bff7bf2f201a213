#include "gauges/panel/CloudBaseDial.h"

#include <QMutexLocker>
#include <cmath>

#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugeText.h"
#include "gauges/panel/ScaleWidening.h"

namespace {

constexpr float kTopStep = 400.0f;
constexpr float kBottomStep = 1000.0f;

/// The room of one digit of a scale label, and the digits a label is placed for.
constexpr double kDigit = 4.0;
constexpr int kPlacedDigits = 4;

/// How far a label standing left of its point moves for its digits, all of them
/// (ending labels) or half of them (centred ones).
double shiftFor(const QString& label, double share = 1.0) {
    return (kPlacedDigits - static_cast<int>(label.size())) * kDigit * share;
}

}  // namespace

void CloudBaseDial::loadToday(float minCloudBase, float maxCloudBase) {
    QMutexLocker lock(&mutex_);
    state_.actual_max_cb = maxCloudBase;
    state_.pointer_max_cb = maxCloudBase;
    state_.max_cb = maxCloudBase;
    state_.actual_min_cb = minCloudBase;
    state_.pointer_min_cb = minCloudBase;
    state_.min_cb = minCloudBase;
    // The next multiple of 400 above: one already on a multiple gains a full 400.
    state_.max_cb += kTopStep - std::fmod(state_.max_cb, kTopStep);
    if (!state_.enable_min_max_cb) {
        state_.min_cb = 0.0f;
        state_.pointer_min_cb = 0.0f;
        state_.pointer_max_cb = 0.0f;
    }
}

CloudBaseDial::State CloudBaseDial::state() const {
    QMutexLocker lock(&mutex_);
    return state_;
}

CloudBaseDial::State CloudBaseDial::update(State s, const CloudBaseDialInput& input) {
    const float v = input.display;
    // Pointers. Once the displayed value has settled on the actual one, the pointers
    // take the day's values; until then they ease in with it, in proportion.
    if (v > input.cloud_base - 3.0f && v < input.cloud_base + 3.0f && v > 20.0f &&
        !s.enable_min_max_cb) {
        s.enable_min_max_cb = true;
        s.pointer_max_cb = s.actual_max_cb;
        s.pointer_min_cb = s.actual_min_cb;
    }
    if (s.enable_min_max_cb) {
        // A value that is no finite number never becomes the day's extreme.
        if (std::isfinite(v)) {
            if (v > s.pointer_max_cb) s.pointer_max_cb = v;
            if (v < s.pointer_min_cb) s.pointer_min_cb = v;
        }
    } else if (input.cloud_base > 0.0f) {
        if (s.actual_min_cb > 0.0f && s.actual_min_cb < 200000.0f) {
            s.pointer_min_cb = v * s.actual_min_cb / input.cloud_base;
        }
        if (s.actual_max_cb > 0.0f && s.actual_max_cb < 200000.0f) {
            s.pointer_max_cb = v * s.actual_max_cb / input.cloud_base;
        }
    }

    // Range.
    const auto topStep = [](float) { return kTopStep; };
    s.max_cb = ScaleWidening::raise(s.max_cb, v, topStep);
    s.min_cb = ScaleWidening::lower(s.min_cb, v, kBottomStep, true);
    s.max_cb = ScaleWidening::raise(s.max_cb, s.pointer_max_cb, topStep);
    s.min_cb = ScaleWidening::lower(s.min_cb, s.pointer_min_cb, kBottomStep, true);
    if (s.min_cb < 0.0f) s.min_cb = 0.0f;
    if (s.max_cb - s.min_cb < kTopStep) s.max_cb = kTopStep;
    return s;
}

std::vector<DialText> CloudBaseDial::labels(const DialGeometry& g, const State& s) {
    // In the unit of the value the dial shows: a scale in thousands beside a reading
    // of 1329 reads as if the cloud base were off the scale.
    const auto label = [](float v) { return GaugeText::fixed(v, 0); };
    const float span = s.max_cb - s.min_cb;
    const QString lo = label(s.min_cb);
    const QString hi = label(s.max_cb);
    const QString middle = label(s.min_cb + 0.5f * span);
    const QString threeQuarter = label(s.min_cb + 0.75f * span);
    const QString quarter = label(s.min_cb + 0.25f * span);
    return {
        {QPointF(g.left + 17.0, g.bottom + 20.0), lo},
        {QPointF(g.right - 38.0 + shiftFor(hi), g.bottom + 20.0), hi},
        {QPointF(g.cx - 13.0 + shiftFor(middle, 0.5), g.top - 12.0), middle},
        {QPointF(g.right - 27.0 + shiftFor(threeQuarter), g.cy + 12.0), threeQuarter},
        {QPointF(g.left + 8.0, g.cy + 12.0), quarter},
    };
}

DialFace CloudBaseDial::face(const DialGeometry& g, const State& s, float display) {
    DialFace f;
    f.title = GaugeText::lookUp("Calc. Cloud Base");
    f.texts = labels(g, s);
    f.texts.push_back(DialFrame::valueText(g, -15.0, GaugeText::fixed(display, 0)));
    f.texts.push_back(DialFrame::valueText(g, -25.0, GaugeText::fixed(s.pointer_min_cb, 0)));
    f.texts.push_back(DialFrame::valueText(g, -35.0, GaugeText::fixed(s.pointer_max_cb, 0)));
    const float span = s.max_cb - s.min_cb;
    const auto angle = [&](float v) { return DialFrame::scaleAngle((v - s.min_cb) / span); };
    f.main = DialPointer{angle(display), GaugeLook::blue()};
    f.secondary.push_back({angle(s.pointer_max_cb), GaugeLook::red()});
    f.secondary.push_back({angle(s.pointer_min_cb), GaugeLook::red()});
    return f;
}

void CloudBaseDial::draw(GaugeCanvas& canvas, QPointF origin, int diameter,
                         const CloudBaseDialInput& input, const GaugeLook& look) {
    State drawn;
    {
        QMutexLocker lock(&mutex_);
        state_ = update(state_, input);
        drawn = state_;
    }
    const DialGeometry g = DialGeometry::of(origin, diameter);
    DialFrame::draw(canvas, g, face(g, drawn, input.display), look, look.shadows);
}
