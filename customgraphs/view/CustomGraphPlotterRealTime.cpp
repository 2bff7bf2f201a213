/*
 * Draws the rolling graphs, whose window has a fixed length and ends at the scrolled moment.
 * Samples are indexed in minutes back from now, so a larger index is older. The functions in
 * realtimeplot turn stored samples into points and runs; the class scales and paints them.
 * drawGrid must place the day lines before the labels, which read them back from the pass for
 * periods of 5 and up. drawData renews the min/max record, gathers the shared temperature and rain
 * ranges, then draws each series with its scale.
 */
#include "customgraphs/view/CustomGraphPlotterRealTime.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "gauges/graphs/GraphMinutes.h"
#include "gauges/graphs/GraphTexts.h"
#include "gauges/panel/GaugeCanvas.h"

namespace {

using customplot::localTime;
constexpr const auto& kLengths = customplot::kRollingLengths;
constexpr const auto& kTitles = customplot::kRollingTitles;
constexpr const auto& kDivisions = customplot::kRollingDivisions;

// The lengths and divisions tables are indexed only with what this returns, so a stored period
// number must pass through here first.
int validPeriod(int period) {
    return customplot::rollingPeriod(period);
}

}  // namespace

namespace realtimeplot {

int periodLength(int period) {
    return kLengths[validPeriod(period)];
}

// Longer windows take fewer samples, and fewer still while resizing, to keep redrawing quick. For
// 43200 minutes a line curve steps by 4 (10800 samples), a filled one by 10, and a resize by 48
// (900 samples). Code 7 keeps every minute up to 46080 unless resizing.
int sampleStep(int length, DataTypeCode code, int style, bool resizing) {
    if (length <= 4320) return 1;
    if (length <= 11520) return resizing ? 4 : 1;
    if (length <= 46080) {
        if (resizing) return 48;
        if (code == 7) return 1;
        return style > 2 ? 10 : 4;
    }
    return resizing ? 64 : 16;
}

// Counts divisions between labels, for the periods up to 4 that drawTimeLabels labels by time of
// day; of these, period 1 falls to the default and labels them all.
int hourLabelStep(int period, double w) {
    switch (period) {
        case 0:
        case 2:
            return w < 400.0 ? 2 : 1;
        case 3:
            return w < 400.0 ? 4 : w < 800.0 ? 2 : 1;
        case 4:
            return w < 400.0 ? 6 : w < 800.0 ? 4 : w < 1400.0 ? 2 : 1;
        default:
            return 1;
    }
}

std::vector<double> verticalLines(int period, double x0, double pw, int hour, int minute) {
    period = validPeriod(period);
    const int n = kDivisions[period];
    std::vector<double> lines;
    if (period <= 4) {
        // Equal divisions: the two outer edges get no line here.
        for (int i = 1; i < n; ++i) lines.push_back(x0 + i * pw / n);
    } else {
        // The window ends at hour:minute and so starts at that same time n days earlier; the first
        // midnight lies the rest of that day further right. With n = 7, pw = 700 and 18:00, first
        // is 360 * 700 / 10080 = 25, and the lines follow at 125, 225 and so on to 625. At 00:00
        // the last line falls on the right edge.
        const double first = (1440.0 - 60.0 * hour - minute) * pw / (1440.0 * n);
        for (int i = 0; i < n; ++i) lines.push_back(x0 + first + i * pw / n);
    }
    return lines;
}

CounterRainWalk::CounterRainWalk(CustomGraphData& data, float spikeLimit, int oldest, int newest)
    : data_(data),
      counter_(spikeLimit),
      // The counter rose through both passes of an hour the clock repeats: walked in
      // wall-clock order, a first pass held after a second reads as a reset.
      passed_(data.repeatedRuns(oldest, newest), oldest, newest) {}

// Returns the rain that fell up to this minute, or 0 where there is no usable reading. The counter
// carries its state from call to call, so indexes must be taken from the oldest down to the
// newest, as cumulativeRain does. A validation other than 4 or 16, or a value that is not finite,
// leaves the counter untouched.
float CounterRainWalk::rainAt(int index, int validation) {
    const auto read = [&](int at) -> std::optional<float> {
        // The caller has already looked up the validation of its own index; other indexes that
        // passed_ asks for need their own lookup.
        const int v = at == index ? validation : data_.validationOf(DataType::RainTotal, at);
        if (v != 4 && v != 16) return std::nullopt;
        const float value = data_.totalRainAt(at);
        if (!std::isfinite(value)) return std::nullopt;
        return counter_.take(value);
    };
    return passed_.take(index, read).value_or(0.0f);
}

std::vector<CumulativePoint> cumulativeRain(CustomGraphData& data, int scroll, int length,
                                            float threshold) {
    using graphminutes::Kind;
    std::vector<CumulativePoint> points;
    const int oldest = scroll + length;
    // The walk starts before the left edge, so that the total there already holds the rain of the
    // day so far. If indexModDay gives 360, the total first restarts 1440 - 360 = 1080 minutes
    // into the window. A negative result means no lead-in.
    const int start = oldest + std::max(0, data.indexModDay(oldest));
    float total = 0.0f;
    int minutes = 0;
    int drawn = 0;
    bool broken = false;
    int lastDrawn = 0;
    CounterRainWalk rain(data, threshold, start, scroll);
    for (int index = start; index >= scroll; --index) {
        // Tested before this minute's rain is added, so the rain of minute 1440 already counts
        // towards the new total.
        if (minutes > 1439) {
            total = 0.0f;
            minutes = 0;
        }
        const int given = data.validationOf(DataType::RainTotal, index);
        // The current minute may have no sample yet; skipping it ends the curve a minute early.
        if (index == 0 && given == 0) continue;
        total += rain.rainAt(index, given);
        // Lead-in minutes feed the total and the day count but yield no point, so drawn stays 0
        // until the left edge.
        if (index > oldest) {
            ++minutes;
            continue;
        }
        const Kind kind = graphminutes::kindOf(given);
        // A missing minute breaks the curve only once a point exists. Kinds other than None and
        // Reading give no point and no break; the distance test below then decides whether to
        // join.
        if (kind == Kind::None) broken = !points.empty();
        if (kind == Kind::Reading) {
            const bool joined =
                !points.empty() && !broken && graphminutes::joins(drawn - lastDrawn, 1);
            points.push_back({drawn, total, joined});
            broken = false;
            lastDrawn = drawn;
        }
        ++drawn;
        ++minutes;
    }
    return points;
}

// Walks from the right edge back in time and returns one sample for each step that holds a
// reading, newest first. reachesOldest becomes true when no step after the last sample was without
// a reading, which lets plotGraph extend the curve to the left edge.
std::vector<CurveSample> curveSamples(CustomGraphData& data, DataTypeCode code, int scroll,
                                      int length, int step, float filter1, bool* reachesOldest) {
    using graphminutes::Kind;
    std::vector<CurveSample> samples;
    step = std::max(1, step);
    // The largest change allowed between neighbouring samples: filter1 of 0 gives 3 and no
    // smoothing, 0.5 gives 1.5, and 1 gives 0, raised to 0.07 so that the curve can still move.
    float limit = 3.0f - 3.0f * filter1;
    const bool smooth = limit < 2.95f;
    limit = std::max(limit, 0.07f);
    std::optional<float> previous;
    // The newest shown minute without a sample: the curve starts at the right edge
    // with the next one.
    int shift = 0;
    bool broken = false;
    bool passedOver = false;
    int lastOffset = 0;
    for (int i = 0; i < length; i += step) {
        const int validation = data.validationOf(code, scroll + i);
        if (i == 0 && validation == 0) {
            shift = step;
            continue;
        }
        int offset = i;
        Kind kind = graphminutes::kindOf(validation);
        if (kind == Kind::None) broken = !samples.empty();
        // A thinned curve's sample stands for its step of minutes: the first reading
        // among them, at its own minute.
        for (int j = i + 1; kind != Kind::Reading && j < std::min(i + step, length); ++j) {
            const Kind k = graphminutes::kindOf(data.validationOf(code, scroll + j));
            // A gap counts even when a reading follows in the same step: with minute 8 missing and
            // 9 a reading, the sample stands at 9 but is not joined to the one before.
            if (k == Kind::None) broken = !samples.empty();
            if (k == Kind::Reading) {
                kind = k;
                offset = j;
            }
        }
        if (kind != Kind::Reading) {
            // Cleared again by the next sample, so it survives the loop only when the oldest steps
            // held no reading.
            passedOver = !samples.empty();
            continue;
        }
        float v = data.valueAt(code, scroll + offset);
        // Limits against the previous smoothed value, not the raw one, so a jump is followed
        // gradually: with a limit of 1.5, a step from 10 to 14 gives 11.5, then 13, then 14.
        if (smooth && previous && std::isfinite(v))
            v = std::clamp(v, *previous - limit, *previous + limit);
        previous = v;
        const bool joined =
            !samples.empty() && !broken && graphminutes::joins(offset - lastOffset, step);
        // The shift moves the drawn position only; the distance for joining is taken from the true
        // minutes.
        samples.push_back({offset, v, joined, offset - shift});
        broken = false;
        passedOver = false;
        lastOffset = offset;
    }
    if (reachesOldest) *reachesOldest = !samples.empty() && !passedOver;
    return samples;
}

// Cuts a long line into paths of at most 201 segments. The next piece starts at the point where
// the last one ended, so no gap shows. A single point still yields one path, without segments.
std::vector<QPainterPath> linePieces(const std::vector<QPointF>& points) {
    std::vector<QPainterPath> pieces;
    if (points.empty()) return pieces;
    QPainterPath piece(points.front());
    int segments = 0;
    for (size_t k = 1; k < points.size(); ++k) {
        piece.lineTo(points[k]);
        if (++segments > 200) {
            pieces.push_back(piece);
            piece = QPainterPath(points[k]);
            segments = 0;
        }
    }
    if (segments > 0 || pieces.empty()) pieces.push_back(piece);
    return pieces;
}

// Splits the points wherever one is not joined to its predecessor: flags false, true, false, true
// give two runs of two. The first flag has no effect, and a point without a flag starts a run. No
// run is empty, so callers may use front() and back().
std::vector<std::vector<QPointF>> runsOf(const std::vector<QPointF>& points,
                                         const std::vector<bool>& joined) {
    std::vector<std::vector<QPointF>> runs;
    for (size_t k = 0; k < points.size(); ++k) {
        if (runs.empty() || k >= joined.size() || !joined[k]) runs.emplace_back();
        runs.back().push_back(points[k]);
    }
    return runs;
}

}  // namespace realtimeplot

