#pragma once
// The plotter of type 0: every stored minute of up to three quantities of the
// station's location over a rolling period that ends at the view's scroll position,
// with hour or day lines and labels, a value scale per series and, for the daily
// rain, a cumulative curve that restarts at each local midnight.
//
// Thread-safety: as CustomGraphPlotter.

#include <optional>

#include "customgraphs/view/CustomGraphPlotter.h"
#include "store/RainCounterOrder.h"

namespace realtimeplot {

/// The length in minutes of a period (0 to 8); 60 for any other.
int periodLength(int period);
/// The step between plotted sample indexes.
int sampleStep(int length, DataTypeCode code, int style, bool resizing);
/// The step between labelled hour lines of periods 0 to 4 on a view `width` wide.
int hourLabelStep(int period, double width);
/// The x of the vertical lines of `period` in a plot from `x0`, `plotWidth` wide,
/// the newest shown minute at local `hour`:`minute` (periods 5 to 8).
std::vector<double> verticalLines(int period, double x0, double plotWidth, int hour, int minute);

/// One point of a curve: how many minutes were shown before it, its value, and
/// whether the curve joins it to the point before (GraphMinutes.h: no point where
/// the station gave no reading, copies of a reading passed over).
struct CumulativePoint {
    int drawn = 0;
    float total = 0.0f;
    bool joined = false;
};
/// The rain the station's counter adds at each minute of a walk of sample indexes
/// from `oldest` down to `newest`, the minutes of an hour the clock repeats taken in
/// the order they passed: a fall, a rise of `spikeLimit` or more and a minute without
/// a reading add nothing.
class CounterRainWalk {
public:
    CounterRainWalk(CustomGraphData& data, float spikeLimit, int oldest, int newest);
    /// What the counter adds at `index`, the walk's next index, whose rain total has
    /// the validation `validation`.
    float rainAt(int index, int validation);

private:
    CustomGraphData& data_;
    raincounter::Rises counter_;
    raincounter::IndexPassingOrder passed_;
};

/// The daily rain from the rain counter, from the midnight that begins the day of
/// index `scroll + length` down to `scroll`: one point per shown minute that holds a
/// reading.
std::vector<CumulativePoint> cumulativeRain(CustomGraphData& data, int scroll, int length,
                                            float threshold);

/// The samples a curve plots: offsets from the scroll index, the minutes from the
/// right edge they are drawn at (their offsets, less a step while the newest shown
/// minute has no sample: the curve then starts at the edge), the values (smoothed by
/// `filter1`), and whether the curve joins each to the one before. Only readings are
/// samples (GraphMinutes.h); a thinned curve takes the first reading of each step at
/// its own minute. `reachesOldest` (when not null) tells whether the walk ended on
/// the last sample, so the curve may go on to the left edge.
struct CurveSample {
    int offset = 0;
    float value = 0.0f;
    bool joined = false;
    int drawnAt = 0;
};
std::vector<CurveSample> curveSamples(CustomGraphData& data, DataTypeCode code, int scroll,
                                      int length, int step, float filter1,
                                      bool* reachesOldest = nullptr);

/// A line through `points` in strokes of at most 201 segments, each starting where
/// the one before ended.
std::vector<QPainterPath> linePieces(const std::vector<QPointF>& points);

/// Points cut where a curve breaks: a new run at every point `joined` calls not
/// joined to the one before.
std::vector<std::vector<QPointF>> runsOf(const std::vector<QPointF>& points,
                                         const std::vector<bool>& joined);

}  // namespace realtimeplot

class QNDCustomGraphPlotterRealTime : public CustomGraphPlotter {
public:
    QStringList periodTitles(CustomGraphHost& host) const override;
    SeriesListKind seriesList() const override { return SeriesListKind::RealTime; }
    void drawGrid(PlotPass& pass) const override;
    void drawData(PlotPass& pass) const override;

private:
    void drawDayLines(PlotPass& pass) const;
    void drawTimeLabels(PlotPass& pass) const;
    void plotGraph(PlotPass& pass, DataTypeCode code, int length, const SeriesStyle& style,
                   const CustomAxis& temperature, const CustomAxis& rain) const;
    void plotGraphPrecipCum(PlotPass& pass, int length, const SeriesStyle& style,
                            const CustomAxis& rain) const;
};
