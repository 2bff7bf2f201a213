// The statistics text: heading, one block per location in use, footer.

#include "store/StatsManager.h"

#include <iterator>

#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocaleFormat.h"
#include "store/QNDDataManager.h"
#include "store/StatsHost.h"
#include "store/StatsManagerThread.h"

namespace {

constexpr const char* kContext = "StatsManager";
constexpr StatsText::Font kUser = StatsText::Font::User;
constexpr StatsText::Font kFixed = StatsText::Font::FixedPitch;

QString tr(const char* key, std::initializer_list<textformat::Arg> args = {}) {
    return textformat::tr(kContext, key, args);
}

constexpr const char* kMaxMin1 =
    "\tMaximum: 28 days: %-7.1f  7 days: %-7.1f  24hrs: %-7.1f  Today: %.1f\n"
    "\tMinimum: 28 days: %-7.1f  7 days: %-7.1f  24hrs: %-7.1f  Today: %.1f\n";
constexpr const char* kAvg1 =
    "\tAverage: 28 days: %-7.1f  7 days: %-7.1f  24hrs: %-7.1f  Today: %-7.1f\n";

/// The four periods of a location: 28 days, 7 days, 24 hours and today.
struct Periods {
    MinMaxStruct m[4];
    PeriodAverages a[4];
};

}  // namespace

StatsManager::StatsManager(StatsHost& host, qnd::Defaults& defaults)
    : host_(host), defaults_(defaults), lastTimeCheckedRecords(qnd::Clock::shared().now()) {}

StatsManager::StatsManager(StatsHost& host) : StatsManager(host, qnd::Defaults::standard()) {}

StatsManager::UnitTexts StatsManager::unitTexts() const {
    std::lock_guard lock(unitsMutex_);
    return units_;
}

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

QString StatsManager::locationName(int location) const {
    if (location < 0 || location > 2) return {};
    return defaults_.get(qnd::setting::Location(location + 1));
}

QString StatsManager::dateText(double date) const {
    const QString locale = textformat::lookUp(kContext, "ISO_639-1Language_code");
    const QString pattern = defaults_.get(qnd::setting::timeUnitsMenu) == 1
                                ? QStringLiteral("kk:mm dd-MMM-YYYY")
                                : QStringLiteral("h:mm a dd-MMM-YYYY");
    return qnd::formatDate(date, pattern, locale);
}

