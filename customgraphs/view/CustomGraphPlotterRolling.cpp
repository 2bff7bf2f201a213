/*
 * Draws hourly statistics (averages, extremes or both) over a rolling period that ends at the
 * scroll position. One base class does the work, and the three plotters at the end differ in the
 * traits they hand it. The grid pass puts its vertical lines into the PlotPass, where the day
 * labels pick them up. The data pass first sets the record and the shared temperature and rain
 * ranges, then for each series collects the points newest first, cuts them into runs where an hour
 * has no statistics, and paints the runs.
 */
#include "customgraphs/view/CustomGraphPlotterRolling.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <ctime>

#include "gauges/graphs/GraphTexts.h"
#include "gauges/panel/GaugeCanvas.h"

namespace {

using customplot::localTime;
constexpr const auto& kLengths = customplot::kRollingLengths;
constexpr const auto& kTitles = customplot::kRollingTitles;
constexpr const auto& kDivisions = customplot::kRollingDivisions;

// The tables above are indexed with this result, so a raw period from the settings has to pass
// through here first.
int validPeriod(int period) {
    return customplot::rollingPeriod(period);
}

/// `seconds` with the minutes and seconds of its local time dropped.
double localHourStart(double seconds) {
    // 14:37:20 becomes 14:00:00 local time. When mktime cannot convert the parts it returns -1,
    // and the time is then kept as it came.
    struct tm parts = localTime(seconds);
    parts.tm_min = 0;
    parts.tm_sec = 0;
    const std::time_t t = std::mktime(&parts);
    return t == static_cast<std::time_t>(-1) ? seconds : static_cast<double>(t);
}

}  // namespace

