#pragma once
// What the history graphs need from the rest of the program, as a small interface:
// one location's stored minutes (GraphLocationData), the settings of one drawing
// (GraphSettings, a value), the scroll position of the on-screen graphs and the
// rounding of the locations' extremes into an axis range (GraphHost).
//
// A drawing asks each location it draws for one min/max record of its own period
// and keeps it by value (GraphExtremes); every axis range of that drawing comes
// from those records, never from a record another build may have replaced since.
//
// Thread-safety: a GraphHost and its locations are called from the thread that
// draws: the main thread for the windows and printing, a web-page thread for the
// web pictures. Implementations make each call safe on its own (the data managers
// lock per read); GraphSettings is a plain value.

#include <QColor>
#include <array>
#include <optional>
#include <vector>

#include "store/DataTypeCode.h"
#include "store/MinMaxStruct.h"
#include "store/RainCounterOrder.h"

namespace qnd {
class Defaults;
}

/// The per-minute values a graph line reads, one per getter of a data manager.
enum class GraphQuantity {
    Temperature,
    Dewpoint,
    Windchill,
    Pressure,
    Windspeed,
    Gust,
    RainRate,
    WindDirection,  ///< degrees, not converted
    Humidity,
    IndoorHumidity,
    IndoorTemperature,
    HeatIndex,
    CloudBase,
    SolarRadiation,
    UVIndex,
    TotalRain,  ///< the station's running rain counter stored with the minute
};

/// The quantity code of the data manager getter a quantity names.
constexpr DataTypeCode codeOf(GraphQuantity quantity) {
    switch (quantity) {
        case GraphQuantity::Temperature:
            return DataType::Temperature;
        case GraphQuantity::Dewpoint:
            return DataType::Dewpoint;
        case GraphQuantity::Windchill:
            return DataType::WindChill;
        case GraphQuantity::Pressure:
            return DataType::Pressure;
        case GraphQuantity::Windspeed:
            return DataType::WindSpeed;
        case GraphQuantity::Gust:
            return DataType::Gust;
        case GraphQuantity::RainRate:
            return DataType::RainRate;
        case GraphQuantity::WindDirection:
            return DataType::WindDirection;
        case GraphQuantity::Humidity:
            return DataType::Humidity;
        case GraphQuantity::IndoorHumidity:
            return DataType::IndoorHumidity;
        case GraphQuantity::IndoorTemperature:
            return DataType::IndoorTemperature;
        case GraphQuantity::HeatIndex:
            return DataType::HeatIndex;
        case GraphQuantity::CloudBase:
            return DataType::CloudBase;
        case GraphQuantity::SolarRadiation:
            return DataType::SolarRadiation;
        case GraphQuantity::UVIndex:
            return DataType::UVIndex;
        case GraphQuantity::TotalRain:
            return DataType::RainTotal;
    }
    return 0;
}

