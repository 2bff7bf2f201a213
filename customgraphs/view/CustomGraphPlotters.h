#pragma once
// The plotters of types 1 to 10: their period pop-ups and series lists. They draw
// no grid or data of their own yet.
//
// Thread-safety: as CustomGraphPlotter.

#include <memory>

#include "customgraphs/view/CustomGraphPlotter.h"

/// What the plotters of types 1 to 10 share until each draws its own kind.
class CustomGraphPlotterOutline : public CustomGraphPlotter {
public:
    QString seriesMenuIndexToString(const PlotPass& pass, int position) const override;
    DataTypeCode translateMenuSelectionToDataSel(const CustomGraphSettings& settings,
                                                 int position) const override;
};

/// Types 1 to 3: rolling periods of hourly statistics.
class CustomGraphPlotterRolling : public CustomGraphPlotterOutline {
public:
    QStringList periodTitles(CustomGraphHost& host) const override;
    SeriesListKind seriesList() const override { return SeriesListKind::Statistics; }
};

/// Types 4 to 10: calendar periods.
class CustomGraphPlotterAnchored : public CustomGraphPlotterOutline {
public:
    QStringList periodTitles(CustomGraphHost& host) const override;
    SeriesListKind seriesList() const override { return SeriesListKind::Statistics; }

protected:
    /// The fourth period's title: "Year" for type 4, "Current Year" for the others.
    virtual const char* yearTitle() const { return "Current Year"; }
};

class QNDCustomGraphPlotterAverage : public CustomGraphPlotterRolling {};
class QNDCustomGraphPlotterMinMax : public CustomGraphPlotterRolling {};
class QNDCustomGraphPlotterMinMaxAverage : public CustomGraphPlotterRolling {};

class QNDCustomGraphPlotterRealTimeAnchored : public CustomGraphPlotterAnchored {
public:
    SeriesListKind seriesList() const override { return SeriesListKind::RealTime; }

protected:
    const char* yearTitle() const override { return "Year"; }
};

/// The parent of types 5 to 10: hourly statistics over calendar periods.
class QNDCustomGraphPlotterRealTimeAnchoredStatsBase : public CustomGraphPlotterAnchored {};
class QNDCustomGraphPlotterRealTimeAnchoredAverage
    : public QNDCustomGraphPlotterRealTimeAnchoredStatsBase {};
class QNDCustomGraphPlotterRealTimeAnchoredMinMax
    : public QNDCustomGraphPlotterRealTimeAnchoredStatsBase {};
class QNDCustomGraphPlotterRealTimeAnchoredMinMaxAverage
    : public QNDCustomGraphPlotterRealTimeAnchoredStatsBase {};
class QNDCustomGraphPlotterRealTimeAnchoredBarAverage
    : public QNDCustomGraphPlotterRealTimeAnchoredStatsBase {};
class QNDCustomGraphPlotterRealTimeAnchoredBarMinMax
    : public QNDCustomGraphPlotterRealTimeAnchoredStatsBase {};
class QNDCustomGraphPlotterRealTimeAnchoredBarMinMaxAverage
    : public QNDCustomGraphPlotterRealTimeAnchoredStatsBase {};

/// A new plotter of `type` (0 to 10), marked as a bar plotter for 8 to 10; null for
/// any other type.
std::unique_ptr<CustomGraphPlotter> makeCustomGraphPlotter(int type);
