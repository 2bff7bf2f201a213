/*
 * Draws hourly, daily or monthly statistics of a calendar period as lines or bars. drawData has
 * the scales built first, then has each shown series plotted and its value scale drawn. The
 * plotting splits the window into spans of sample indexes, queries the host for the chosen
 * extremes and average of each span, and turns the answers into positions: the span's minute
 * offset gives x, the series' axis gives y. Spans without statistics break a line or leave a bar's
 * place empty.
 */
#include "customgraphs/view/CustomGraphPlotterAnchoredStats.h"

#include <QPainter>
#include <cmath>

#include "customgraphs/view/CustomGraphPlotterRealTime.h"

namespace statsplot {

// Returns hourly spans, oldest first, where from is the newer index, to the older one, and m the
// minutes from the left edge. For startIndex 130 and step 60 the spans begin at 180, 120, 60 and
// 0, placed at 0, 60, 120 and 130, so the newest point stands exactly at the start index.
std::vector<Span> lineSpans(int length, int startIndex, int step,
                            const std::function<bool(int)>& hasSample) {
    std::vector<Span> spans;
    if (length <= 0 || step <= 0) return spans;
    // Rounded up to a whole hour, so that the walk downwards in steps of 60 ends on index 0.
    const int i0 = std::max(0, (startIndex + 59) / 60 * 60);
    // The minutes of the current hour: the newest span is placed after them.
    const int r = 60 - (i0 - startIndex);
    int m = 0;
    for (int i = i0; i >= 0; i -= step) {
        // The sample test applies just to the span lying a full window back. Other empty spans are
        // kept here and dropped later by their no-data statistic.
        if (i == length && !hasSample(i)) continue;
        spans.push_back({i, i + 59, m});
        // Setting both the index and the step to r makes the next index 0 while m grows by r
        // alone. Since step then equals r, the branch cannot fire again and the loop ends after
        // the newest span.
        if (i <= 60 && step != r) {
            i = r;
            step = r;
        }
        m += step;
    }
    return spans;
}

// Cuts the window into hours up to 1540 minutes, months above 46080 and days between. For a window
// of 10080 and startIndex 3000 the spans are 1560 to 2999, 120 to 1559 and 0 to 119, at minutes 0,
// 1440 and 2880.
std::vector<Span> barSpans(int length, int startIndex, int year) {
    std::vector<Span> spans;
    if (length <= 0) return spans;
    const bool annual = length > 46080;
    int step = length <= 1540 ? 60 : annual ? 44640 : 1440;
    int month = 0;
    Span span;
    // Less than one slot has passed: the single bar covers what there is, or a whole slot when
    // startIndex is 0, since an end of -1 would be no range.
    if (startIndex < step)
        span = {0, startIndex > 0 ? startIndex - 1 : step - 1, 0};
    else
        span = {startIndex - step, startIndex - 1, 0};
    for (;;) {
        spans.push_back(span);
        span.m += step;
        if (annual) {
            // The first slot was 31 days for January; from here the step takes the length of the
            // following month, so February follows the year. The twelfth slot ends the walk.
            if (++month == 12) break;
            step = 1440 * calendarplot::daysInMonth(year, month + 1);
        }
        const int i = span.from;
        if (step < i) {
            span = {i - step, i - 1, span.m};
            continue;
        }
        // The slot in progress; when the minutes so far are whole slots it is the
        // one just completed, never an empty range.
        if (i > 0) spans.push_back({0, i - 1, span.m});
        break;
    }
    return spans;
}

// Gradients take precedence over the style. Filled bars need a closed outline; the others stay
// open at the bottom.
BarLook barLook(int style, bool gradients) {
    if (gradients) return {true, BarLook::Fill::Gradient};
    if (style == 3) return {true, BarLook::Fill::Solid};
    return {false, BarLook::Fill::None};
}

QPainterPath barOutline(double x, double top, double width, double bottom, bool closed) {
    QPainterPath path(QPointF(x, top));
    path.lineTo(x + width, top);
    path.lineTo(x + width, bottom);
    if (closed)
        path.lineTo(x, bottom);
    else
        path.moveTo(x, bottom);
    path.lineTo(x, top);
    return path;
}

// For other codes both plotGraph methods return without drawing, though drawData still calls
// drawScale for them.
bool hasStatistics(DataTypeCode c) {
    return (c >= 1 && c <= 7) || (c >= 9 && c <= 12) || (c >= 15 && c <= 18);
}

}  // namespace statsplot

