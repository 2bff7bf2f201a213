#pragma once
// The plotters of types 5 to 10: the station's hourly statistics (average, highest,
// lowest) over the current day, week, month or year on the calendar grid, as lines
// through one point per hour (types 5 to 7) or as bars in each slot (8 to 10).
//
// Thread-safety: as CustomGraphPlotter.

#include "customgraphs/view/CustomGraphPlotterCalendar.h"

namespace statsplot {

/// One statistics query's range of sample indexes, [from, to], and the minutes from
/// the period's start to where its point or slot stands.
struct Span {
    int from = 0;
    int to = 0;
    int m = 0;
    bool operator==(const Span&) const = default;
};

/// The hour spans of a line series stepped by `step` minutes back from the hour at
/// or before the period's start; the oldest is left out when it lies at `length`
/// without a sample there (`hasSample`).
std::vector<Span> lineSpans(int length, int startIndex, int step,
                            const std::function<bool(int)>& hasSample);

/// The slots of a bar series: the hours of a day, the days of a week or month, the
/// months of `year`; each completed slot and the slot in progress.
std::vector<Span> barSpans(int length, int startIndex, int year);

/// How one bar is outlined and painted.
struct BarLook {
    enum class Fill { None, Solid, Gradient };
    bool closed = false;  ///< the outline runs along the bottom too
    Fill fill = Fill::None;
};
BarLook barLook(int style, bool gradients);
/// A bar's outline from its top-left corner (x, top) down to `bottom`.
QPainterPath barOutline(double x, double top, double width, double bottom, bool closed);

/// The quantities the statistics answer for.
bool hasStatistics(DataTypeCode code);

}  // namespace statsplot

class QNDCustomGraphPlotterRealTimeAnchoredStatsBase : public CustomGraphPlotterCalendar {
public:
    SeriesListKind seriesList() const override { return SeriesListKind::Statistics; }
    void drawData(PlotPass& pass) const override;

protected:
    /// Which statistics a series shows, in drawing order.
    struct Statistics {
        bool highest = false;
        bool average = false;
        bool lowest = false;
        int count() const { return int(highest) + int(average) + int(lowest); }
    };
    explicit QNDCustomGraphPlotterRealTimeAnchoredStatsBase(Statistics shown) : shown_(shown) {}

    QString yearTitle(CustomGraphHost& host) const override {
        return host.localised(QStringLiteral("Current Year"));
    }
    /// Draws one series (its code never 0).
    virtual void plotGraph(PlotPass& pass, DataTypeCode code,
                           const calendarplot::CalendarWindow& window,
                           const calendarplot::LocalNow& now, const SeriesStyle& style,
                           const CustomAxis& range) const = 0;

    /// The values of `span`, in the drawing order of the statistics shown.
    std::vector<float> query(CustomGraphHost& host, DataTypeCode code,
                             const statsplot::Span& span) const;
    const Statistics& shown() const { return shown_; }

private:
    Statistics shown_;
};

/// Types 5 to 7: a line through each statistic of every hour.
class AnchoredStatisticsLines : public QNDCustomGraphPlotterRealTimeAnchoredStatsBase {
protected:
    AnchoredStatisticsLines(Statistics shown, int yearStep)
        : QNDCustomGraphPlotterRealTimeAnchoredStatsBase(shown), yearStep_(yearStep) {}
    void plotGraph(PlotPass& pass, DataTypeCode code, const calendarplot::CalendarWindow& window,
                   const calendarplot::LocalNow& now, const SeriesStyle& style,
                   const CustomAxis& range) const override;

private:
    int yearStep_;  ///< minutes between points of a year
};

/// Types 8 to 10: a bar for each statistic of every slot.
class AnchoredStatisticsBars : public QNDCustomGraphPlotterRealTimeAnchoredStatsBase {
protected:
    explicit AnchoredStatisticsBars(Statistics shown)
        : QNDCustomGraphPlotterRealTimeAnchoredStatsBase(shown) {}
    void plotGraph(PlotPass& pass, DataTypeCode code, const calendarplot::CalendarWindow& window,
                   const calendarplot::LocalNow& now, const SeriesStyle& style,
                   const CustomAxis& range) const override;
};

class QNDCustomGraphPlotterRealTimeAnchoredAverage : public AnchoredStatisticsLines {
public:
    QNDCustomGraphPlotterRealTimeAnchoredAverage()
        : AnchoredStatisticsLines({false, true, false}, 1440) {}
};
class QNDCustomGraphPlotterRealTimeAnchoredMinMax : public AnchoredStatisticsLines {
public:
    QNDCustomGraphPlotterRealTimeAnchoredMinMax()
        : AnchoredStatisticsLines({true, false, true}, 59) {}
};
class QNDCustomGraphPlotterRealTimeAnchoredMinMaxAverage : public AnchoredStatisticsLines {
public:
    QNDCustomGraphPlotterRealTimeAnchoredMinMaxAverage()
        : AnchoredStatisticsLines({true, true, true}, 59) {}
};
class QNDCustomGraphPlotterRealTimeAnchoredBarAverage : public AnchoredStatisticsBars {
public:
    QNDCustomGraphPlotterRealTimeAnchoredBarAverage()
        : AnchoredStatisticsBars({false, true, false}) {}
};
class QNDCustomGraphPlotterRealTimeAnchoredBarMinMax : public AnchoredStatisticsBars {
public:
    QNDCustomGraphPlotterRealTimeAnchoredBarMinMax()
        : AnchoredStatisticsBars({true, false, true}) {}
};
class QNDCustomGraphPlotterRealTimeAnchoredBarMinMaxAverage : public AnchoredStatisticsBars {
public:
    QNDCustomGraphPlotterRealTimeAnchoredBarMinMaxAverage()
        : AnchoredStatisticsBars({true, true, true}) {}
};
