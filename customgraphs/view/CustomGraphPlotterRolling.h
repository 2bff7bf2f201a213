#pragma once
// The plotters of types 1 to 3: hourly statistics of the station's location over a
// rolling period that ends at the view's scroll position. Type 1 draws the hourly
// averages, type 2 the lowest and highest value of each hour, type 3 all three. They
// share one time axis (hour divisions or local midnights), its labels and the
// series loop; what differs between them is data (RollingTraits).
//
// Thread-safety: as CustomGraphPlotter.

#include <optional>

#include "customgraphs/view/CustomGraphPlotter.h"

namespace graphtext {
class GraphDateFormats;
}

namespace rollingplot {

/// The length in minutes of a period (0 to 8); 60 for any other.
int periodLength(int period);
/// Hour divisions (periods 0 to 4) or days (5 to 8) of a period.
int divisions(int period);

/// The step between labelled hour lines of periods 0 to 4 on a view `width` wide;
/// the 24-hour graph labels every sixth hour below `dayThreshold`.
int hourLabelStep(int period, double width, double dayThreshold);

/// The x of the vertical lines of `period` in a plot from `x0`, `plotWidth` wide.
/// Day periods put a line at each local midnight before `end`; without an end the
/// days are drawn as equal divisions from the left edge.
std::vector<double> verticalLines(int period, double x0, double plotWidth,
                                  std::optional<double> end);

/// One time label: the lower left of its text.
struct Label {
    double x = 0.0;
    QString text;
};

/// The labels of an hour period: from `end` truncated to its local hour, back in
/// steps, each placed left of its division line. `x0` is the plot's left edge.
std::vector<Label> hourLabels(int period, double width, double dayThreshold, double x0,
                              double plotWidth, double end, bool twentyFour,
                              const graphtext::GraphDateFormats& formats);

/// The labels of a day period on its day `lines`: the date of the day that starts at
/// each, in a form that fits the spacing.
std::vector<Label> dayLabels(int period, double width, double leftMargin,
                             const std::vector<double>& lines, double end,
                             const graphtext::GraphDateFormats& formats);

/// Which statistics a point asks for.
enum class Statistics { Average, Extremes, ExtremesAndAverage };

/// Minutes between the points of a period `length` long (the window of every point
/// stays one hour). `everyMinuteOverThreeDays`: the three-day period takes every
/// minute rather than every hour.
int stepMinutes(Statistics statistics, int length, bool resizing, bool everyMinuteOverThreeDays);

/// One point: the sample index its hour ends at, its distance in minutes from the
/// plot's left edge, and the statistics of the hour.
struct StatPoint {
    int index = 0;
    int minutesFromLeft = 0;
    float average = 0.0f;
    float lowest = 0.0f;
    float highest = 0.0f;
};

/// The points of one series: every `step` minutes back from `scroll`, the hour
/// ending there, asked of `host`. An empty newest minute is left out, and every
/// later point moves one step to the right.
std::vector<StatPoint> statPoints(CustomGraphHost& host, CustomGraphData& data,
                                  Statistics statistics, DataTypeCode code, int scroll, int length,
                                  int step);

/// The y of `value` on an axis from `min` with `scale` points per unit above the
/// plot's bottom `y0`: on the bottom line when it would fall below the view's bottom
/// edge `viewBottom` or is not a number.
double placeValue(float value, float min, double scale, double y0, double viewBottom);

}  // namespace rollingplot

/// What tells the three rolling plotters apart.
struct RollingTraits {
    rollingplot::Statistics statistics = rollingplot::Statistics::Average;
    bool lookUpPeriodTitles = false;
    /// Below this width the 24-hour graph labels every sixth hour.
    double dayLabelThreshold = 450.0;
    bool everyMinuteOverThreeDays = false;
    /// The areas' alpha and the gradient's lighter end's.
    float fillAlpha = 0.7f;
    float gradientEndAlpha = 0.7f;
    /// Non-temperature axes from the location's statistics of the period rather
    /// than the station's axis.
    bool locationAxes = false;
};

class CustomGraphPlotterRolling : public CustomGraphPlotter {
public:
    explicit CustomGraphPlotterRolling(RollingTraits traits) : traits_(traits) {}

    QStringList periodTitles(CustomGraphHost& host) const override;
    SeriesListKind seriesList() const override { return SeriesListKind::Statistics; }
    void drawGrid(PlotPass& pass) const override;
    void drawData(PlotPass& pass) const override;

    /// The ranges every temperature series, and every rain series, of the graph
    /// share, from the pass's record. Without such a series: max −100000, min 100000.
    struct SharedRanges {
        CustomAxis temperature{100000.0f, -100000.0f};
        CustomAxis rain{100000.0f, -100000.0f};
    };
    SharedRanges sharedRanges(PlotPass& pass) const;
    /// The vertical range of a series of `code`.
    CustomAxis valueRange(PlotPass& pass, DataTypeCode code, const CustomAxis& temperature,
                          const CustomAxis& rain) const;
    const RollingTraits& traits() const { return traits_; }

private:
    void drawDayLines(PlotPass& pass) const;
    void drawTimeLabels(PlotPass& pass) const;
    void plotGraph(PlotPass& pass, DataTypeCode code, int length, const SeriesStyle& style,
                   const CustomAxis& temperature, const CustomAxis& rain) const;

    RollingTraits traits_;
};

class QNDCustomGraphPlotterAverage : public CustomGraphPlotterRolling {
public:
    QNDCustomGraphPlotterAverage();
};

class QNDCustomGraphPlotterMinMax : public CustomGraphPlotterRolling {
public:
    QNDCustomGraphPlotterMinMax();
};

class QNDCustomGraphPlotterMinMaxAverage : public CustomGraphPlotterRolling {
public:
    QNDCustomGraphPlotterMinMaxAverage();
};
