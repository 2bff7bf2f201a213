// The statistics text: heading, one block per location in use, footer.

#include "store/StatsManager.h"

#include <array>
#include <iterator>
#include <optional>

#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocaleFormat.h"
#include "store/QNDDataManager.h"
#include "store/StatsHost.h"
#include "store/StatsManagerThread.h"

namespace {

// Context under which this file looks up its translated texts, both through tr() and for the
// locale code in dateText().
constexpr const char* kContext = "StatsManager";
constexpr StatsText::Font kUser = StatsText::Font::User;
constexpr StatsText::Font kFixed = StatsText::Font::FixedPitch;

// The key serves as lookup key and as format, so the placeholders in it fix the number, order and
// kind of the arguments a caller has to pass.
QString tr(const char* key, std::initializer_list<textformat::Arg> args = {}) {
    return textformat::tr(kContext, key, args);
}

// Eight fields: the four maxima from the longest period to today, then the four minima in the same
// order. maxMin() passes its arguments in exactly this order, so the two have to change together.
constexpr const char* kMaxMin1 =
    "\tMaximum: 28 days: %-7.1f  7 days: %-7.1f  24hrs: %-7.1f  Today: %.1f\n"
    "\tMinimum: 28 days: %-7.1f  7 days: %-7.1f  24hrs: %-7.1f  Today: %.1f\n";
constexpr const char* kAvg1 =
    "\tAverage: 28 days: %-7.1f  7 days: %-7.1f  24hrs: %-7.1f  Today: %-7.1f\n";

/// The four periods of a location: 28 days, 7 days, 24 hours and today.
struct Periods {
    // Index 0 is 28 days, 1 is 7 days, 2 is 24 hours and 3 is today, in both arrays. The lambdas
    // of doPeriodSections() and the order of the format fields rely on it.
    MinMaxStruct m[4];
    PeriodAverages a[4];
};

/// One figure of each period, none where the period held no reading.
using Figures = std::array<std::optional<float>, 4>;

const QString kNotAvailable = QStringLiteral("N/A");

/// A figure as a format argument: the number, or "N/A" in its field.
textformat::Arg shown(const std::optional<float>& v) {
    // A figure of 0 is still a reading and prints as a number, because the test is for presence
    // and not for value.
    if (v) return *v;
    return kNotAvailable;
}

}  // namespace

StatsManager::StatsManager(StatsHost& host, qnd::Defaults& defaults)
    : host_(host), defaults_(defaults), lastTimeCheckedRecords(qnd::Clock::shared().now()) {}

StatsManager::StatsManager(StatsHost& host) : StatsManager(host, qnd::Defaults::standard()) {}

// Hands out a copy made under the lock, so a caller can go on using the texts while another thread
// refreshes them.
StatsManager::UnitTexts StatsManager::unitTexts() const {
    std::lock_guard lock(unitsMutex_);
    return units_;
}

// Collects the texts in a local first and takes the lock only to store them. The host is therefore
// never called with unitsMutex_ held, and a reader gets either the old set or the new one, not a
// mixture.
void StatsManager::refreshUnitTexts() {
    UnitTexts u;
    u.temp = host_.getUnitsString(DataType::Temperature);
    u.dew = host_.getUnitsString(DataType::Dewpoint);
    u.wind = host_.getUnitsString(DataType::WindSpeed);
    u.pressure = host_.getUnitsString(DataType::Pressure);
    u.precipitation = host_.getUnitsString(DataType::RainRate);
    u.windrun = host_.getUnitsString(DataType::WindRun);
    std::lock_guard lock(unitsMutex_);
    units_ = u;
}

// Locations count from 0 here and from 1 in the settings, so location 0 reads Location(1). A
// number outside 0-2 gives an empty name.
QString StatsManager::locationName(int location) const {
    if (location < 0 || location > 2) return {};
    return defaults_.get(qnd::setting::Location(location + 1));
}

