/*
 * Answers a graph's requests from functions of the sample index, where index 0 is the newest
 * sample and a larger index is older. The records that buildGraphExtremes makes from those
 * functions return to FakeHost::axisRange, which takes one quantity's pair from each through
 * extremesOf and merges the locations in scope. Counters on the location tell how often entries
 * were checked and records built. The last two functions judge the drawn picture, by counting
 * pixels or by comparing it with a stored one.
 */
#include "gauges/graphs/graphs_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gauges/gauges_fixture.h"

namespace graphtest {

float FakeLocation::valueAt(GraphQuantity q, int index) {
    const auto it = values.find(q);
    return it == values.end() ? 0.0f : it->second(index);
}

int FakeLocation::isEntryValid(int index) {
    ++reads;
    return validation(index);
}

// The base class fills both arrays first; a minute that is not held then has its validation
// cleared to 0, while its value stays as read.
void FakeLocation::readMinutes(GraphQuantity quantity, int first, int count, int step,
                               float* values, int* validations) {
    GraphLocationData::readMinutes(quantity, first, count, step, values, validations);
    const auto it = held.find(quantity);
    if (it == held.end() || !validations) return;
    // A step below 1 would ask about the same or earlier minutes; with first 10 and step 5, k = 2
    // asks about index 20.
    step = step < 1 ? 1 : step;
    for (int k = 0; k < count; ++k) {
        if (!it->second(first + k * step)) validations[k] = 0;
    }
}

int FakeLocation::indexModDay(int index) {
    // The remainder keeps the sign of the dividend: from 720 (noon), index 721 gives -1, which
    // becomes 1439, the last minute of the day before.
    const int m = (minuteOfDayAtNewest - index) % 1440;
    return m < 0 ? m + 1440 : m;
}

int FakeLocation::units(DataTypeCode code) {
    const auto it = unitChoices.find(code);
    return it == unitChoices.end() ? 0 : it->second;
}

MinMaxStruct FakeLocation::buildGraphExtremes(float hours, int startIndex, bool) {
    ++builds;
    lastBuildStart = startIndex;
    lastBuildHours = hours;
    MinMaxStruct m = others;
    const auto span = [&](GraphQuantity q, float& lo, float& hi) {
        // A quantity without a function keeps the pair copied from `others`.
        if (!values.count(q)) return;
        // The pair starts inverted, so a period with no accepted minute leaves the minimum above
        // the maximum.
        lo = 1e9f;
        hi = -1e9f;
        // The end is exclusive: start 60 and 1.5 hours cover indices 60 to 149.
        const int end = startIndex + static_cast<int>(hours * 60.0f);
        for (int i = startIndex; i < end; ++i) {
            // Calls the function itself and not isEntryValid, so building a record does not add to
            // `reads`.
            if (validation(i) != 4 && validation(i) != 16) continue;
            const float v = values[q](i);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    span(GraphQuantity::Temperature, m.min_temp, m.max_temp);
    span(GraphQuantity::Windspeed, m.min_windspeed, m.max_windspeed);
    span(GraphQuantity::Gust, m.min_windgust, m.max_windgust);
    span(GraphQuantity::RainRate, m.min_precipitation, m.max_precipitation);
    return m;
}

GraphLocationData* FakeHost::location(int index) {
    return index >= 0 && index < 3 ? locations[static_cast<size_t>(index)] : nullptr;
}

AxisPair extremesOf(const MinMaxStruct& m, DataTypeCode code) {
    switch (code) {
        case DataType::Temperature:
            return {m.min_temp, m.max_temp};
        case DataType::Dewpoint:
            return {m.min_dew, m.max_dew};
        case DataType::Pressure:
            return {m.min_pressure, m.max_pressure};
        case DataType::WindSpeed:
            return {m.min_windspeed, m.max_windspeed};
        case DataType::Gust:
            return {m.min_windgust, m.max_windgust};
        case DataType::RainRate:
            return {m.min_precipitation, m.max_precipitation};
        case DataType::RainTotal:
            return {m.min_cum_precipitation, m.max_cum_precipitation};
        case DataType::Humidity:
            return {m.min_rh, m.max_rh};
        case DataType::IndoorTemperature:
            return {m.min_int_temp, m.max_int_temp};
        case DataType::SolarRadiation:
            return {m.min_solar_radiation, m.max_solar_radiation};
        case DataType::UVIndex:
            return {m.min_uv, m.max_uv};
        case DataType::WindDirection:
            // Inverted on purpose of the merge: min(100000, 360) and max(-10000, 0) give exactly
            // 360 and 0, which axisRange looks for.
            return {360.0f, 0.0f};
        default:
            // The same pair axisRange starts from, so merging it changes nothing.
            return {100000.0f, -10000.0f};
    }
}

AxisPair FakeHost::axisRange(DataTypeCode code, AxisScope scope, bool forWeb, int location,
                             const GraphExtremes& extremes) {
    AxisPair all{100000.0f, -10000.0f};
    const auto add = [&](int l) {
        const auto& record = extremes.records[static_cast<size_t>(l)];
        if (!record) return;
        const AxisPair e = extremesOf(*record, code);
        all.min = std::min(all.min, e.min);
        all.max = std::max(all.max, e.max);
    };
    const GraphSettings& s = graphSettings;
    if (scope == AxisScope::Location || forWeb) {
        if (location >= 0 && location < 3) {
            const size_t i = static_cast<size_t>(location);
            // A web picture takes its location even when that is not shown; a window needs both
            // flags.
            if (s.inUse[i] && (forWeb || s.shown[i])) add(location);
        }
    } else {
        for (int l = 0; l < 3; ++l) {
            if (s.inUse[static_cast<size_t>(l)] && s.shown[static_cast<size_t>(l)]) add(l);
        }
    }
    if (code == DataType::WindDirection && all.min == 360.0f) return all;
    // Flat data opens by one unit, but for the rain.
    if (all.min == all.max && code != DataType::RainRate && code != DataType::RainTotal)
        return {all.min - 1.0f, all.max + 1.0f};
    // With no record merged this is still 100000 and -10000, a minimum above the maximum.
    return all;
}

int countColour(const QImage& image, const QColor& colour, int tolerance) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            // The tolerance is inclusive and applies to each channel alone: at 60, a blue of 255
            // accepts 195 and up.
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    }
    return n;
}

::testing::AssertionResult matchesGraphReference(const QImage& image, const QString& name) {
    return gaugetest::matchesReference(image, QStringLiteral("graphs/") + name);
}

}  // namespace graphtest