namespace rollingplot {

int periodLength(int period) {
    return kLengths[validPeriod(period)];
}

int divisions(int period) {
    return kDivisions[validPeriod(period)];
}

// Narrower views label fewer lines. The threshold matters to period 4 alone: at a width of 500, a
// threshold of 600 gives a step of 6 and one of 400 gives 4.
int hourLabelStep(int period, double w, double dayThreshold) {
    switch (period) {
        case 0:
        case 2:
            return w < 400.0 ? 2 : 1;
        case 3:
            return w < 400.0 ? 4 : w < 800.0 ? 2 : 1;
        case 4:
            return w < dayThreshold ? 6 : w < 800.0 ? 4 : w < 1400.0 ? 2 : 1;
        default:
            return 1;
    }
}

// Up to period 4 these are the inner divisions, without the two edges. Later periods get a line at
// each local midnight, and the first one's offset is the time left in the end's day. With 7 days
// on a width of 700 and an end at 18:00, 360 minutes remain, so the first line is 25 from the left
// edge and the others follow every 100. Without an end time the lines start at the left edge
// itself.
std::vector<double> verticalLines(int period, double x0, double pw, std::optional<double> end) {
    period = validPeriod(period);
    const int n = kDivisions[period];
    std::vector<double> lines;
    if (period <= 4) {
        for (int i = 1; i < n; ++i) lines.push_back(x0 + i * pw / n);
        return lines;
    }
    double first = 0.0;
    if (end) {
        const struct tm t = localTime(*end);
        first = (1440.0 - (60.0 * t.tm_hour + t.tm_min)) * pw / (n * 1440.0);
    }
    for (int i = 0; i < n; ++i) lines.push_back(x0 + i * pw / n + first);
    return lines;
}

std::vector<Label> hourLabels(int period, double width, double dayThreshold, double x0, double pw,
                              double end, bool twentyFour,
                              const graphtext::GraphDateFormats& formats) {
    period = validPeriod(period);
    std::vector<Label> labels;
    if (period > 4) return labels;
    const int n = kDivisions[period];
    const int s = hourLabelStep(period, width, dayThreshold);
    const double base = localHourStart(end);
    const double unit = period == 0 ? 600.0 : 3600.0;
    int j = 0;
    // Runs from the right edge to the left: k picks the division to label, while j counts the
    // labels and sets how far back in time each one is. The left edge, k = 0, gets none.
    for (int k = n; k > 0; k -= s, ++j) {
        const double t = base - j * s * unit;
        QString text;
        double shift = 26.0;
        if (twentyFour) {
            text = graphtext::strftimeLocal(t, "%H:%M");
        } else {
            text = formats.twelveHour.format(t);
            const int h = localTime(t).tm_hour;
            // Hours with a single digit on a twelve-hour clock, such as 13 as 1, make a shorter
            // text and need a smaller shift than 10, 11 and 12.
            shift = (h >= 1 && h <= 9) || (h >= 13 && h <= 21) ? 38.0 : 44.0;
        }
        labels.push_back({x0 + k * pw / n - shift, text});
    }
    return labels;
}

std::vector<Label> dayLabels(int period, double width, double leftMargin,
                             const std::vector<double>& lines, double end,
                             const graphtext::GraphDateFormats& formats) {
    period = validPeriod(period);
    std::vector<Label> labels;
    if (period < 5 || lines.size() < 2) return labels;
    const int n = kDivisions[period];
    int s = 1;
    // Labels every fourth, second or single day by the width per day. With 7 days, a view under
    // 140 wide takes 4, one up to 280 takes 2, and a wider one takes 1.
    if (width < 20.0 * n)
        s = 4;
    else if (width <= 40.0 * n)
        s = 2;
    const int spacing = s * static_cast<int>(lines[1] - lines[0]);
    const qnd::DateFormatter dayOfMonth(QStringLiteral("dd"), formats.locale());
    for (int i = 0; i < n && static_cast<size_t>(i) < lines.size(); i += s) {
        // The last line is the midnight that begins the end's own day, so it takes the end's date,
        // and each earlier line takes one day less.
        const double t = end - (n - 1 - i) * 86400.0;
        double x = lines[static_cast<size_t>(i)];
        if (x < leftMargin) x = leftMargin + 5.0;
        QString text;
        if (spacing <= 34)
            text = dayOfMonth.format(t);
        else if (spacing <= 79)
            text = period == 6 ? formats.weekday.format(t) : formats.dayMonth.format(t);
        else
            text = formats.weekdayDayMonth.format(t);
        labels.push_back({x, text});
    }
    return labels;
}

// Sets how far apart the points are; each still covers a full hour, so steps below 60 make those
// hours overlap. The order of the tests matters, as averages leave at the first one with 60
// whatever the length. A period of 4320 minutes with extremes gives 8 while resizing, otherwise 1
// or 60 depending on the trait.
int stepMinutes(Statistics statistics, int length, bool resizing, bool everyMinuteOverThreeDays) {
    if (statistics == Statistics::Average || length <= 2880) return 60;
    if (length <= 5760) return resizing ? 8 : everyMinuteOverThreeDays ? 1 : 60;
    if (length <= 11520) return resizing ? 60 : 30;
    if (length <= 21600) return resizing ? 120 : 60;
    return resizing ? 240 : 120;
}

std::vector<StatPoint> statPoints(CustomGraphHost& host, CustomGraphData& data,
                                  Statistics statistics, DataTypeCode code, int scroll, int length,
                                  int step) {
    std::vector<StatPoint> points;
    if (step <= 0 || length <= 0) return points;
    for (int i = 0; i < length; i += step) {
        const int index = scroll + i;
        // With no sample at the scroll index yet, the newest point is left out. Positions count
        // the points kept, not the loop's minutes, so the next point moves up to the right edge:
        // for 2880 minutes at a step of 60, index scroll + 60 is then placed at 2880 instead of
        // 2820.
        if (i == 0 && data.validationAt(index) == 0) continue;
        StatPoint p;
        p.index = index;
        p.minutesFromLeft = length - step * static_cast<int>(points.size());
        // The hour that ends at the point: sample indexes index to index + 59.
        if (statistics != Statistics::Average) {
            p.lowest = host.statsExtreme(code, false, index, index + 60);
            p.highest = host.statsExtreme(code, true, index, index + 60);
        }
        if (statistics != Statistics::Extremes)
            p.average = host.statsAverage(code, index, index + 60);
        points.push_back(p);
    }
    return points;
}

// The range's minimum lands on y0. A value a little below it may still show under the baseline,
// but one that would leave the view goes back to y0. With y0 36, min 10, scale 4 and the view's
// bottom at 0, a value of 5 gives 16, while 0 gives -4 and so 36.
double placeValue(float value, float min, double scale, double y0, double viewBottom) {
    const double y = y0 + (static_cast<double>(value) - min) * scale;
    if (!std::isfinite(y) || y < viewBottom) return y0;
    return y;
}

}  // namespace rollingplot