QString StatsManager::dateText(double date) const {
    // The locale comes from the translation table, not from the system, so the month names follow
    // the language of the text around them.
    const QString locale = textformat::lookUp(kContext, "ISO_639-1Language_code");
    // Only the value 1 selects the pattern without an am/pm mark; any other value falls to the one
    // with it.
    const QString pattern = defaults_.get(qnd::setting::timeUnitsMenu) == 1
                                ? QStringLiteral("kk:mm dd-MMM-YYYY")
                                : QStringLiteral("h:mm a dd-MMM-YYYY");
    return qnd::formatDate(date, pattern, locale);
}

// Builds the whole text under buildMutex_, so concurrent callers of this overload take turns. The
// units are refreshed first and then copied once, which keeps one set of units through all
// location blocks even if they change midway.
void StatsManager::getStatsString(StatsText& out) {
    std::lock_guard lock(buildMutex_);
    const double now = qnd::Clock::shared().now();
    refreshUnitTexts();
    const UnitTexts units = unitTexts();
    out.append(tr("Statistics as of ") + dateText(now), kUser, 14);
    // One state for the whole build: it passes from location to location, so the blocks have to be
    // built in ascending order.
    BuildState state;
    for (int location = 0; location < 3; ++location) {
        if (defaults_.get(qnd::setting::LocationInUse(location + 1)))
            doLocation(location, out, units, state);
    }
    out.append(tr("\n\nStatsManager Version %i.", {kVersion}), kUser, 10);
}

QString StatsManager::getStatsString() {
    StatsText text;
    getStatsString(text);
    return text.toPlainText();
}

// None means only that the location is not in use; one with too little data still gives its
// heading and a notice. The unit texts are taken as stored, with no refresh here, and the state is
// new, so nothing carries over from another location.
std::optional<QString> StatsManager::getStatsForLocation(int location) {
    if (!host_.isLocationInUse(location)) return std::nullopt;
    StatsText text;
    BuildState state;
    doLocation(location, text, unitTexts(), state);
    return text.toPlainText();
}

// Writes the heading before looking at the data, so the reader sees which location a notice
// belongs to. Locations after the first get a dividing rule above their name.
void StatsManager::doLocation(int location, StatsText& out, const UnitTexts& units,
                              BuildState& state) {
    if (location == 0) {
        out.append(QStringLiteral("\n\n") + locationName(0), kUser, 14);
    } else {
        out.append(QStringLiteral("\n\n\n                         "
                                  "_________________________________________\n\n\n") +
                       locationName(location),
                   kUser, 14);
    }
    if (!enoughDataToAnalyse(location)) {
        out.append(tr("\nNot enough data for statistics yet."), kUser, 12);
        return;
    }
    doStatsString(location, out, units, state);
}

// Appends records, period figures and year tables in that order. Without a data manager or hourly
// statistics the block ends after its heading.
void StatsManager::doStatsString(int location, StatsText& out, const UnitTexts& units,
                                 BuildState& state) {
    // Cleared for location 0 only, so what its tables leave in the state still stands when the
    // later locations of the same build are done.
    if (location == 0) state.done_first_year_offset = false;
    if (!host_.dataManager(location) || !host_.statsManagerThread(location)) return;
    showRecordsWith(location, out, units);
    doPeriodSections(location, out, units);
    doYearTables(location, out, units, state);
}