void StatsManager::getStatsString(StatsText& out) {
    std::lock_guard lock(buildMutex_);
    const double now = qnd::Clock::shared().now();
    refreshUnitTexts();
    const UnitTexts units = unitTexts();
    out.append(tr("Statistics as of ") + dateText(now), kUser, 14);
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

std::optional<QString> StatsManager::getStatsForLocation(int location) {
    if (!host_.isLocationInUse(location)) return std::nullopt;
    StatsText text;
    BuildState state;
    doLocation(location, text, unitTexts(), state);
    return text.toPlainText();
}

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

void StatsManager::doStatsString(int location, StatsText& out, const UnitTexts& units,
                                 BuildState& state) {
    if (location == 0) state.done_first_year_offset = false;
    QNDDataManager* dm = host_.dataManager(location);
    const std::shared_ptr<StatsManagerThread> stats = host_.statsManagerThread(location);
    if (!dm || !stats) return;
    // The unit choices are the station's; any manager knows them.
    QNDDataManager* dm0 = host_.dataManager(0) ? host_.dataManager(0) : dm;

    showRecordsWith(location, out, units);

    const float todayHours = static_cast<float>(QNDDataManager::getSampleOfDay()) / 60.0f;
    Periods p;
    const float hours[3] = {672.0f, 168.0f, 24.0f};
    for (int k = 0; k < 3; ++k) {
        p.m[k] = stats->initMinMaxOverPeriodInHours(hours[k], 0, false, false);
        p.a[k] = stats->getAverageOverPeriodInHours(static_cast<int>(hours[k]), 0, false);
    }
    p.m[3] = dm->initMinMaxOverPeriodInHours(todayHours, 0, false, false);
    p.a[3] = stats->getAverageOverPeriodInHours(static_cast<int>(todayHours), 0, false);

    const auto line = [&](const QString& text) { out.append(text, kFixed, 9); };
    const auto maxMin = [&](const char* format, float MinMaxStruct::*max,
                            float MinMaxStruct::*min) {
        line(tr(format, {p.m[0].*max, p.m[1].*max, p.m[2].*max, p.m[3].*max, p.m[0].*min,
                         p.m[1].*min, p.m[2].*min, p.m[3].*min}));
    };
    const auto average = [&](const char* format, float PeriodAverages::*avg) {
        line(tr(format, {p.a[0].*avg, p.a[1].*avg, p.a[2].*avg, p.a[3].*avg}));
    };
    const auto section = [&](const char* heading, const QString& unit, float MinMaxStruct::*max,
                             float MinMaxStruct::*min, float PeriodAverages::*avg) {
        line(tr(heading, {unit}));
        maxMin(kMaxMin1, max, min);
        average(kAvg1, avg);
    };

    section("\nTemperature (%@)\n", units.temp, &MinMaxStruct::max_temp, &MinMaxStruct::min_temp,
            &PeriodAverages::avg_temp);
    section("\nDew Point (%@)\n", units.dew, &MinMaxStruct::max_dew, &MinMaxStruct::min_dew,
            &PeriodAverages::avg_dew);
    section("\nHeat Index (%@)\n", units.temp, &MinMaxStruct::max_heatindex,
            &MinMaxStruct::min_heatindex, &PeriodAverages::avg_heatindex);
    section("\nWind Chill (%@)\n", units.temp, &MinMaxStruct::max_windchill,
            &MinMaxStruct::min_windchill, &PeriodAverages::avg_windchill);
    if (location == 0) {
        section("\nWind Speed - 10 Minute Gust (%@)\n", units.wind, &MinMaxStruct::max_windgust,
                &MinMaxStruct::min_windgust, &PeriodAverages::avg_windgust);
    }
    section(location == 0 ? "\nWind Speed - 10 Minute Average (%@)\n" : "\nWind Speed (%@)\n",
            units.wind, &MinMaxStruct::max_windspeed, &MinMaxStruct::min_windspeed,
            &PeriodAverages::avg_windspeed);

    line(tr("\nWind Run (%@)\n", {units.windrun}));
    line(tr("\t Total:  28 days: %-7.1f  7 days: %-7.1f  24hrs: %-7.1f  Today: %-7.1f\n",
            {dm->getWindRunOverPeriodConverted(672.0f, 0, false),
             dm->getWindRunOverPeriodConverted(168.0f, 0, false),
             dm->getWindRunOverPeriodConverted(24.0f, 0, false), dm->getDailyWindRun()}));

    const int directionUnits = dm0->get_units(DataType::WindDirection);
    if (directionUnits == 0) {
        line(tr("\nWind Direction (Degrees)\n"));
        average(kAvg1, &PeriodAverages::avg_winddirection);
    } else {
        line(directionUnits == 1 ? tr("\nWind Direction (Compass)\n")
                                 : tr("\nWind Direction (Cardinal)\n"));
        const auto word = [&](int k) {
            return QNDDataManager::getDirectionAsCompass(p.a[k].avg_winddirection, directionUnits);
        };
        line(tr("\tAverage: 28 days: %@  7 days: %@  24hrs: %@  Today: %@\n",
                {word(0), word(1), word(2), word(3)}));
    }

    line(tr("\nPressure (%@)\n", {units.pressure}));
    maxMin(
        "\tMaximum: 28 days: %6.2f  7 days: %6.2f  24hrs: %6.2f  Today: %.2f\n"
        "\tMinimum: 28 days: %6.2f  7 days: %6.2f  24hrs: %6.2f  Today: %.2f\n",
        &MinMaxStruct::max_pressure, &MinMaxStruct::min_pressure);
    average("\tAverage: 28 days: %6.2f  7 days: %6.2f  24hrs: %6.2f  Today: %6.2f\n",
            &PeriodAverages::avg_pressure);

    line(tr("\nPrecipitation (%@)\n", {units.precipitation}));
    line(tr("\tMax(/h): 28 days: %-7.2f  7 days: %-7.2f  24hrs: %-7.2f  Today: %.2f\n",
            {p.m[0].max_precipitation, p.m[1].max_precipitation, p.m[2].max_precipitation,
             p.m[3].max_precipitation}));
    const float todayRain =
        location == 0
            ? static_cast<float>(dm0->convert(host_.stationRain24Hour_mm(), DataType::RainRate))
            : dm->getDailyRain();
    line(tr("\tTotals:  28 days: %-7.2f  7 days: %-7.2f  24hrs: %-7.2f  today: %.2f\n",
            {dm->getTotalPrecipitationOverPeriod(672.0f, 0, false),
             dm->getTotalPrecipitationOverPeriod(168.0f, 0, false),
             dm->getTotalPrecipitationOverPeriod(24.0f, 0, false), todayRain}));

    const bool solar = location == 0 && host_.channelExists(kSolarChannelType);
    if (solar) {
        line(tr("\nSolar Radiation (W/m^2)\n"));
        line(tr("\tMax: 28 days: %-7.0f  7 days: %-7.0f  24hrs: %-7.0f  Today: %.0f\n",
                {p.m[0].max_solar_radiation, p.m[1].max_solar_radiation, p.m[2].max_solar_radiation,
                 p.m[3].max_solar_radiation}));
        average("\tAverage: 28 days: %-7.2f  7 days: %-7.2f  24hrs: %-7.2f  Today: %-7.2f\n",
                &PeriodAverages::avg_solar_radiation);
    }

    struct Table {
        const char* heading;
        const QString* unit;
        DataTypeCode item;
        int type;
    };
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
    const int count = static_cast<int>(std::size(tables)) - (solar ? 0 : kSolarTables);
    for (int t = 0; t < count; ++t) {
        const Table& table = tables[t];
        line(table.unit ? tr(table.heading, {*table.unit}) : tr(table.heading));
        line(getRecordsString(location, table.item, table.type, state));
    }
}