QStringList QNDCustomGraphPlotterRealTime::periodTitles(CustomGraphHost& host) const {
    QStringList titles;
    for (const char* title : kTitles) titles << host.localised(QString::fromLatin1(title));
    return titles;
}

void QNDCustomGraphPlotterRealTime::drawGrid(PlotPass& pass) const {
    drawHorizontalGrid(pass);
    // Must come before drawTimeLabels, which takes the label positions of the day periods from
    // pass.dayLines.
    drawDayLines(pass);
    drawTimeLabels(pass);
}

void QNDCustomGraphPlotterRealTime::drawDayLines(PlotPass& pass) const {
    const QRectF& b = pass.bounds;
    const double pw = b.width() - pass.leftMargin - pass.rightMargin;
    drawPlotFrame(pass);

    const int period = validPeriod(pass.settings.period);
    int hour = 0;
    int minute = 0;
    // Only the day periods need the time of day, because their lines stand at midnights.
    if (period >= 5) {
        // Without a date the epoch stands in, as local time.
        const struct tm t = localTime(getScrolledDateFromSampleDate(pass).value_or(0.0));
        hour = t.tm_hour;
        minute = t.tm_min;
    }
    pass.dayLines = realtimeplot::verticalLines(period, b.x() + pass.leftMargin, pw, hour, minute);
    if (pass.dayLines.size() > 200) pass.dayLines.resize(200);
    strokeDayLines(pass);
}