QStringList CustomGraphPlotterRolling::periodTitles(CustomGraphHost& host) const {
    QStringList titles;
    for (const char* title : kTitles) {
        const QString t = QString::fromLatin1(title);
        titles << (traits_.lookUpPeriodTitles ? host.localised(t) : t);
    }
    return titles;
}

void CustomGraphPlotterRolling::drawGrid(PlotPass& pass) const {
    drawHorizontalGrid(pass);
    // Has to come before the labels: it fills pass.dayLines, from which dayLabels takes its
    // positions and spacing.
    drawDayLines(pass);
    drawTimeLabels(pass);
}

void CustomGraphPlotterRolling::drawDayLines(PlotPass& pass) const {
    const QRectF& b = pass.bounds;
    const double pw = b.width() - pass.leftMargin - pass.rightMargin;
    drawPlotFrame(pass);

    pass.dayLines = rollingplot::verticalLines(pass.settings.period, b.x() + pass.leftMargin, pw,
                                               getScrolledDateFromSampleDate(pass));
    if (pass.dayLines.size() > 200) pass.dayLines.resize(200);
    strokeDayLines(pass);
}

void CustomGraphPlotterRolling::drawTimeLabels(PlotPass& pass) const {
    // Without a stored sample there is no time to label.
    const std::optional<double> end = getScrolledDateFromSampleDate(pass);
    if (!end) return;
    const QRectF& b = pass.bounds;
    const double pw = b.width() - pass.leftMargin - pass.rightMargin;
    const QString locale =
        pass.host ? pass.host->localised(QStringLiteral("ISO_639-1Language_code")) : QString();
    const graphtext::GraphDateFormats formats(locale);
    const int period = validPeriod(pass.settings.period);
    const std::vector<rollingplot::Label> labels =
        period <= 4 ? rollingplot::hourLabels(period, b.width(), traits_.dayLabelThreshold,
                                              b.x() + pass.leftMargin, pw, *end,
                                              pass.units.timeUnits == 1, formats)
                    : rollingplot::dayLabels(period, b.width(), pass.leftMargin, pass.dayLines,
                                             *end, formats);
    const QFont font = labelFont();
    for (const rollingplot::Label& label : labels) drawTimeLabel(pass, label.x, label.text, font);
}

void CustomGraphPlotterRolling::drawData(PlotPass& pass) const {
    const int length = rollingplot::periodLength(pass.settings.period);
    const std::array<DataTypeCode, 3> codes = seriesCodes(pass.settings);
    // The record must be in place before the series are drawn, since valueRange reads it when the
    // axes come from the location. The period is passed in hours.
    if (pass.data)
        pass.record = pass.data->initMinMaxRecords(static_cast<float>(length) / 60.0f,
                                                   pass.settings.scrollIndex, false, false);

    const SharedRanges shared = sharedRanges(pass);
    for (size_t i = 0; i < 3; ++i) {
        const DataTypeCode c = codes[i];
        if (c == 0) continue;
        const SeriesStyle style{pass.settings.colours[i], pass.settings.styles[i],
                                pass.settings.lineWidths[i], pass.settings.shadows[i]};
        plotGraph(pass, c, length, style, shared.temperature, shared.rain);
        drawScale(pass, c, static_cast<int>(i) + 1, pass.settings.colours[i], shared.temperature,
                  shared.rain);
    }
}