/// One location's stored minutes, by sample index (minutes before the newest
/// minute). Values are in the user's display units.
class GraphLocationData {
public:
    virtual ~GraphLocationData() = default;
    virtual float valueAt(GraphQuantity quantity, int index) = 0;
    /// The minute's SampleValidation (0: no sample, 4: station reading, 16: a copy).
    virtual int isEntryValid(int index) = 0;
    /// The minutes `first`, `first + step`, ... (`count` of them, step at least 1) as
    /// valueAt and isEntryValid give them: `values` (when not null) of `quantity`,
    /// `validations` (when not null), except that a minute that does not hold
    /// `quantity` (a station without that sensor, an import that did not carry it)
    /// reads 0, no sample: its value is a default, not a reading. A line reads its
    /// minutes a block at a time, so that a store that locks per read can answer a
    /// block in one hold.
    virtual void readMinutes(GraphQuantity quantity, int first, int count, int step, float* values,
                             int* validations) {
        step = step < 1 ? 1 : step;
        for (int k = 0; k < count; ++k) {
            const int index = first + k * step;
            if (validations) validations[k] = isEntryValid(index);
            if (values) values[k] = valueAt(quantity, index);
        }
    }
    /// Minutes since local midnight of that minute (hour × 60 + minute).
    virtual int indexModDay(int index) = 0;
    /// The minutes from `oldest` down to `newest` whose wall-clock minutes the clock
    /// repeats, with the pass each holds (RainCounterOrder.h): a rain curve follows the
    /// counter through them in the order they passed. This default knows of none.
    virtual std::vector<raincounter::RepeatedRun> repeatedRuns([[maybe_unused]] int oldest,
                                                               [[maybe_unused]] int newest) {
        return {};
    }
    /// Seconds since 1970 of the newest stored sample; none before the first.
    virtual std::optional<double> dateOfLastSample() = 0;
    /// Seconds since 1970 of the minute at `index` (0 = the last sample's own time);
    /// none before the first sample. Stored months follow the calendar, so an index
    /// is not a fixed number of minutes back: this default serves data without one.
    virtual std::optional<double> dateOfIndex(int index) {
        const std::optional<double> last = dateOfLastSample();
        if (!last) return std::nullopt;
        return *last - 60.0 * index;
    }
    /// The unit choice of a quantity (its units menu).
    virtual int units(DataTypeCode code) = 0;
    /// Builds the extremes of the `hours` before `startIndex` (station readings only)
    /// and returns the record the build leaves for the item getters: with
    /// `adjustForGraphs` its rain ranges widened for graphs. The caller keeps it.
    virtual MinMaxStruct buildGraphExtremes(float hours, int startIndex, bool adjustForGraphs) = 0;
};

/// The settings a graph drawing reads, taken once per drawing.
struct GraphSettings {
    int scale = 1;                                ///< Scale: days shown
    std::array<bool, 3> inUse{true, true, true};  ///< LocationNInUse
    std::array<bool, 3> shown{true, true, true};  ///< showGraphN
    std::array<QColor, 3> colours{QColor::fromRgbF(0.0f, 0.0f, 1.0f),
                                  QColor::fromRgbF(0.209195f, 0.764706f, 0.143475f),
                                  QColor::fromRgbF(1.0f, 0.098005f, 0.133382f)};
    float foregroundAlpha = 0.8f;
    float lineWidth = 1.7f;  ///< graphLineWidth
    float filter = 0.0f;     ///< filter1: smoothing, 0 off
    bool highRes = false;    ///< HighResGraphs
    bool gustDots = true;    ///< GustDotsCB
    bool shadows = true;     ///< GraphShadowsCB
    int missingDataStyle = 0;
    bool useMissingColour = false;  ///< useGraphColorCB
    QColor missingColour = QColor::fromRgbF(1.0f, 0.0f, 0.0f);
    bool lockTempDew = false;
    int rainUnits = 0;  ///< precipitationUnitsMenu: 0 millimetres, else inches
    int timeUnits = 0;  ///< timeUnitsMenu: 1 is 24-hour labels
    /// backgroundColourRed/Green/Blue with backgroundAlpha.
    QColor background = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.8f);

    /// The settings as the user has them now.
    static GraphSettings fromDefaults(qnd::Defaults& defaults);
};

/// The records one drawing built, one per location it read (by value).
struct GraphExtremes {
    std::array<std::optional<MinMaxStruct>, 3> records;
};

/// An axis range in display units: the value at the bottom and at the top.
struct AxisPair {
    float min = 0.0f;
    float max = 0.0f;
};

/// Which locations an axis range covers.
enum class AxisScope {
    /// For the web: the web location alone. Otherwise every location in use and shown.
    Aggregate,
    /// One location, when it is in use and shown (or drawn for the web).
    Location,
};

class GraphHost {
public:
    virtual ~GraphHost() = default;
    /// A location's data (0 to 2); null when it has none.
    virtual GraphLocationData* location(int index) = 0;
    virtual GraphSettings settings() = 0;
    /// The on-screen graphs' scroll position: minutes before the newest minute.
    virtual unsigned scrollIndex() = 0;
    /// The rounded axis range of a quantity over the records of one drawing. A
    /// location without a record, or not covered by the scope, counts as "no data"
    /// (maximum −10000, minimum 100000) before rounding.
    virtual AxisPair axisRange(DataTypeCode code, AxisScope scope, bool forWeb, int location,
                               const GraphExtremes& extremes) = 0;
};
