#pragma once
// What the calendar custom graphs (types 4 to 10) share: the current day, week,
// month or year from its first local minute up to now, a fixed grid of slots (hours,
// days or months) with their labels, and the value range a series is drawn against.
// Type 4 draws the stored minutes over it; types 5 to 10 the hourly statistics.
//
// The period is read from the host's clock in local time at every drawing, so a graph
// starts again from the new period's first minute once the period rolls over.
//
// Thread-safety: as CustomGraphPlotter.

#include <functional>
#include <vector>

#include "customgraphs/view/CustomGraphPlotter.h"

namespace calendarplot {

/// The local date and time of one moment.
struct LocalNow {
    int year = 1970;
    int month = 1;    ///< 1 to 12
    int day = 1;      ///< day of the month, 1 to 31
    int weekday = 0;  ///< 0 Sunday to 6 Saturday
    int yearDay = 1;  ///< 1 to 366
    int hour = 0;
    int minute = 0;
};
LocalNow localNow(double secondsSince1970);

/// The minutes of the period (`length`) and the sample index of its first minute
/// (`startIndex`, minutes before now); both 0 for an unknown period.
struct CalendarWindow {
    int length = 0;
    int startIndex = 0;
};
CalendarWindow calendarWindow(int period, const LocalNow& now);

/// Hours, days of the week or month, or months: the slots of a period; 0 for an
/// unknown one.
int slotCount(int period, const LocalNow& now);

int daysInMonth(int year, int month);

/// One time label: its text and where its line box starts.
struct TimeLabel {
    QString text;
    double x = 0.0;
};
/// The labels under the plot of a view `width` wide from `left`, its plot area
/// `plotWidth` wide from `plotLeft`. Names are looked up with `localised`; texts are
/// centred in their slots by their widths in `font`.
std::vector<TimeLabel> timeLabels(int period, const LocalNow& now, double plotLeft,
                                  double plotWidth, double width, bool twentyFourHour, bool bar,
                                  const QFont& font,
                                  const std::function<QString(const QString&)>& localised);

}  // namespace calendarplot

class CustomGraphPlotterCalendar : public CustomGraphPlotter {
public:
    QStringList periodTitles(CustomGraphHost& host) const override;
    void drawGrid(PlotPass& pass) const override;
    /// The entry's name and unit text; empty past the end of the list.
    QString seriesMenuIndexToString(const PlotPass& pass, int position) const override;

    /// The local date and time of the pass's clock.
    static calendarplot::LocalNow now(const PlotPass& pass);
    /// The width of one slot of the pass's period; 0 for an unknown period.
    static double periodWidth(const PlotPass& pass, const calendarplot::LocalNow& now);

protected:
    /// The fourth period's title, as the pop-up shows it.
    virtual QString yearTitle(CustomGraphHost& host) const = 0;

    /// The value range a series of `code` is drawn against.
    /// A curve needs one that is drawable and runs upwards: the shared ranges keep
    /// their inverted starting ends when no series widened them.
    static bool usable(const CustomAxis& range) {
        return customplot::drawable(range) && range.min < range.max;
    }
    CustomAxis seriesRange(PlotPass& pass, DataTypeCode code, const CustomAxis& temperature,
                           const CustomAxis& rain) const;
    /// Rebuilds the pass's min/max record over the period so far (from now) and
    /// widens the shared temperature and rain ranges by the series of those kinds.
    /// Returns the seconds the rebuild took.
    double buildScales(PlotPass& pass, const calendarplot::CalendarWindow& window,
                       const std::array<DataTypeCode, 3>& codes, CustomAxis& temperature,
                       CustomAxis& rain) const;

private:
    void drawDayLines(PlotPass& pass, const calendarplot::LocalNow& now) const;
    void drawTimeLabels(PlotPass& pass, const calendarplot::LocalNow& now) const;
};
