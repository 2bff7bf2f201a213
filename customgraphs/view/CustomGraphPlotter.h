#pragma once
// The plotter of a custom graph: draws the grid and the data of its view's type. The
// base holds what every plotter shares: the page geometry and margins, the
// temperature and rain groups, each series' value scale and the rules by which a
// series is stroked, filled and shadowed.
//
// A plotter keeps nothing between drawings: everything a drawing works out (margins,
// day-line positions, its min/max record) lives in the PlotPass of that drawing, so
// the screen view and the web view can draw at the same time.
//
// Thread-safety: a plotter is const while it draws; one pass belongs to one thread.

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QStringList>
#include <array>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include "customgraphs/view/CustomGraphHost.h"
#include "customgraphs/view/CustomGraphSettings.h"

class GaugeCanvas;
class QPainter;

/// Which of the editor's two series lists a type's pop-ups hold.
enum class SeriesListKind { RealTime, Statistics };

/// One drawing of a custom graph (view coordinates: origin at the bottom left, y up).
struct PlotPass {
    PlotPass(GaugeCanvas& c, QPainter& p, QRectF b, CustomGraphSettings s)
        : canvas(c), painter(p), bounds(b), settings(std::move(s)) {}

    GaugeCanvas& canvas;
    QPainter& painter;
    QRectF bounds;
    CustomGraphSettings settings;
    CustomGraphHost* host = nullptr;
    CustomGraphData* data = nullptr;  ///< the station location's; null: no data drawn
    CustomGraphUnits units;
    QColor textColour;
    // Set by drawGrid.
    int leftMargin = 0;
    int rightMargin = 4;
    bool dualScale = false;
    /// x of each vertical line drawn, first line first (at most 200).
    std::vector<double> dayLines;
    /// The one min/max record of this drawing's period.
    std::optional<MinMaxStruct> record;
};

namespace customplot {

/// The plot area's margins for a view `width` wide showing `shownSeries` series.
struct Margins {
    int left = 0;
    int right = 4;
    bool dual = false;
};
Margins margins(double width, int shownSeries);

/// Every division of the value scale is labelled from 200 high, else every second.
int scaleLabelStep(double height);

bool isTemperatureType(DataTypeCode code);
bool isRainType(DataTypeCode code);

/// Black on a background with any component above 0.8, else white.
QColor textColourFor(const QColor& background);
/// `colour`, or one moved 0.3 away from `background` when all three components lie
/// within 0.2 of it.
QColor keyTextColour(const QColor& colour, const QColor& background);

/// The dash pattern of a drawing style for a pen `width` wide (QPen counts dashes in
/// pen widths); empty for solid.
QList<qreal> dashPattern(int style, double width);

/// Where the key's entries start, from their text widths, centred in a view `width`
/// wide from `left`.
struct KeyLayout {
    int total = 0;
    std::vector<double> starts;
};
KeyLayout keyLayout(const std::vector<int>& textWidths, double left, double width);

/// An axis a line can be drawn against: both ends finite, different, and data.
bool drawable(const CustomAxis& axis);

/// Whether the statistics gave a value: a number, not their no-data value. A period
/// without one is no point of a line (the line breaks there) and no bar.
bool hasStatistic(float value);

/// The rolling periods (types 0 to 3): their lengths in minutes, their titles and
/// their vertical divisions (periods 0 to 4) or days (5 to 8).
inline constexpr int kRollingLengths[] = {60, 180, 360, 720, 1440, 4320, 10080, 20160, 40320};
inline constexpr const char* kRollingTitles[] = {"1 Hour",   "3 Hours",  "6 Hours",
                                                 "12 Hours", "24 Hours", "3 Days",
                                                 "7 Days",   "14 Days",  "28 Days"};
inline constexpr int kRollingDivisions[] = {6, 3, 6, 12, 24, 3, 7, 14, 28};
/// A rolling period index, 0 when it is none of the nine.
inline int rollingPeriod(int period) {
    return period >= 0 && period <= 8 ? period : 0;
}

/// The local calendar time of `seconds` since 1970.
struct tm localTime(double seconds);

}  // namespace customplot

class CustomGraphPlotter {
public:
    virtual ~CustomGraphPlotter() = default;

    /// The period pop-up's titles, in period order, looked up with `host`.
    virtual QStringList periodTitles(CustomGraphHost& host) const = 0;
    virtual SeriesListKind seriesList() const = 0;
    virtual void drawGrid(PlotPass& pass) const;
    virtual void drawData(PlotPass& pass) const;
    /// The key text of a series position: its name and its unit.
    virtual QString seriesMenuIndexToString(const PlotPass& pass, int position) const;
    /// The quantity of a series position, 0 for none.
    virtual DataTypeCode translateMenuSelectionToDataSel(const CustomGraphSettings& settings,
                                                         int position) const;
    /// Seconds since 1970 of the newest sample shown: the last stored one, less the
    /// scroll; none without a stored sample.
    std::optional<double> getScrolledDateFromSampleDate(const PlotPass& pass) const;

    void setIsBar(bool bar) { graphIsBar_ = bar; }
    bool isBar() const { return graphIsBar_; }

    /// The codes of the three series (0 for a series not shown).
    std::array<DataTypeCode, 3> seriesCodes(const CustomGraphSettings& settings) const;

    /// One series' value scale at the left (and mirrored on the right).
    void drawScale(PlotPass& pass, DataTypeCode code, int series, const QColor& colour,
                   const CustomAxis& temperature, const CustomAxis& rain) const;
    /// The axis of one quantity from the pass's record.
    CustomAxis stationAxis(PlotPass& pass, DataTypeCode code) const;

protected:
    /// The 10-point label font.
    static QFont labelFont();
    /// A time label at `x` on the time axis line, moved in so that the whole text
    /// lies within the picture (as measured in `font`).
    static void drawTimeLabel(PlotPass& pass, double x, const QString& text, const QFont& font);
    /// The start of every grid: the margins for the series shown (and the dual scale
    /// above 500 wide) set on the pass, and the nine inner horizontal lines.
    void drawHorizontalGrid(PlotPass& pass) const;
    /// The frame around the plot area, in the text colour.
    static void drawPlotFrame(PlotPass& pass);
    /// The vertical lines at the pass's day lines, dashed, from the time axis up.
    static void strokeDayLines(PlotPass& pass);
    /// How one series is drawn.
    struct SeriesStyle {
        QColor colour;
        int style = 0;
        double width = 1.0;
        bool shadow = false;
    };
    QPen seriesPen(const SeriesStyle& s) const;
    /// The area's brush; a gradient's lighter end has `lightAlpha`.
    QBrush seriesFill(const PlotPass& pass, const SeriesStyle& s, float lightAlpha = 0.7f) const;
    /// Runs `draw` (which strokes and fills through the painter it is given, in view
    /// coordinates) with the series' shadow when `shadow` is set.
    void drawSeries(PlotPass& pass, bool shadow, const std::function<void(QPainter&)>& draw) const;
    /// A daily-rain curve through each run of points (the curve breaks between runs):
    /// a line for styles 0 to 2, above them an area filled down to the plot's bottom
    /// line.
    void drawRainCurve(PlotPass& pass, const SeriesStyle& s,
                       const std::vector<std::vector<QPointF>>& runs) const;

private:
    bool graphIsBar_ = false;
};
