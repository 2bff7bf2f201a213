#pragma once
// What a custom graph's plotter needs of the rest of the program, as a small
// interface: the station location's stored minutes (CustomGraphData), the axis
// rounding of one drawing's min/max record, the unit settings and texts, and a log.
//
// A drawing builds ONE min/max record of its own period (initMinMaxRecords) and
// keeps it by value; every axis range of that drawing is rounded from that record,
// never from a record another drawing or the statistics thread may have replaced.
//
// Thread-safety: called from the thread that draws: the main thread for the screen
// view, the custom web pages thread for the web picture. Implementations make each
// call safe on its own (the data manager locks per read).

#include <QString>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "store/DataTypeCode.h"
#include "store/MinMaxStruct.h"
#include "store/RainCounterOrder.h"

namespace qnd {
class Defaults;
}

/// The unit choices and settings a drawing reads.
struct CustomGraphUnits {
    int pressure = 0;            ///< get_units(Pressure): 1 inches of mercury
    int rain = 0;                ///< get_units(RainRate): 1 inches
    int direction = 1;           ///< get_units(WindDirection): 0 degrees, else compass
    float filter1 = 0.0f;        ///< smoothing: 0 off
    int timeUnits = 0;           ///< timeUnitsMenu: 1 is 24-hour labels
    int precipitationUnits = 0;  ///< precipitationUnitsMenu: 0 millimetres, else inches

    /// filter1, timeUnitsMenu and precipitationUnitsMenu as the user has them now
    /// (the three data-manager unit choices are left as they are).
    void readSettings(qnd::Defaults& defaults);
};

/// An axis range in display units: the value at the bottom and at the top.
struct CustomAxis {
    float min = 0.0f;
    float max = 0.0f;
};

/// The station location's data manager, by sample index (minutes before the newest
/// stored minute); values in display units.
class CustomGraphData {
public:
    virtual ~CustomGraphData() = default;
    /// The getter of `code` at `index` (wind direction in degrees, not converted).
    virtual float valueAt(DataTypeCode code, int index) = 0;
    /// The minute's validation: 0 no sample, 2 a placeholder (defaults no instrument
    /// gave), 4 a station reading, 16 a copy.
    virtual int validationAt(int index) = 0;
    /// The same for one quantity: 0 (no sample) where the minute does not hold `code`
    /// (a station without that sensor, an import that did not carry it), whose value
    /// is then a default and no reading.
    virtual int validationOf(DataTypeCode code, int index) = 0;
    /// Seconds since 1970 of the last good sample; none before the first.
    virtual std::optional<double> dateOfLastSample() = 0;
    /// Seconds since 1970 of the minute at `index` (0 = the last sample's own time);
    /// none before the first sample. Stored months follow the calendar, so an index
    /// is not a fixed number of minutes back: this default serves data without one.
    virtual std::optional<double> dateOfIndex(int index) {
        const std::optional<double> last = dateOfLastSample();
        if (!last) return std::nullopt;
        return *last - 60.0 * index;
    }
    /// Minutes since local midnight of the minute at `index`.
    virtual int indexModDay(int index) = 0;
    /// The station's running rain counter at `index`, in display units.
    virtual float totalRainAt(int index) = 0;
    /// The minutes from `oldest` down to `newest` whose wall-clock minutes the clock
    /// repeats, with the pass each holds (RainCounterOrder.h): the daily rain follows
    /// the counter through them in the order they passed. This default knows of none.
    virtual std::vector<raincounter::RepeatedRun> repeatedRuns([[maybe_unused]] int oldest,
                                                               [[maybe_unused]] int newest) {
        return {};
    }
    /// Builds the extremes of `hours` from `startIndex` and returns the record that
    /// build made; the caller keeps it.
    virtual MinMaxStruct initMinMaxRecords(float hours, int startIndex, bool useInvalid,
                                           bool adjustForGraphs) = 0;
};

class CustomGraphHost {
public:
    /// What the statistics answer for a range without data.
    static constexpr float kNoStatistics = -1000000.0f;

    virtual ~CustomGraphHost() = default;
    /// The station location's data; null when there is none.
    virtual CustomGraphData* stationData() = 0;
    /// The rounded axis of a quantity from `record` as the station's graphs use it
    /// (the hardware axis queries). No data: maximum −10000.
    virtual CustomAxis axisForStation(DataTypeCode code, const MinMaxStruct& record) = 0;
    /// The rounded axis of a quantity of location 0 for the screen (not the web).
    virtual CustomAxis axisForLocation(DataTypeCode code, const MinMaxStruct& record) = 0;
    /// The station location's hourly statistics over the sample indexes from
    /// `startIndex` back to `endIndex` (newest 0), in display units, as the statistics
    /// thread answers them; kNoStatistics when the range holds no data.
    virtual float statsAverage(DataTypeCode code, int startIndex, int endIndex) = 0;
    virtual float statsExtreme(DataTypeCode code, bool highest, int startIndex, int endIndex) = 0;
    /// The unit text of a quantity ("°C").
    virtual QString unitsString(DataTypeCode code) = 0;
    virtual CustomGraphUnits units() = 0;
    /// The string-table text of `key`; the key itself where there is none.
    virtual QString localised(const QString& key) = 0;
    /// A line for the program's log.
    virtual void log(const QString& line) = 0;
    /// The clock the calendar periods are read from.
    virtual qnd::Clock& clock() { return qnd::Clock::shared(); }
    /// A developer's trace line (the console, not the log window).
    virtual void consoleTrace(const QString& line);
};