void QNDCustomGraphPlotterRealTime::drawTimeLabels(PlotPass& pass) const {
    const QRectF& b = pass.bounds;
    const double w = b.width();
    const double pw = w - pass.leftMargin - pass.rightMargin;
    const QFont font = labelFont();
    const int period = validPeriod(pass.settings.period);
    const QString locale =
        pass.host ? pass.host->localised(QStringLiteral("ISO_639-1Language_code")) : QString();
    const graphtext::GraphDateFormats formats(locale);
    const std::optional<double> date = getScrolledDateFromSampleDate(pass);
    const int n = kDivisions[period];

    if (period <= 4) {
        if (!date) return;
        const int k = realtimeplot::hourLabelStep(period, w);
        const double unit = period == 0 ? 600.0 : 3600.0;
        // Counts back from the right edge, which stands for the scrolled date itself; r stops
        // above 0, so the left edge gets no label. Divisions are ten minutes apart for period 0
        // and an hour for the others.
        for (int r = n; r > 0; r -= k) {
            const double t = *date - (n - r) * unit;
            const QString text = pass.units.timeUnits == 1 ? graphtext::strftimeLocal(t, "%H:%M")
                                                           : formats.twelveHour.format(t);
            // The label ends just before its line, however wide this font draws it.
            const double width = QFontMetricsF(font).horizontalAdvance(text);
            drawTimeLabel(pass, b.x() + pass.leftMargin + r * pw / n - width - 2.0, text, font);
        }
        return;
    }

    // The label spacing is measured between the first two lines, so fewer than two leave nothing
    // to measure.
    if (pass.dayLines.size() < 2) return;
    // With n = 30, views wider than 1200 label every day, those from 600 to 1200 every second one,
    // and narrower ones every fourth.
    int s = w > 40.0 * n ? 1 : 2;
    if (w < 20.0 * n) s = 4;
    const int p = static_cast<int>(s * (pass.dayLines[1] - pass.dayLines[0]));
    const double newest = date.value_or(0.0);
    for (int j = 0; j < n && static_cast<size_t>(j) < pass.dayLines.size(); j += s) {
        // The last line is the midnight that began the newest day, so line j belongs to the day n
        // - 1 - j days earlier, and its label names the day to its right.
        const double t = newest - (n - 1 - j) * 86400.0;
        double x = pass.dayLines[static_cast<size_t>(j)];
        if (x < pass.leftMargin) x = pass.leftMargin + 5.0;
        QString text;
        // The space between two labelled lines picks the format: day number only, then a weekday
        // or a day and month, then all three.
        if (p <= 34)
            text = graphtext::strftimeLocal(t, "%d");
        else if (p <= 79)
            text = period == 6 ? formats.weekday.format(t) : formats.dayMonth.format(t);
        else
            text = formats.weekdayDayMonth.format(t);
        drawTimeLabel(pass, x, text, font);
    }
}