// Widens one range over the plotted temperature series and another over the rain series, so that
// curves of a kind can be compared by height. Two temperature axes of 2 to 15 and -4 to 9 make a
// shared -4 to 15.
CustomGraphPlotterRolling::SharedRanges CustomGraphPlotterRolling::sharedRanges(
    PlotPass& pass) const {
    SharedRanges r;
    for (DataTypeCode c : seriesCodes(pass.settings)) {
        if (c == 0) continue;
        const bool temp = customplot::isTemperatureType(c);
        if (!temp && !customplot::isRainType(c)) continue;
        const CustomAxis a = stationAxis(pass, c);
        // An axis that is not a number widens nothing; the others' range still holds.
        if (!std::isfinite(a.min) || !std::isfinite(a.max)) continue;
        CustomAxis& shared = temp ? r.temperature : r.rain;
        shared.min = std::min(shared.min, a.min);
        shared.max = std::max(shared.max, a.max);
    }
    return r;
}

CustomAxis CustomGraphPlotterRolling::valueRange(PlotPass& pass, DataTypeCode code,
                                                 const CustomAxis& temperature,
                                                 const CustomAxis& rain) const {
    if (customplot::isTemperatureType(code)) return temperature;
    if (customplot::isRainType(code)) return rain;
    // Takes the axis from the station or from the location's record, as the traits say. Without a
    // host or record the minimum lies above the maximum, an empty range. Codes 5 and 12 ask for
    // both of their axes whichever is plotted: maxima of 12 and 20 give 0 to 20 for each.
    auto axis = [&](DataTypeCode c) -> CustomAxis {
        if (!traits_.locationAxes) return stationAxis(pass, c);
        if (!pass.host || !pass.record) return {100000.0f, -10000.0f};
        return pass.host->axisForLocation(c, *pass.record);
    };
    // Speed and gust share one scale from calm.
    if (code == 5 || code == 12) return {0.0f, std::max(axis(5).max, axis(12).max)};
    CustomAxis a = axis(code);
    // Keeps small values from filling the whole height: an axis of -0.2 to 3 becomes 0 to 5, while
    // a maximum above 5 stays.
    if (code == 17 || code == 18) {
        if (a.min < 0.0f) a.min = 0.0f;
        if (a.max < 5.0f) a.max = 5.0f;
    }
    return a;
}

