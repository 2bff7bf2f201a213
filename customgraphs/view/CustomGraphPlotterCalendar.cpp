/*
 * Turns a local date and time into the fixed grid of the current day, week, month or year: its
 * length, its slots and their labels. The functions in calendarplot compute from the LocalNow they
 * are given, without reading a clock. The class reads the clock once per grid drawing and passes
 * that moment on to the lines and the labels. For the data, buildScales comes first: it gathers
 * the shared temperature and rain ranges, which seriesRange then hands back for series of those
 * kinds.
 */
#include "customgraphs/view/CustomGraphPlotterCalendar.h"

#include <QDate>
#include <QElapsedTimer>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <ctime>

#include "gauges/panel/GaugeCanvas.h"

namespace calendarplot {

// The floor comes before the cast because a cast alone truncates towards zero: -0.5 belongs to
// second -1, not 0. tm_year counts from 1900 and tm_mon and tm_yday from 0, hence the additions;
// tm_wday already runs from 0 for Sunday.
LocalNow localNow(double seconds) {
    const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
    struct tm parts {};
    localtime_r(&t, &parts);
    LocalNow n;
    n.year = parts.tm_year + 1900;
    n.month = parts.tm_mon + 1;
    n.day = parts.tm_mday;
    n.weekday = parts.tm_wday;
    n.yearDay = parts.tm_yday + 1;
    n.hour = parts.tm_hour;
    n.minute = parts.tm_min;
    return n;
}

// QDate accounts for leap years, so February 2024 gives 29; a month outside 1 to 12 makes an
// invalid date and gives 0.
int daysInMonth(int year, int month) {
    return QDate(year, month, 1).daysInMonth();
}

// startIndex is the wall-clock minutes since midnight plus 1440 for each earlier day of the
// period. On a Wednesday at 10:30, m is 630 and the week began 3 * 1440 + 630 = 4950 minutes back.
// The day and yearDay fields count from 1, so one is taken off.
CalendarWindow calendarWindow(int period, const LocalNow& now) {
    const int m = 60 * now.hour + now.minute;
    switch (period) {
        case 0:
            return {1440, m};
        case 1:
            return {10080, 1440 * now.weekday + m};
        case 2:
            return {1440 * daysInMonth(now.year, now.month), 1440 * (now.day - 1) + m};
        case 3:
            return {1440 * QDate(now.year, 1, 1).daysInYear(), 1440 * (now.yearDay - 1) + m};
        default:
            return {0, 0};
    }
}

// The period numbers must mean the same here as in calendarWindow. Slots are drawn equally wide,
// so a year's twelve are alike although the months differ in length.
int slotCount(int period, const LocalNow& now) {
    switch (period) {
        case 0:
            return 24;
        case 1:
            return 7;
        case 2:
            return daysInMonth(now.year, now.month);
        case 3:
            return 12;
        default:
            return 0;
    }
}

std::vector<TimeLabel> timeLabels(int period, const LocalNow& now, double plotLeft,
                                  double plotWidth, double width, bool twentyFourHour, bool bar,
                                  const QFont& font,
                                  const std::function<QString(const QString&)>& localised) {
    std::vector<TimeLabel> labels;
    const int n = slotCount(period, now);
    if (n <= 0) return labels;
    const double slot = plotWidth / n;
    // A text wider than its slot gets a negative offset and sticks out equally on both sides.
    auto centred = [&](double left, const QString& text) {
        return TimeLabel{text, left + (slot - GaugeCanvas::textWidth(text, font)) / 2.0};
    };
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    switch (period) {
        case 0: {
            // Narrow views thin the labels: at 280 wide the step is 4, giving the hours 0, 4, 8
            // and so on up to 20.
            const int step = width < 250.0 ? 6 : width < 300.0 ? 4 : width < 600.0 ? 2 : 1;
            for (int h = 0; h < 24; h += step) {
                // On the twelve-hour clock 0 and 12 both show as 12, and 15 shows as 3.
                const int shown = twentyFourHour ? h : (h % 12 == 0 ? 12 : h % 12);
                const QString text = locale.toString(shown);
                const double x = plotLeft + h * slot - 3.0;
                // In a line graph the label marks the moment at the slot's left edge; a bar stands
                // for the whole hour, so its label is centred.
                labels.push_back(bar ? centred(x, text) : TimeLabel{text, x});
            }
            break;
        }
        case 1: {
            static const char* const kLong[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};
            static const char* const kShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
            for (int d = 0; d < 7; ++d) {
                const char* key = width >= 500.0 ? kLong[d] : kShort[d];
                labels.push_back(centred(plotLeft + d * slot, localised(QString::fromLatin1(key))));
            }
            break;
        }
        case 2: {
            const int step = width < 250.0 ? 6 : width < 300.0 ? 4 : width < 500.0 ? 2 : 1;
            for (int d = 0; d < n; d += step)
                labels.push_back(centred(plotLeft + d * slot, locale.toString(d + 1)));
            break;
        }
        case 3: {
            static const char* const kLong[] = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};
            static const char* const kShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            // Skipped months keep their slots, so below 350 wide March still stands under the
            // third one.
            const int step = width >= 350.0 ? 1 : 2;
            for (int m = 0; m < 12; m += step) {
                const char* key = width >= 900.0 ? kLong[m] : kShort[m];
                labels.push_back(centred(plotLeft + m * slot, localised(QString::fromLatin1(key))));
            }
            break;
        }
        default:
            break;
    }
    return labels;
}

}  // namespace calendarplot