void StatsManager::doPeriodSections(int location, StatsText& out, const UnitTexts& units) {
    QNDDataManager* dm = host_.dataManager(location);
    // Holding the shared pointer to the end of the method keeps the statistics alive through the
    // queries below, even if the controller replaces them meanwhile. Both results are tested again
    // because these are new calls to the host.
    const std::shared_ptr<StatsManagerThread> stats = host_.statsManagerThread(location);
    if (!dm || !stats) return;
    // The unit choices are the station's; any manager knows them.
    QNDDataManager* dm0 = host_.dataManager(0) ? host_.dataManager(0) : dm;

    // Minutes since midnight as hours: sample 570 of the day gives 9.5.
    const float todayHours = static_cast<float>(QNDDataManager::getSampleOfDay()) / 60.0f;
    Periods p;
    // 28 x 24, 7 x 24 and 24 hours, in the index order of Periods.
    const float hours[3] = {672.0f, 168.0f, 24.0f};
    for (int k = 0; k < 3; ++k) {
        p.m[k] = stats->initMinMaxOverPeriodInHours(hours[k], 0, false, false);
        p.a[k] = stats->getAverageOverPeriodInHours(static_cast<int>(hours[k]), 0, false);
    }
    // Today's extremes come from the data manager, with the fraction of an hour kept, while the
    // three longer periods come from the hourly statistics.
    p.m[3] = dm->initMinMaxOverPeriodInHours(todayHours, 0, false, false);
    p.a[3] = stats->getAverageOverPeriodInHours(static_cast<int>(todayHours), 0, false);

    // A quantity no reading of a period held shows "N/A" in that period's field,
    // padded as its number would be.
    const auto line = [&](const QString& text) { out.append(text, kFixed, 9); };
    // These lambdas capture p by reference and read it when called, so p has to be filled before
    // the first section is written.
    const auto highs = [&](DataTypeCode code) {
        return Figures{p.m[0].highest(code), p.m[1].highest(code), p.m[2].highest(code),
                       p.m[3].highest(code)};
    };
    const auto lows = [&](DataTypeCode code) {
        return Figures{p.m[0].lowest(code), p.m[1].lowest(code), p.m[2].lowest(code),
                       p.m[3].lowest(code)};
    };
    // The pointer to member picks which average to read, so one lambda serves each quantity and
    // every period.
    const auto averages = [&](std::optional<float> PeriodAverages::*avg) {
        return Figures{p.a[0].*avg, p.a[1].*avg, p.a[2].*avg, p.a[3].*avg};
    };
    const auto maxMin = [&](const char* format, DataTypeCode code) {
        const Figures max = highs(code);
        const Figures min = lows(code);
        line(tr(format, {shown(max[0]), shown(max[1]), shown(max[2]), shown(max[3]), shown(min[0]),
                         shown(min[1]), shown(min[2]), shown(min[3])}));
    };
    const auto four = [&](const char* format, const Figures& f) {
        line(tr(format, {shown(f[0]), shown(f[1]), shown(f[2]), shown(f[3])}));
    };
    // The common layout: heading with unit, maxima and minima, averages. Quantities needing other
    // decimals or other figures, such as pressure and precipitation, are written out separately
    // below.
    const auto section = [&](const char* heading, const QString& unit, DataTypeCode code,
                             std::optional<float> PeriodAverages::*avg) {
        line(tr(heading, {unit}));
        maxMin(kMaxMin1, code);
        four(kAvg1, averages(avg));
    };

    section("\nTemperature (%@)\n", units.temp, DataType::Temperature, &PeriodAverages::avg_temp);
    section("\nDew Point (%@)\n", units.dew, DataType::Dewpoint, &PeriodAverages::avg_dew);
    section("\nHeat Index (%@)\n", units.temp, DataType::HeatIndex, &PeriodAverages::avg_heatindex);
    section("\nWind Chill (%@)\n", units.temp, DataType::WindChill, &PeriodAverages::avg_windchill);
    // Only location 0 has a separate gust section, and the heading of the next section changes
    // with it.
    if (location == 0) {
        section("\nWind Speed - 10 Minute Gust (%@)\n", units.wind, DataType::Gust,
                &PeriodAverages::avg_windgust);
    }
    section(location == 0 ? "\nWind Speed - 10 Minute Average (%@)\n" : "\nWind Speed (%@)\n",
            units.wind, DataType::WindSpeed, &PeriodAverages::avg_windspeed);

    line(tr("\nWind Run (%@)\n", {units.windrun}));
    // Totals rather than averages, so they are asked of the data manager directly and do not come
    // from Periods.
    four("\t Total:  28 days: %-7.1f  7 days: %-7.1f  24hrs: %-7.1f  Today: %-7.1f\n",
         {dm->measuredWindRunOverPeriod(672.0f, 0, false),
          dm->measuredWindRunOverPeriod(168.0f, 0, false),
          dm->measuredWindRunOverPeriod(24.0f, 0, false), dm->measuredDailyWindRun()});

    // 0 prints the averages as numbers, 1 as compass words and any other value as cardinal words.
    // The same number goes to getDirectionAsCompass(), so heading and words agree.
    const int directionUnits = dm0->get_units(DataType::WindDirection);
    if (directionUnits == 0) {
        line(tr("\nWind Direction (Degrees)\n"));
        four(kAvg1, averages(&PeriodAverages::avg_winddirection));
    } else {
        line(directionUnits == 1 ? tr("\nWind Direction (Compass)\n")
                                 : tr("\nWind Direction (Cardinal)\n"));
        // The words fill plain %@ fields, which have no width, so unlike the numeric lines these
        // columns are not padded.
        const auto word = [&](int k) {
            const std::optional<float> d = p.a[k].avg_winddirection;
            return d ? QNDDataManager::getDirectionAsCompass(*d, directionUnits) : kNotAvailable;
        };
        line(tr("\tAverage: 28 days: %@  7 days: %@  24hrs: %@  Today: %@\n",
                {word(0), word(1), word(2), word(3)}));
    }

    line(tr("\nPressure (%@)\n", {units.pressure}));
    // Two decimals in a minimum width of six: 29.92 gets one leading space, while 1013.25 needs
    // seven characters and widens its field.
    maxMin(
        "\tMaximum: 28 days: %6.2f  7 days: %6.2f  24hrs: %6.2f  Today: %.2f\n"
        "\tMinimum: 28 days: %6.2f  7 days: %6.2f  24hrs: %6.2f  Today: %.2f\n",
        DataType::Pressure);
    four("\tAverage: 28 days: %6.2f  7 days: %6.2f  24hrs: %6.2f  Today: %6.2f\n",
         averages(&PeriodAverages::avg_pressure));

    line(tr("\nPrecipitation (%@)\n", {units.precipitation}));
    four("\tMax(/h): 28 days: %-7.2f  7 days: %-7.2f  24hrs: %-7.2f  Today: %.2f\n",
         highs(DataType::RainRate));
    // The station's own count of the day; a reading without one leaves the stored
    // minutes to tell, and they tell none without a rain gauge.
    std::optional<float> todayRain;
    // Only location 0 is the station, so the others always take the total from their stored
    // minutes.
    const std::optional<float> stationRain =
        location == 0 ? host_.stationRain24Hour_mm() : std::nullopt;
    if (stationRain) {
        // The station reports millimetres, so its figure is converted to the user's unit. A
        // reported 0 mm counts as a reading and does not fall back to the stored minutes.
        todayRain = static_cast<float>(dm0->convert(*stationRain, DataType::RainRate));
    } else {
        todayRain = dm->measuredDailyRain();
    }
    four(
        "\tTotals:  28 days: %-7.2f  7 days: %-7.2f  24hrs: %-7.2f  today: %.2f\n",
        {dm->measuredRainOverPeriod(672.0f, 0, false), dm->measuredRainOverPeriod(168.0f, 0, false),
         dm->measuredRainOverPeriod(24.0f, 0, false), todayRain});

    if (location == 0 && host_.channelExists(kSolarChannelType)) {
        line(tr("\nSolar Radiation (W/m^2)\n"));
        four("\tMax: 28 days: %-7.0f  7 days: %-7.0f  24hrs: %-7.0f  Today: %.0f\n",
             highs(DataType::SolarRadiation));
        four("\tAverage: 28 days: %-7.2f  7 days: %-7.2f  24hrs: %-7.2f  Today: %-7.2f\n",
             averages(&PeriodAverages::avg_solar_radiation));
    }
}

