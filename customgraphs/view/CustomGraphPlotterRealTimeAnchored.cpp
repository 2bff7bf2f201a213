/*
 * Draws up to three series over a calendar period that ends now, as lines or filled areas. The
 * scales are built before the curves, because a value becomes a height through a finished range.
 * Code 8 goes to the cumulative rain curve, fed by the minute-by-minute totals of dailyRain; other
 * codes go to plotGraph, which thins the period to one point a step. Sample indexes count minutes
 * back from now, so the walks run from high to low to move forward in time.
 */
#include "customgraphs/view/CustomGraphPlotterRealTimeAnchored.h"

#include <QPainter>
#include <cmath>
#include <optional>

#include "customgraphs/view/CustomGraphPlotterRealTime.h"

namespace anchoredplot {

// The limits are 4, 8 and 32 days of 1440 minutes, and beyond the first one resizing takes coarser
// steps. For example, 20 days are 28800 minutes: the step is 48 while resizing, otherwise 8 for a
// style above 2 and 1 for a lower style or code 7.
int sampleStep(int length, DataTypeCode code, int style, bool resizing) {
    if (length <= 5760) return 1;
    if (length <= 11520) return resizing ? 32 : 1;
    if (length <= 46080) {
        if (resizing) return 48;
        return code == 7 || style <= 2 ? 1 : 8;
    }
    if (resizing) return 720;
    return code == 7 ? 2 : 30;
}

// Drops the minutes of the hour that do not fill a step. With startIndex 100, minute 40 and step
// 30, the remainder is 10, so sampleIndexes walks 90, 60, 30 and stops before 0. The floor of 1
// keeps the modulo from dividing by zero.
int firstIndex(int startIndex, int minuteOfHour, int step) {
    return startIndex - minuteOfHour % std::max(1, step);
}

std::vector<int> sampleIndexes(int startIndex, int minuteOfHour, int step) {
    std::vector<int> indexes;
    step = std::max(1, step);
    for (int i = firstIndex(startIndex, minuteOfHour, step); i > 0; i -= step) indexes.push_back(i);
    return indexes;
}

// The totals and kinds are paired by position, so both get their entry in the same pass of the
// loop. The rain walk carries the counter's state along and has to be asked for each index in
// turn, drawn or not.
std::vector<float> dailyRain(CustomGraphData& data, int startIndex, float spikeLimit,
                             std::vector<graphminutes::Kind>* kinds) {
    std::vector<float> totals;
    float total = 0.0f;
    int minutes = 0;
    if (kinds) kinds->clear();
    realtimeplot::CounterRainWalk rain(data, spikeLimit, startIndex, 0);
    for (int i = startIndex; i >= 0; --i) {
        // Checked before the minute's rain is added: positions 0 to 1439 form the first day, and
        // position 1440 opens the next with its own rain.
        if (minutes > 1439) {
            total = 0.0f;
            minutes = 0;
        }
        const int validation = data.validationOf(DataType::RainTotal, i);
        // While the newest minute has no sample it gets neither a total nor a kind, which leaves
        // both lists one entry shorter.
        if (i == 0 && validation == 0) continue;
        if (kinds) kinds->push_back(graphminutes::kindOf(validation));
        total += rain.rainAt(i, validation);
        totals.push_back(total);
        ++minutes;
    }
    return totals;
}

}  // namespace anchoredplot

void QNDCustomGraphPlotterRealTimeAnchored::drawData(PlotPass& pass) const {
    const calendarplot::LocalNow local = now(pass);
    const calendarplot::CalendarWindow window =
        calendarplot::calendarWindow(pass.settings.period, local);
    const std::array<DataTypeCode, 3> codes = seriesCodes(pass.settings);
    CustomAxis temperature;
    CustomAxis rain;
    buildScales(pass, window, codes, temperature, rain);

    for (int s = 0; s < 3; ++s) {
        const size_t i = static_cast<size_t>(s);
        const DataTypeCode c = codes[i];
        if (c == 0) continue;
        const SeriesStyle style{pass.settings.colours[i], pass.settings.styles[i],
                                pass.settings.lineWidths[i], pass.settings.shadows[i]};
        if (c == 8)
            plotGraphPrecipCum(pass, window, style, rain);
        else
            plotGraph(pass, c, window, local.minute, style,
                      seriesRange(pass, c, temperature, rain));
        drawScale(pass, c, s + 1, pass.settings.colours[i], temperature, rain);
    }
}

