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

class QNDCustomGraphPlotterAverage : public CustomGraphPlotterRolling {};
class QNDCustomGraphPlotterMinMax : public CustomGraphPlotterRolling {};
class QNDCustomGraphPlotterMinMaxAverage : public CustomGraphPlotterRolling {};

/// A new plotter of `type` (0 to 10), marked as a bar plotter for 8 to 10; null for
/// any other type.
std::unique_ptr<CustomGraphPlotter> makeCustomGraphPlotter(int type);