// Appends one heading and one table per row of the list below. The state goes through every
// getRecordsString() call, so the order of the rows is also the order in which it is passed on.
void StatsManager::doYearTables(int location, StatsText& out, const UnitTexts& units,
                                BuildState& state) {
    struct Table {
        const char* heading;
        // Null for a heading without a %@ placeholder; such a heading is translated without
        // arguments. Otherwise it points into the caller's units, which outlive the list.
        const QString* unit;
        DataTypeCode item;
        // 1 is the maximum, 2 the minimum, 3 the average and 4 the total, as the headings show.
        int type;
    };
    // The solar rows have to stay last, because they are left out by shortening the count. A row
    // added after them would be dropped for locations without a solar channel.
    const Table tables[] = {
        {"\n\nTemperature(%@) (Maximum)\n", &units.temp, DataType::Temperature, 1},
        {"\n\nTemperature(%@) (Minimum)\n", &units.temp, DataType::Temperature, 2},
        {"\n\nTemperature(%@) (Average)\n", &units.temp, DataType::Temperature, 3},
        {"\n\nWindchill(%@) (Maximum)\n", &units.temp, DataType::WindChill, 1},
        {"\n\nWindchill(%@) (Minimum)\n", &units.temp, DataType::WindChill, 2},
        {"\n\nWindchill(%@) (Average)\n", &units.temp, DataType::WindChill, 3},
        {"\n\nHeat Index(%@) (Maximum)\n", &units.temp, DataType::HeatIndex, 1},
        {"\n\nHeat Index(%@) (Average)\n", &units.temp, DataType::HeatIndex, 3},
        {"\n\nWind Speed(%@) (Maximum)\n", &units.wind,
         location == 0 ? DataType::Gust : DataType::WindSpeed, 1},
        {"\n\nWind Speed(%@) (Average)\n", &units.wind, DataType::WindSpeed, 3},
        {"\n\nWind Direction (Degrees) (Average)\n", nullptr, DataType::WindDirection, 3},
        {"\n\nWind Run(%@)\n", &units.windrun, DataType::WindRun, 4},
        {"\n\nPressure(%@) (Maximum)\n", &units.pressure, DataType::Pressure, 1},
        {"\n\nPressure(%@) (Minimum)\n", &units.pressure, DataType::Pressure, 2},
        {"\n\nPressure(%@) (Average)\n", &units.pressure, DataType::Pressure, 3},
        {"\n\nPrecipitation(%@) (Total)\n", &units.precipitation, DataType::RainRate, 4},
        {"\n\nSolar Radiation(W/m^2) (Maximum)\n", nullptr, DataType::SolarRadiation, 1},
        {"\n\nSolar Radiation(W/m^2) (Average)\n", nullptr, DataType::SolarRadiation, 3},
        {"\n\nSunshine hours (Total)\n", nullptr, DataType::BrightSunshine, 4},
    };
    constexpr int kSolarTables = 3;
    const bool solar = location == 0 && host_.channelExists(kSolarChannelType);
    // With 19 rows, all 19 are written when there is a solar channel and the first 16 when there
    // is none. kSolarTables has to match the number of solar rows at the end.
    const int count = static_cast<int>(std::size(tables)) - (solar ? 0 : kSolarTables);
    for (int t = 0; t < count; ++t) {
        const Table& table = tables[t];
        out.append(table.unit ? tr(table.heading, {*table.unit}) : tr(table.heading), kFixed, 9);
        out.append(getRecordsString(location, table.item, table.type, state), kFixed, 9);
    }
}