void CustomGraphPlotterRolling::plotGraph(PlotPass& pass, DataTypeCode code, int length,
                                          const SeriesStyle& given, const CustomAxis& temperature,
                                          const CustomAxis& rain) const {
    if (!pass.data || !pass.host || code == 0 || length <= 0) return;
    SeriesStyle s = given;
    if (s.style > 2) s.colour.setAlphaF(traits_.fillAlpha);
    const CustomAxis range = valueRange(pass, code, temperature, rain);
    // Equal ends (or no data) leave no scale to draw the lines against.
    if (!customplot::drawable(range)) return;
    const QRectF& b = pass.bounds;
    const double pw = b.width() - pass.leftMargin - pass.rightMargin;
    const double x0 = b.x() + pass.leftMargin;
    const double y0 = b.y() + 36.0;
    const double yscale = (b.height() - 60.0) / (range.max - range.min);
    const double xscale = pw / length;
    const int step = rollingplot::stepMinutes(traits_.statistics, length, pass.settings.resizing,
                                              traits_.everyMinuteOverThreeDays);
    const std::vector<rollingplot::StatPoint> points = rollingplot::statPoints(
        *pass.host, *pass.data, traits_.statistics, code, pass.settings.scrollIndex, length, step);
    if (points.empty()) return;

    // The lines in the order they are finished: the later one is drawn over.
    std::vector<float rollingplot::StatPoint::*> order;
    // Member pointers let one loop build whichever lines are wanted. With all three the highest
    // goes first: filled areas reach down to the baseline, so the larger area is painted before
    // the smaller ones and does not cover them.
    switch (traits_.statistics) {
        case rollingplot::Statistics::Average:
            order = {&rollingplot::StatPoint::average};
            break;
        case rollingplot::Statistics::Extremes:
            order = {&rollingplot::StatPoint::lowest, &rollingplot::StatPoint::highest};
            break;
        case rollingplot::Statistics::ExtremesAndAverage:
            order = {&rollingplot::StatPoint::highest, &rollingplot::StatPoint::average,
                     &rollingplot::StatPoint::lowest};
            break;
    }
    // An hour the statistics hold nothing for is no point: the line breaks there.
    std::vector<std::vector<std::vector<QPointF>>> lines;
    for (float rollingplot::StatPoint::*value : order) {
        std::vector<std::vector<QPointF>>& runs = lines.emplace_back();
        // Starts as broken so that the first hour with a statistic opens a run. A run is added
        // only when a point follows at once, so none is empty and the calls to front() and back()
        // hold.
        bool broken = true;
        for (const rollingplot::StatPoint& point : points) {
            const float v = point.*value;
            if (!customplot::hasStatistic(v)) {
                broken = true;
                continue;
            }
            if (broken) runs.emplace_back();
            broken = false;
            // The oldest point falls short of the left edge: over 2880 minutes at a step of 60,
            // the last of 48 points is 60 minutes in. A run still open after the loop is therefore
            // carried on to x0 at its last height.
            runs.back().emplace_back(x0 + point.minutesFromLeft * xscale,
                                     rollingplot::placeValue(v, range.min, yscale, y0, b.y()));
        }
        // The oldest hour goes on to the left edge.
        if (!broken) runs.back().emplace_back(x0, runs.back().back().y());
    }

    drawSeries(pass, s.shadow, [&](QPainter& painter) {
        const QPen pen = seriesPen(s);
        for (const std::vector<std::vector<QPointF>>& runs : lines) {
            for (const std::vector<QPointF>& run : runs) {
                QPainterPath path(run.front());
                for (size_t k = 1; k < run.size(); ++k) path.lineTo(run[k]);
                if (s.style <= 2) {
                    painter.strokePath(path, pen);
                    continue;
                }
                QPainterPath fill = path;
                // Closes the area along the baseline, below the run's own ends, so a gap between
                // two runs stays unfilled. These edges are not part of the stroked path.
                fill.lineTo(run.back().x(), y0);
                fill.lineTo(run.front().x(), y0);
                fill.closeSubpath();
                painter.strokePath(path, pen);
                painter.fillPath(fill, seriesFill(pass, s, traits_.gradientEndAlpha));
            }
        }
    });
}

namespace {

RollingTraits averageTraits() {
    return {};
}

RollingTraits minMaxTraits() {
    RollingTraits t;
    t.statistics = rollingplot::Statistics::Extremes;
    // Affects periods over 2880 and up to 5760 minutes, where stepMinutes then returns 1 instead
    // of 60 unless the view is being resized.
    t.everyMinuteOverThreeDays = true;
    t.fillAlpha = 0.5f;
    t.gradientEndAlpha = 0.2f;
    return t;
}

RollingTraits minMaxAverageTraits() {
    RollingTraits t;
    t.statistics = rollingplot::Statistics::ExtremesAndAverage;
    t.lookUpPeriodTitles = true;
    // Used for the hour labels of period 4, which go from every sixth line to every fourth once
    // the view is 400 wide.
    t.dayLabelThreshold = 400.0;
    t.fillAlpha = 0.5f;
    t.gradientEndAlpha = 0.2f;
    // Applies to series that are neither temperature nor rain; those two kinds keep the shared
    // ranges, which are built from the station's axes.
    t.locationAxes = true;
    return t;
}

}  // namespace

QNDCustomGraphPlotterAverage::QNDCustomGraphPlotterAverage()
    : CustomGraphPlotterRolling(averageTraits()) {}

QNDCustomGraphPlotterMinMax::QNDCustomGraphPlotterMinMax()
    : CustomGraphPlotterRolling(minMaxTraits()) {}

QNDCustomGraphPlotterMinMaxAverage::QNDCustomGraphPlotterMinMaxAverage()
    : CustomGraphPlotterRolling(minMaxAverageTraits()) {}