void QNDCustomGraphPlotterRealTimeAnchoredStatsBase::drawData(PlotPass& pass) const {
    const calendarplot::LocalNow local = now(pass);
    const calendarplot::CalendarWindow window =
        calendarplot::calendarWindow(pass.settings.period, local);
    const std::array<DataTypeCode, 3> codes = seriesCodes(pass.settings);
    CustomAxis temperature;
    CustomAxis rain;
    // Fills the temperature and rain axes, so it has to come before the loop, where seriesRange
    // and drawScale read them.
    const double seconds = buildScales(pass, window, codes, temperature, rain);
    if (pass.host)
        pass.host->consoleTrace(QString::asprintf("DM: Init min max time = %.5f", seconds));

    for (int s = 0; s < 3; ++s) {
        const size_t i = static_cast<size_t>(s);
        const DataTypeCode c = codes[i];
        if (c == 0) continue;
        const SeriesStyle style{pass.settings.colours[i], pass.settings.styles[i],
                                pass.settings.lineWidths[i], pass.settings.shadows[i]};
        plotGraph(pass, c, window, local, style, seriesRange(pass, c, temperature, rain));
        drawScale(pass, c, s + 1, pass.settings.colours[i], temperature, rain);
    }
}

// The order is fixed as highest, average, lowest, and it decides which line a value joins and the
// place of its bar within a slot. The number of values has to agree with shown().count(), by which
// plotGraph sizes its arrays.
std::vector<float> QNDCustomGraphPlotterRealTimeAnchoredStatsBase::query(
    CustomGraphHost& host, DataTypeCode code, const statsplot::Span& span) const {
    std::vector<float> values;
    if (shown_.highest) values.push_back(host.statsExtreme(code, true, span.from, span.to));
    if (shown_.average) values.push_back(host.statsAverage(code, span.from, span.to));
    if (shown_.lowest) values.push_back(host.statsExtreme(code, false, span.from, span.to));
    return values;
}

namespace {

/// Where a value stands: far below the scale on the plot's bottom line.
double valueY(float value, const CustomAxis& range, double bottom, double yscale) {
    const double y = bottom + (value - range.min) * yscale;
    return std::isfinite(y) && y >= 0.0 ? y : bottom;
}

}  // namespace

void AnchoredStatisticsLines::plotGraph(PlotPass& pass, DataTypeCode code,
                                        const calendarplot::CalendarWindow& window,
                                        const calendarplot::LocalNow&, const SeriesStyle& given,
                                        const CustomAxis& range) const {
    if (!pass.host || code == 0 || !statsplot::hasStatistics(code)) return;
    // Equal ends, no data or no period leave nothing to place the points by.
    if (window.length <= 0 || !usable(range)) return;
    SeriesStyle s = given;
    // Filled styles become translucent, outline included, so series drawn earlier show through.
    if (s.style > 2) s.colour.setAlphaF(0.7f);
    const QRectF& b = pass.bounds;
    const double yb = b.y() + 36.0;
    const double yscale = (b.height() - 60.0) / (range.max - range.min);
    const double xl = b.x() + pass.leftMargin;
    const double xscale = (b.width() - pass.leftMargin - pass.rightMargin) / window.length;
    const int step = window.length > 46080 ? yearStep_ : 60;
    CustomGraphData* data = pass.data;
    const std::vector<statsplot::Span> spans =
        statsplot::lineSpans(window.length, window.startIndex, step,
                             [data](int index) { return data && data->validationAt(index) != 0; });

    // A period the statistics hold nothing for is no point: the line breaks there.
    const int n = shown().count();
    std::vector<std::vector<std::vector<QPointF>>> lines(static_cast<size_t>(n));
    // Starting as broken makes the first good value open a run. A run is therefore created
    // together with its first point, and p.back() below relies on no run being empty.
    std::vector<bool> broken(static_cast<size_t>(n), true);
    for (const statsplot::Span& span : spans) {
        const std::vector<float> values = query(*pass.host, code, span);
        for (size_t k = 0; k < values.size(); ++k) {
            if (!customplot::hasStatistic(values[k])) {
                broken[k] = true;
                continue;
            }
            if (broken[k]) lines[k].emplace_back();
            broken[k] = false;
            lines[k].back().emplace_back(xl + span.m * xscale,
                                         valueY(values[k], range, yb, yscale));
        }
    }
    if (spans.empty()) return;

    drawSeries(pass, s.shadow, [&](QPainter& painter) {
        const QPen pen = seriesPen(s);
        for (std::vector<std::vector<QPointF>>& runs : lines) {
            for (std::vector<QPointF>& p : runs) {
                // A year holds thousands of hours: stroked whole with a wide pen, such a
                // line takes the painter seconds, stroked in short pieces milliseconds.
                if (s.style <= 2) {
                    for (const QPainterPath& piece : realtimeplot::linePieces(p))
                        painter.strokePath(piece, pen);
                    continue;
                }
                // Extends the captured run itself, so the stroke also drops to the bottom line at
                // the newest end. The callback may therefore run just once per drawing.
                p.emplace_back(p.back().x(), yb);
                QPainterPath area(p.front());
                for (size_t k = 1; k < p.size(); ++k) area.lineTo(p[k]);
                area.lineTo(p.back().x(), b.y() + 36.0);
                area.lineTo(p.front().x(), b.y() + 36.0);
                area.closeSubpath();
                for (const QPainterPath& piece : realtimeplot::linePieces(p))
                    painter.strokePath(piece, pen);
                painter.fillPath(area, seriesFill(pass, s));
            }
        }
    });
}

