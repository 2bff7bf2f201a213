// Year-by-month tables: one row per year from the current year back to the oldest
// the history reaches, a cell per month and a summary cell for the year.

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocalCalendar.h"
#include "store/LocaleFormat.h"
#include "store/QNDDataManager.h"
#include "store/StatsHost.h"
#include "store/StatsManager.h"

namespace {

const QString kNoFigure = QStringLiteral("N/A    ");

/// The index of a wall-clock minute of the location's store (0 for one still to come).
/// Counted on the store's own minutes, never as so many seconds after midnight: a day
/// the clock moves on is 23 or 25 hours long, and 23:55 after its midnight falls an
/// hour off, which would leave the month's last hour out of its figures, or take in the
/// next month's first.
int indexOfWallMinute(const QNDDataManager& dm, int year, int month, int day, int hour,
                      int minute) {
    return std::max(dm.indexOfMinute({year, month, (day - 1) * 1440 + hour * 60 + minute}), 0);
}

QString fmt(const char* format, textformat::Arg a) {
    return textformat::format(QString::fromLatin1(format), {a});
}

/// A month's cell of a figure.
QString cellText(QNDDataManager& dm0, int item, int type, float v) {
    if (item == DataType::WindRun) return fmt("%-7.1f", v);
    if (item == DataType::Pressure)
        return fmt(dm0.get_units(DataType::Pressure) == 1 ? "%-7.2f" : "%-7.1f", v);
    if (item == DataType::SolarRadiation) return fmt(type == 3 ? "%-7.2f" : "%-7.0f", v);
    if (item == DataType::WindSpeed && type == 1) return fmt("%-7.2f", std::round(v));
    if (item == DataType::WindDirection && type == 3) return fmt("%-7.0f", v);
    return fmt("%-7.2f", v);
}

}  // namespace

QString StatsManager::getRecordsString(int location, int item, int type, BuildState& state) {
    QNDDataManager* dm = host_.dataManager(location);
    if (!dm) return {};
    // The pressure unit is the station's choice; any manager knows it.
    QNDDataManager* dm0 = host_.dataManager(0) ? host_.dataManager(0) : dm;
    int year = storecal::localFields(qnd::Clock::shared().now()).year;
    int oldest = dm->getOldestIndex();

    QString out = textformat::tr("StatsManager", type == 4 ? "statsAnn2" : "statsAnn1", {year});
    out += fmt("%i  ", year);
    for (;;) {
        double sum = 0.0;
        int count = 0;
        float total = 0.0f;
        for (int month = 1; month <= 12; ++month) {
            const int days = storecal::daysInMonth(year, month);
            const int S = indexOfWallMinute(*dm, year, month, 1, 0, 5);
            const int E = indexOfWallMinute(*dm, year, month, days, 23, 55);
            // A history that starts within an hour of the month's start still covers it.
            if (S - oldest >= 1 && S - oldest <= 60) oldest = S;
            if ((S == 0 && E == 0) || oldest < E || oldest < S) {
                out += kNoFigure;
                continue;
            }
            std::optional<float> figure;
            int index = 0;
            switch (type) {
                case 1:
                    findHighestOrLowestInDateRange(&figure, &index, location, item, true, E, S);
                    break;
                case 2:
                    findHighestOrLowestInDateRange(&figure, &index, location, item, false, E, S);
                    break;
                case 3:
                    findAverageInDateRange(&figure, location, item, E, S);
                    break;
                case 4:
                    findTotalInDateRange(&figure, location, item, E, S);
                    break;
                default:
                    break;
            }
            // A month without a reading of the quantity (no sensor for it, or a file
            // imported without it) has no figure and counts for nothing in the year.
            if (!figure) {
                out += kNoFigure;
                continue;
            }
            const float v = *figure;
            if (type == 4) {
                total += v;
            } else {
                sum += v;
            }
            ++count;
            out += cellText(*dm0, item, type, v);
        }
        if (count == 0) {
            // No month of the year had a figure: the year has none either.
            if (type == 4 && item == DataType::RainRate) state.done_first_year_offset = true;
            out += kNoFigure;
        } else if (type == 4) {
            if (item == DataType::RainRate && !state.done_first_year_offset) {
                state.done_first_year_offset = true;
                total += defaults_.get(qnd::setting::rainAnnualOffset);
            }
            out += fmt("%-7.2f", total);
        } else {
            out += fmt("%-7.4f", sum / count);
        }

        --year;
        const int lastOfYear = indexOfWallMinute(*dm, year, 12, 31, 23, 30);
        if (oldest < lastOfYear) return out;
        out += fmt("\n%i  ", year);
    }
}