void QNDCustomGraphPlotterRealTime::drawData(PlotPass& pass) const {
    const int length = realtimeplot::periodLength(pass.settings.period);
    const std::array<DataTypeCode, 3> codes = seriesCodes(pass.settings);
    const bool anyRain = std::find(codes.begin(), codes.end(), 8) != codes.end();
    if (pass.data)
        pass.record = pass.data->initMinMaxRecords(static_cast<float>(length) / 60.0f,
                                                   pass.settings.scrollIndex, false, anyRain);

    // Inverted ends, so the first finite axis of a kind replaces both. They must be gathered over
    // all three series before the first is drawn, or curves sharing a range would get different
    // scales.
    CustomAxis temperature{100000.0f, -10000.0f};
    CustomAxis rain{100000.0f, -10000.0f};
    for (DataTypeCode c : codes) {
        if (c == 0) continue;
        const bool temp = customplot::isTemperatureType(c);
        if (!temp && !customplot::isRainType(c)) continue;
        const CustomAxis a = stationAxis(pass, c);
        // An axis that is not a number widens nothing; the others' range still holds.
        if (!std::isfinite(a.min) || !std::isfinite(a.max)) continue;
        CustomAxis& shared = temp ? temperature : rain;
        shared.min = std::min(shared.min, a.min);
        shared.max = std::max(shared.max, a.max);
    }

    for (int s = 0; s < 3; ++s) {
        const size_t i = static_cast<size_t>(s);
        const DataTypeCode c = codes[i];
        if (c == 0) continue;
        SeriesStyle style{pass.settings.colours[i], pass.settings.styles[i],
                          pass.settings.lineWidths[i], pass.settings.shadows[i]};
        // Code 8 is drawn as a running total summed from the rain counter, not as stored values.
        if (c == 8)
            plotGraphPrecipCum(pass, length, style, rain);
        else
            plotGraph(pass, c, length, style, temperature, rain);
        // The scale's number follows the series' place in the settings, so an empty first series
        // does not renumber the others.
        drawScale(pass, c, s + 1, pass.settings.colours[i], temperature, rain);
    }
}

namespace {

/// The value range of a curve's code.
CustomAxis curveRange(const CustomGraphPlotter& plotter, PlotPass& pass, DataTypeCode c,
                      const CustomAxis& temperature, const CustomAxis& rain) {
    if (customplot::isTemperatureType(c)) return temperature;
    if (customplot::isRainType(c)) return rain;
    // Codes 5 and 12 share a zero-based axis up to the larger maximum, so both curves read against
    // the same scale.
    if (c == 5 || c == 12)
        return {0.0f,
                std::max(plotter.stationAxis(pass, 5).max, plotter.stationAxis(pass, 12).max)};
    CustomAxis a = plotter.stationAxis(pass, c);
    // Keeps the axis from going below 0 or ending under 5: -1 to 3 becomes 0 to 5.
    if (c == 17 || c == 18) {
        if (a.min < 0.0f) a.min = 0.0f;
        if (a.max < 5.0f) a.max = 5.0f;
    }
    return a;
}

}  // namespace