void QNDCustomGraphPlotterRealTimeAnchored::plotGraph(PlotPass& pass, DataTypeCode code,
                                                      const calendarplot::CalendarWindow& window,
                                                      int minuteOfHour, const SeriesStyle& given,
                                                      const CustomAxis& range) const {
    if (!pass.data || code == 0 || window.length <= 0) return;
    // Equal ends (or no data) leave no scale to draw the curve against.
    if (!usable(range)) return;
    SeriesStyle s = given;
    if (s.style > 2) s.colour.setAlphaF(0.7f);
    const QRectF& b = pass.bounds;
    const double pw = b.width() - pass.leftMargin - pass.rightMargin;
    const double x0 = b.x() + pass.leftMargin;
    const double y0 = b.y() + 36.0;
    const double xscale = (pw + 2.0) / window.length;
    const double yscale = (b.height() - 60.0) / (range.max - range.min);
    const int step = anchoredplot::sampleStep(window.length, code, s.style, pass.settings.resizing);

    using graphminutes::Kind;
    const int first = anchoredplot::firstIndex(window.startIndex, minuteOfHour, step);
    std::vector<QPointF> points;
    std::vector<bool> joined;
    bool broken = false;
    int lastIndex = 0;
    for (int sampled : anchoredplot::sampleIndexes(window.startIndex, minuteOfHour, step)) {
        // A point stands for its step of minutes toward now: the first reading among
        // them, at its own minute (GraphMinutes.h).
        int index = sampled;
        Kind kind = Kind::None;
        // The search stays within this step and ends at the first reading. A minute without one
        // marks a break once the curve has a point, and the mark outlasts a step that yields
        // nothing, so the next point still starts a new run.
        for (int i = sampled; i > 0 && i > sampled - step; --i) {
            kind = graphminutes::kindOf(pass.data->validationOf(code, i));
            if (kind == Kind::None) broken = !points.empty();
            if (kind == Kind::Reading) {
                index = i;
                break;
            }
        }
        if (kind != Kind::Reading) continue;
        double y = y0 + (pass.data->valueAt(code, index) - range.min) * yscale;
        if (!std::isfinite(y) || y < 0.0) y = y0;
        // One flag is stored per point, as runsOf matches them by position. Joining takes an
        // earlier point, no missing minute met since, and a distance that graphminutes::joins
        // accepts for this step.
        joined.push_back(!points.empty() && !broken &&
                         graphminutes::joins(lastIndex - index, step));
        points.emplace_back(x0 + static_cast<double>(first - index) * xscale, y);
        broken = false;
        lastIndex = index;
    }
    if (points.empty()) return;
    const std::vector<std::vector<QPointF>> runs = realtimeplot::runsOf(points, joined);

    drawSeries(pass, s.shadow, [&](QPainter& painter) {
        const QPen pen = seriesPen(s);
        for (const std::vector<QPointF>& run : runs) {
            if (s.style <= 2) {
                for (const QPainterPath& piece : realtimeplot::linePieces(run))
                    painter.strokePath(piece, pen);
                continue;
            }
            QPainterPath line(run.front());
            for (size_t k = 1; k < run.size(); ++k) line.lineTo(run[k]);
            // The stroked outline drops to the baseline at the newest point; the way back along
            // the baseline belongs to the fill alone.
            line.lineTo(run.back().x(), y0);
            QPainterPath fill = line;
            fill.lineTo(run.back().x(), b.y() + 36.0);
            fill.lineTo(run.front().x(), b.y() + 36.0);
            fill.closeSubpath();
            painter.strokePath(line, pen);
            painter.fillPath(fill, seriesFill(pass, s));
        }
    });
}

void QNDCustomGraphPlotterRealTimeAnchored::plotGraphPrecipCum(
    PlotPass& pass, const calendarplot::CalendarWindow& window, const SeriesStyle& given,
    const CustomAxis& rain) const {
    if (!pass.data || window.length <= 0 || !usable(rain)) return;
    SeriesStyle s = given;
    if (s.style > 2) s.colour.setAlphaF(0.7f);
    const QRectF& b = pass.bounds;
    const double pw = b.width() - pass.leftMargin - pass.rightMargin;
    const double x0 = b.x() + pass.leftMargin;
    const double y1 = b.y() + 37.0;
    const double xscale = pw / window.length;
    const double yscale = (b.height() - 60.0) / (rain.max - rain.min);
    const float limit = pass.units.precipitationUnits == 0 ? 50.0f : 2.0f;
    using graphminutes::Kind;
    std::vector<Kind> kinds;
    const std::vector<float> totals =
        anchoredplot::dailyRain(*pass.data, window.startIndex, limit, &kinds);
    std::vector<QPointF> points;
    std::vector<bool> joined;
    bool broken = false;
    size_t last = 0;
    for (size_t k = 0; k < totals.size(); ++k) {
        // Totals exist for minutes without a reading too, so k stays the number of minutes since
        // the window began. Such a minute breaks the curve instead of becoming a point, while the
        // restart at midnight sets no break of its own.
        if (kinds[k] == Kind::None) broken = !points.empty();
        if (kinds[k] != Kind::Reading) continue;
        double y = y1 + (totals[k] - rain.min) * yscale;
        if (!std::isfinite(y) || y < 0.0) y = y1;
        joined.push_back(!points.empty() && !broken &&
                         graphminutes::joins(static_cast<int>(k - last), 1));
        points.emplace_back(x0 + static_cast<double>(k) * xscale, y);
        broken = false;
        last = k;
    }
    drawRainCurve(pass, s, realtimeplot::runsOf(points, joined));
}