void AnchoredStatisticsBars::plotGraph(PlotPass& pass, DataTypeCode code,
                                       const calendarplot::CalendarWindow& window,
                                       const calendarplot::LocalNow& local,
                                       const SeriesStyle& given, const CustomAxis& range) const {
    if (!pass.host || code == 0 || !statsplot::hasStatistics(code)) return;
    if (window.length <= 0 || !usable(range)) return;
    SeriesStyle s = given;
    if (s.style > 2) s.colour.setAlphaF(0.7f);
    const QRectF& b = pass.bounds;
    const double yb = b.y() + 36.0;
    const double yscale = (b.height() - 60.0) / (range.max - range.min);
    const double xl = b.x() + pass.leftMargin;
    const double xscale = (b.width() - pass.leftMargin - pass.rightMargin) / window.length;
    const int n = shown().count();
    // The 16 points are 6 before the first bar, two gaps of 2 and 6 after the last when three
    // statistics are shown: a 70-wide slot gives bars 18 wide at 6, 26 and 46, ending at 64. At
    // least one statistic must be shown for the division.
    const double width = (periodWidth(pass, local) - 16.0) / n;
    const statsplot::BarLook look = statsplot::barLook(s.style, pass.settings.useGradients);

    for (const statsplot::Span& span :
         statsplot::barSpans(window.length, window.startIndex, local.year)) {
        const std::vector<float> values = query(*pass.host, code, span);
        // Each slot's outlines are painted before the next slot's are built.
        std::vector<QPainterPath> outlines;
        for (size_t k = 0; k < values.size(); ++k) {
            // No statistics, no bar: its place stays empty.
            if (!customplot::hasStatistic(values[k])) continue;
            const double x = xl + span.m * xscale + 6.0 + static_cast<double>(k) * (width + 2.0);
            outlines.push_back(statsplot::barOutline(x, valueY(values[k], range, yb, yscale), width,
                                                     yb, look.closed));
        }
        // Called once per slot, so with a shadow each slot gets a layer of the whole picture and
        // its shadow falls over the bars of earlier slots.
        drawSeries(pass, s.shadow, [&](QPainter& painter) {
            const QPen pen = seriesPen(s);
            if (look.fill == statsplot::BarLook::Fill::Gradient) {
                for (const QPainterPath& outline : outlines) {
                    painter.strokePath(outline, pen);
                    painter.fillPath(outline, seriesFill(pass, s));
                }
                return;
            }
            // Solid bars are filled after all outlines of the slot are stroked, so the fill covers
            // the inner half of the strokes.
            for (const QPainterPath& outline : outlines) painter.strokePath(outline, pen);
            if (look.fill == statsplot::BarLook::Fill::Solid)
                for (const QPainterPath& outline : outlines)
                    painter.fillPath(outline, QBrush(s.colour));
        });
    }
}