using calendarplot::LocalNow;

// The order must follow the period numbers 0 to 3 that calendarWindow and slotCount switch on.
QStringList CustomGraphPlotterCalendar::periodTitles(CustomGraphHost& host) const {
    QStringList titles;
    for (const char* title : {"Current Day", "Current Week", "Current Month"})
        titles << host.localised(QString::fromLatin1(title));
    titles << yearTitle(host);
    return titles;
}

QString CustomGraphPlotterCalendar::seriesMenuIndexToString(const PlotPass& pass,
                                                            int position) const {
    if (position < 0 || static_cast<size_t>(position) >= pass.settings.seriesNames.size())
        return {};
    return CustomGraphPlotter::seriesMenuIndexToString(pass, position);
}

LocalNow CustomGraphPlotterCalendar::now(const PlotPass& pass) {
    qnd::Clock& clock = pass.host ? pass.host->clock() : qnd::Clock::shared();
    return calendarplot::localNow(clock.now());
}

// Takes the same margins and slot count as drawDayLines, so a bar of this width fits between two
// neighbouring lines.
double CustomGraphPlotterCalendar::periodWidth(const PlotPass& pass, const LocalNow& now) {
    const int n = calendarplot::slotCount(pass.settings.period, now);
    if (n <= 0) return 0.0;
    return (pass.bounds.width() - pass.leftMargin - pass.rightMargin) / n;
}

void CustomGraphPlotterCalendar::drawGrid(PlotPass& pass) const {
    drawHorizontalGrid(pass);
    // One reading serves both calls. With two, a month ending in between could put 31 labels over
    // the lines of a 30-day month.
    const LocalNow local = now(pass);
    drawDayLines(pass, local);
    drawTimeLabels(pass, local);
}

void CustomGraphPlotterCalendar::drawDayLines(PlotPass& pass, const LocalNow& local) const {
    const QRectF& b = pass.bounds;
    const double pw = b.width() - pass.leftMargin - pass.rightMargin;
    drawPlotFrame(pass);

    const int n = calendarplot::slotCount(pass.settings.period, local);
    // Cleared before the early return, so an unknown period does not keep lines from an earlier
    // drawing.
    pass.dayLines.clear();
    if (n <= 0) return;
    const double slot = pw / n;
    for (int i = 1; i < n; ++i) pass.dayLines.push_back(b.x() + pass.leftMargin + i * slot);
    strokeDayLines(pass);
}

void CustomGraphPlotterCalendar::drawTimeLabels(PlotPass& pass, const LocalNow& local) const {
    const QRectF& b = pass.bounds;
    const QFont font = labelFont();
    CustomGraphHost* host = pass.host;
    // The plot width sets the slots, while the full width decides how many labels appear and
    // whether names are long. Without a host the English key itself is shown.
    const std::vector<calendarplot::TimeLabel> labels = calendarplot::timeLabels(
        pass.settings.period, local, b.x() + pass.leftMargin,
        b.width() - pass.leftMargin - pass.rightMargin, b.width(), pass.units.timeUnits == 1,
        isBar(), font, [host](const QString& key) { return host ? host->localised(key) : key; });
    for (const calendarplot::TimeLabel& label : labels)
        drawTimeLabel(pass, label.x, label.text, font);
}

CustomAxis CustomGraphPlotterCalendar::seriesRange(PlotPass& pass, DataTypeCode c,
                                                   const CustomAxis& temperature,
                                                   const CustomAxis& rain) const {
    if (customplot::isTemperatureType(c)) return temperature;
    if (customplot::isRainType(c)) return rain;
    // Codes 5 and 12 share one axis from zero to the larger maximum, so their curves can be
    // compared directly.
    if (c == 5 || c == 12)
        return {0.0f, std::max(stationAxis(pass, 5).max, stationAxis(pass, 12).max)};
    CustomAxis a = stationAxis(pass, c);
    // An axis of -1 to 3 becomes 0 to 5: no negative end, and small values are not blown up to
    // full height.
    if (c == 17 || c == 18) {
        a.min = std::max(a.min, 0.0f);
        a.max = std::max(a.max, 5.0f);
    }
    return a;
}

double CustomGraphPlotterCalendar::buildScales(PlotPass& pass,
                                               const calendarplot::CalendarWindow& window,
                                               const std::array<DataTypeCode, 3>& codes,
                                               CustomAxis& temperature, CustomAxis& rain) const {
    // The ends start inverted so that the first finite axis replaces both; a range no series
    // widened stays inverted, which usable() rejects.
    temperature = {100000.0f, -100000.0f};
    rain = {100000.0f, -100000.0f};
    double seconds = 0.0;
    if (pass.data) {
        const bool anyRain = std::find(codes.begin(), codes.end(), 8) != codes.end();
        QElapsedTimer timer;
        timer.start();
        // The record's span is given in hours: 4950 minutes become 82.5.
        pass.record = pass.data->initMinMaxRecords(static_cast<float>(window.startIndex) / 60.0f, 0,
                                                   false, anyRain);
        seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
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
    return seconds;
}
