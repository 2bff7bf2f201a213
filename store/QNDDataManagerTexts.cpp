// Short texts made from values: compass words, the 16-point abbreviation, the
// pressure tendency, the bracketed one-hour change and the key texts of the newest
// minute; and the calendar arithmetic of month files.

#include <QCoreApplication>
#include <utility>

#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/LocaleFormat.h"
#include "store/QNDDataManager.h"

namespace {

constexpr const char* kContext = "QNDDataManager";

QString word(const char* key) {
    return textformat::lookUp(kContext, key);
}

struct Sector {
    float to;
    const char* key;
};

// The 32 points: each word names the sector that starts at its point.
constexpr Sector kPoints32[] = {
    {11, "North"},   {22, "N by E"},   {34, "NNE"},      {45, "NE by N"},  {56, "NE"},
    {67, "NE by E"}, {78, "ENE"},      {90, "E by N"},   {101, "East"},    {112, "E by S"},
    {124, "ESE"},    {135, "SE by E"}, {146, "SE"},      {157, "SE by S"}, {169, "SSE"},
    {180, "S by E"}, {191, "South"},   {202, "S by W"},  {214, "SSW"},     {225, "SW by S"},
    {236, "SW"},     {247, "SW by W"}, {259, "WSW"},     {270, "W by S"},  {281, "West"},
    {292, "W by N"}, {303, "WNW"},     {315, "NW by W"}, {326, "NW"},      {337, "NW by N"},
    {349, "NNW"},
};

QString compass(float d, int units, const char* north) {
    if (units == 1) {
        if (d >= 0.0f) {
            for (const Sector& s : kPoints32) {
                if (d < s.to) return word(s.key);
            }
        }
        return word("N by W");
    }
    if (d >= 45.0f && d < 135.0f) return word("East");
    if (d >= 135.0f && d < 225.0f) return word("South");
    if (d >= 225.0f && d < 315.0f) return word("West");
    return word(north);
}

}  // namespace

QString QNDDataManager::getDirectionAsCompass(float degrees, int units) {
    return compass(degrees, units, "North");
}

QString QNDDataManager::getDirectionAsCompassMoreEnglish(float degrees, int units) {
    return compass(degrees, units, "MENorth");
}

QString QNDDataManager::directionAs16Short(float d) {
    if (d >= 350.0f || d <= 11.0f) return word("N");
    const Sector sectors[] = {
        {34, "NNE"},  {56, "NE"},   {79, "ENE"},  {101, "E"},   {124, "ESE"},
        {146, "SE"},  {169, "SSE"}, {191, "S"},   {214, "SSW"}, {236, "SW"},
        {256, "WSW"}, {281, "W"},   {304, "WNW"}, {326, "NW"},
    };
    for (const Sector& s : sectors) {
        if (d < s.to) return word(s.key);
    }
    return word("NNW");
}

QString QNDDataManager::getWindDirection16ShortString() {
    return directionAs16Short(host_.realTimeAverageWindDirection());
}

QString QNDDataManager::barometricTrendFor(float change_mb) {
    // The limits are double values: a change held as -0.7 in single precision lies
    // just above -0.7 and reads "Steady".
    const double c = change_mb;
    if (c <= -2.0) return word("Falling Rapidly");
    if (c <= -0.7) return word("Falling Slowly");
    if (c <= 0.7) return word("Steady");
    if (c <= 2.0) return word("Rising Slowly");
    return word("Rising Rapidly");
}

QString QNDDataManager::getBarometericTrendString() {
    return barometricTrendFor(host_.pressureDelta3Unconverted());
}

QString QNDDataManager::fill_delta_str(float change, DataTypeCode code, bool scrolled) {
    static_cast<void>(code);
    if (scrolled) return QStringLiteral(" ");
    if (change > 1000000.0f) return word("(Cal)");
    return textformat::tr(kContext, "(%.1f)", {change});
}

