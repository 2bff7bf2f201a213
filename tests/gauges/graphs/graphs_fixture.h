#pragma once
// Fakes of the history graphs' host: locations whose minutes are functions of the
// sample index, a host with settings of the test's choosing, and an axis that takes
// the records a drawing built as they are (a flat range opened by one unit), so
// that where a point lands can be worked out by hand.

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "gauges/graphs/GraphHost.h"

namespace graphtest {

class FakeLocation : public GraphLocationData {
public:
    /// Values of a quantity by sample index (missing quantities read 0).
    std::map<GraphQuantity, std::function<float(int)>> values;
    std::function<int(int)> validation = [](int) { return 4; };
    /// Minutes that hold a quantity, by sample index (every minute where none is given):
    /// a line reads the others as no sample, as the program's locations answer them.
    std::map<GraphQuantity, std::function<bool(int)>> held;
    /// Minutes since local midnight of sample index 0.
    int minuteOfDayAtNewest = 12 * 60;
    std::optional<double> lastSample = 1.7e9;
    std::map<DataTypeCode, int> unitChoices;

    float valueAt(GraphQuantity q, int index) override;
    int isEntryValid(int index) override;
    void readMinutes(GraphQuantity quantity, int first, int count, int step, float* values,
                     int* validations) override;
    int indexModDay(int index) override;
    std::optional<double> dateOfLastSample() override { return lastSample; }
    int units(DataTypeCode code) override;
    /// The extremes of temperature, wind speed, gust and rain rate over the period, from
    /// the values above; every other quantity's as the record `others` holds them.
    MinMaxStruct buildGraphExtremes(float hours, int startIndex, bool adjustForGraphs) override;

    MinMaxStruct others;
    std::atomic<int> reads{0};   ///< isEntryValid calls
    std::atomic<int> builds{0};  ///< buildGraphExtremes calls
    std::atomic<int> lastBuildStart{-1};
    std::atomic<float> lastBuildHours{0.0f};
};

class FakeHost : public GraphHost {
public:
    std::array<FakeLocation*, 3> locations{};
    GraphSettings graphSettings;
    unsigned scroll = 0;

    GraphLocationData* location(int index) override;
    GraphSettings settings() override { return graphSettings; }
    unsigned scrollIndex() override { return scroll; }
    AxisPair axisRange(DataTypeCode code, AxisScope scope, bool forWeb, int location,
                       const GraphExtremes& extremes) override;
};

/// A record's extremes of a code (the few the fake builds and the tests read).
AxisPair extremesOf(const MinMaxStruct& m, DataTypeCode code);

/// Pixels of `image` close to `colour` (each channel within `tolerance`).
int countColour(const QImage& image, const QColor& colour, int tolerance = 60);

/// Compares with tests/gauges/reference/graphs/<name>.png as the gauge pictures are.
::testing::AssertionResult matchesGraphReference(const QImage& image, const QString& name);

}  // namespace graphtest
