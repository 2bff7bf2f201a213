#pragma once
// The plotter of type 4: the stored minutes of up to three quantities over the
// current day, week, month or year, from the period's first minute up to now, on the
// calendar grid; the daily rain as a running total that restarts at each local
// midnight.
//
// Thread-safety: as CustomGraphPlotter.

#include "customgraphs/view/CustomGraphPlotterCalendar.h"
#include "gauges/graphs/GraphMinutes.h"

namespace anchoredplot {

/// Minutes between plotted samples of a period `length` long.
int sampleStep(int length, DataTypeCode code, int style, bool resizing);
/// The oldest plotted sample index: whole steps back from now, so the points keep
/// their minutes of the hour from one drawing to the next.
int firstIndex(int startIndex, int minuteOfHour, int step);
/// The sample indexes a series plots, oldest first (the current minute never).
std::vector<int> sampleIndexes(int startIndex, int minuteOfHour, int step);

/// The day's rain so far at each minute from `startIndex` down to now, one total
/// per plotted minute: rises of the rain counter below `spikeLimit` are added, a
/// fall (a reset) or a larger jump adds nothing, and every 1440 minutes (each local
/// midnight, as the period starts at one) the total starts again from 0. `kinds`
/// (when not null) gets how a curve takes each of those minutes (GraphMinutes.h):
/// only readings are its points.
std::vector<float> dailyRain(CustomGraphData& data, int startIndex, float spikeLimit,
                             std::vector<graphminutes::Kind>* kinds = nullptr);

}  // namespace anchoredplot

class QNDCustomGraphPlotterRealTimeAnchored : public CustomGraphPlotterCalendar {
public:
    SeriesListKind seriesList() const override { return SeriesListKind::RealTime; }
    void drawData(PlotPass& pass) const override;

protected:
    /// Shown as it is, not looked up.
    QString yearTitle(CustomGraphHost&) const override { return QStringLiteral("Year"); }

private:
    void plotGraph(PlotPass& pass, DataTypeCode code, const calendarplot::CalendarWindow& window,
                   int minuteOfHour, const SeriesStyle& style, const CustomAxis& range) const;
    void plotGraphPrecipCum(PlotPass& pass, const calendarplot::CalendarWindow& window,
                            const SeriesStyle& style, const CustomAxis& rain) const;
};