void QNDDataManager::generateWebKeyData() {
    if (!isLocationInUse()) return;
    const auto unit = [this](DataTypeCode code) { return host_.getUnitsString(code); };
    const auto delta = [this](DataTypeCode code) {
        return fill_delta_str(getHourDelta(code), code, false);
    };
    std::array<QString, 16> texts;
    {
        std::lock_guard lock(keys_mutex_);
        texts = keyStrings_;
    }
    texts[0] = textformat::tr(kContext, "%.1f%@ %@",
                              {getTemperatureAtIndexConverted(0), unit(DataType::Temperature),
                               delta(DataType::Temperature)});
    texts[1] = textformat::tr(
        kContext, "%.1f%@ %@",
        {getDewpointAtIndexConverted(0), unit(DataType::Dewpoint), delta(DataType::Dewpoint)});
    texts[2] = textformat::tr(
        kContext, "%.1f %@ %@",
        {getWindspeedAtIndexConverted(0), unit(DataType::WindSpeed), delta(DataType::WindSpeed)});
    const int directionChoice = get_units(DataType::WindDirection);
    const float direction = getWinddirectionAtIndex(0);
    texts[3] =
        directionChoice == 0
            ? textformat::tr(kContext, "%03.0f Degrees", {direction})
            : textformat::tr(kContext, "%@",
                             {getDirectionAsCompassFullyExpanded(direction, directionChoice)});
    const int pressureMenu = defaults_.get(qnd::setting::pressureUnitsMenu);
    texts[4] = textformat::tr(
        kContext, pressureMenu == 0 || pressureMenu == 2 ? "%.1f %@ %@" : "%.2f %@ %@",
        {getPressureAtIndexConverted(0), unit(DataType::Pressure), delta(DataType::Pressure)});
    // The rain rate shows its change to two places, and like every key says it is
    // still calibrating while there is no minute an hour back (the store's mark for
    // that is no change of rain).
    const float rainChange = getHourDelta(DataType::RainRate);
    texts[5] = textformat::tr(
        kContext, "%.2f %@/h %@",
        {getPrecipitationAtIndexConverted(0), unit(DataType::RainRate),
         rainChange > 1000000.0f ? word("(Cal)")
                                 : textformat::tr(kContext, "(%.2f)", {rainChange})});
    const QString conditions = host_.currentConditionsText(location_);
    texts[6] = conditions.isEmpty() ? word("N/A") : conditions;
    // The time of the newest station reading; none for a place never read.
    const int newestReading = getLastKnownGoodSampleIndex();
    texts[7] = isEntryValid(newestReading) != kGoodSample
                   ? word("N/A")
                   : qnd::formatDate(getDateFromIndex(newestReading),
                                     defaults_.get(qnd::setting::timeUnitsMenu) == 1
                                         ? QStringLiteral("d MMM yyyy HH:mm")
                                         : QStringLiteral("d MMM yyyy h:mm a"));
    texts[8] = textformat::tr(
        kContext, "%.1f%@ %@",
        {getWindchillAtIndexConverted(0), unit(DataType::Temperature), delta(DataType::WindChill)});
    texts[10] = textformat::tr(
        kContext, "%.1f %@ %@",
        {getGustAtIndexConverted(0), unit(DataType::WindSpeed), delta(DataType::Gust)});
    // A location with no reading yet, or only defaults put in place of a failed
    // fetch, has no values to publish; nor has a quantity the newest minute does not
    // hold (a file imported without it).
    const DMSample newest = getSampleByIndex(0);
    const std::pair<int, DataTypeCode> keyed[] = {
        {0, DataType::Temperature},   {1, DataType::Dewpoint}, {2, DataType::WindSpeed},
        {3, DataType::WindDirection}, {4, DataType::Pressure}, {5, DataType::RainRate},
        {8, DataType::WindChill},     {10, DataType::Gust}};
    for (const auto& [k, code] : keyed) {
        if (!holdsValue(newest, code)) texts[static_cast<std::size_t>(k)] = word("N/A");
    }
    std::lock_guard lock(keys_mutex_);
    keyStrings_ = std::move(texts);
}

QString QNDDataManager::getDataAsString(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(keyStrings_.size())) return {};
    std::lock_guard lock(keys_mutex_);
    return keyStrings_[static_cast<std::size_t>(slot)];
}

// ---- calendar ----

int QNDDataManager::getDaysInMonth(int month, int year) {
    if (month < 1 || month > 12) return 0;
    return storecal::daysInMonth(year, month);
}

int QNDDataManager::getNumberOfSamplesInMonth(int month, int year) {
    return getDaysInMonth(month, year) * 1440;
}

int QNDDataManager::getDaysInScalarYear(int year) {
    return storecal::daysInYear(year);
}

double QNDDataManager::firstSecondOfMonth(double date) {
    const storecal::LocalFields f = storecal::localFields(date);
    return storecal::localMidnight(f.year, f.month, 1) + 1.0;
}