void QNDCustomGraphPlotterRealTime::plotGraph(PlotPass& pass, DataTypeCode code, int length,
                                              const SeriesStyle& given,
                                              const CustomAxis& temperature,
                                              const CustomAxis& rain) const {
    if (!pass.data || code == 0) return;
    SeriesStyle s = given;
    if (s.style > 2) s.colour.setAlphaF(0.7f);
    const CustomAxis range = curveRange(*this, pass, code, temperature, rain);
    // Equal ends (or no data) leave no scale to draw the curve against.
    if (!customplot::drawable(range)) return;
    const QRectF& b = pass.bounds;
    const double pw = b.width() - pass.leftMargin - pass.rightMargin;
    const double y0 = b.y() + 36.0;
    // 36 units are kept at the baseline side and 24 at the other. With a height of 260 and a range
    // of 10 to 30, one unit of value is 10 high, so 15 lies 50 from y0.
    const double yscale = (b.height() - 60.0) / (range.max - range.min);
    const double x0 = b.x() + pass.leftMargin;
    const double xscale = pw / length;
    const int step = realtimeplot::sampleStep(length, code, s.style, pass.settings.resizing);

    bool reachesOldest = false;
    const std::vector<realtimeplot::CurveSample> samples =
        realtimeplot::curveSamples(*pass.data, code, pass.settings.scrollIndex, length, step,
                                   pass.units.filter1, &reachesOldest);
    std::vector<QPointF> points;
    std::vector<bool> joined;
    points.reserve(samples.size() + 1);
    for (const realtimeplot::CurveSample& sample : samples) {
        double y = y0 + (sample.value - range.min) * yscale;
        // Skipped before either vector grows, since points and joined must stay the same length
        // for runsOf.
        if (!std::isfinite(y)) continue;
        if (y < 0.0) y = y0;
        points.emplace_back(x0 + (length - sample.drawnAt) * xscale, y);
        joined.push_back(sample.joined);
    }
    if (points.empty()) return;
    // The oldest sample is at least one minute short of the left edge, so a level segment at its
    // value closes the rest. It is marked joined to stay in the last run.
    if (reachesOldest) {
        points.emplace_back(x0, points.back().y());
        joined.push_back(true);
    }
    const std::vector<std::vector<QPointF>> runs = realtimeplot::runsOf(points, joined);

    drawSeries(pass, s.shadow, [&](QPainter& painter) {
        const QPen pen = seriesPen(s);
        for (const std::vector<QPointF>& run : runs) {
            if (s.style <= 2) {
                for (const QPainterPath& piece : realtimeplot::linePieces(run))
                    painter.strokePath(piece, pen);
                continue;
            }
            QPainterPath path(run.front());
            for (size_t k = 1; k < run.size(); ++k) path.lineTo(run[k]);
            // The fill is a closed copy of the curve taken to the baseline at both ends; the pen
            // strokes the open path, so the sides and bottom get no outline.
            QPainterPath fill = path;
            fill.lineTo(run.back().x(), b.y() + 36.0);
            fill.lineTo(run.front().x(), b.y() + 36.0);
            fill.closeSubpath();
            painter.strokePath(path, pen);
            painter.fillPath(fill, seriesFill(pass, s));
        }
    });
}

void QNDCustomGraphPlotterRealTime::plotGraphPrecipCum(PlotPass& pass, int length,
                                                       const SeriesStyle& given,
                                                       const CustomAxis& rain) const {
    if (!pass.data) return;
    SeriesStyle s = given;
    if (s.style > 2) s.colour.setAlphaF(0.7f);
    if (!customplot::drawable(rain)) return;
    const QRectF& b = pass.bounds;
    const double pw = b.width() - pass.leftMargin - pass.rightMargin;
    const double y0 = b.y() + 37.0;
    const double yscale = (b.height() - 60.0) / (rain.max - rain.min);
    const double x0 = b.x() + pass.leftMargin;
    const double xscale = pw / length;
    // The spike limit handed to the rain counter, which depends on the rain unit in use.
    const float threshold = pass.units.precipitationUnits == 0 ? 50.0f : 2.0f;
    const std::vector<realtimeplot::CumulativePoint> totals =
        realtimeplot::cumulativeRain(*pass.data, pass.settings.scrollIndex, length, threshold);
    std::vector<QPointF> points;
    std::vector<bool> joined;
    for (const realtimeplot::CumulativePoint& p : totals) {
        double y = y0 + (p.total - rain.min) * yscale;
        if (!std::isfinite(y)) continue;
        if (y < 0.0) y = y0;
        // These points count from the oldest minute, so x grows from the left edge, whereas
        // plotGraph measures back from the right.
        points.emplace_back(x0 + p.drawn * xscale, y);
        joined.push_back(p.joined);
    }
    drawRainCurve(pass, s, realtimeplot::runsOf(points, joined));
}
