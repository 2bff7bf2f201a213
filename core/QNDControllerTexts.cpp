// Texts and values the controller gives the rest of the program: conversions and
// unit texts in the user's units, graph axis ranges, the date and time, location
// names, the ready-made texts of the web pages, and the gauge panels' host.

#include <QCoreApplication>
#include <QDateTime>
#include <cmath>

#include "core/ConsoleTrace.h"
#include "core/DisplayTexts.h"
#include "core/LogManager.h"
#include "core/QNDController.h"
#include "core/StationPlugInManager.h"
#include "core/UnitTexts.h"
#include "drivers/api/ChannelType.h"
#include "gauges/panel/currentConditionsView.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "publish/UploadWorkers.h"

namespace {

qnd::Defaults& settings() {
    return qnd::Defaults::standard();
}

QString locationKey(const char* format, int location) {
    return QString::fromLatin1(format).arg(location + 1);
}

/// The rounded axis pair of a range. Waiting for the graphs: their rounding to a
/// sensible scale goes here; until then the range is used as it is.
AxisRange::Extremes sensibleMinMax(AxisRange::Extremes range, DataTypeCode /*code*/) {
    return range;
}

/// Every location as the axis sees it. Waiting for the store: the extremes come
/// from each location's data manager; until then no location has any.
std::array<AxisRange::Location, 3> axisLocations() {
    std::array<AxisRange::Location, 3> locations;
    for (int l = 0; l < 3; ++l) {
        AxisRange::Location& location = locations[static_cast<size_t>(l)];
        location.inUse = settings().boolForKey(locationKey("Location%1InUse", l));
        location.shown = settings().boolForKey(locationKey("showGraph%1", l));
    }
    return locations;
}

constexpr double kDateTextLifetime_s = 1.0;

}  // namespace

// ---- Units ----

int QNDController::get_units(DataTypeCode code) {
    // Waiting for the store: location 0's data manager answers for its unit choices.
    QMutexLocker lock(&unitsMutex_);
    return units_.get_units(code);
}

double QNDController::convert(float value, DataTypeCode code) {
    QMutexLocker lock(&unitsMutex_);
    return units_.convert(value, code);
}

float QNDController::convertToUserUnits(float value, DataTypeCode code) {
    return static_cast<float>(convert(value, code));
}

float QNDController::convertFromUserUnits(float value, DataTypeCode code) {
    QMutexLocker lock(&unitsMutex_);
    return units_.reverseConvert(value, code);
}

QString QNDController::getUnitsString(DataTypeCode code) {
    return UnitTexts::getUnitsString(code, [this](DataTypeCode c) { return get_units(c); });
}

QString QNDController::getUnitsDeltaString(DataTypeCode code) {
    return UnitTexts::getUnitsDeltaString(code, [this](DataTypeCode c) { return get_units(c); });
}

QString QNDController::getUnitsStringSpeech(DataTypeCode code) {
    return UnitTexts::getUnitsStringSpeech(code, [this](DataTypeCode c) { return get_units(c); });
}

QString QNDController::getUnitsStringAbs(DataTypeCode code) {
    return UnitTexts::getUnitsStringAbs(code, [this](DataTypeCode c) { return get_units(c); });
}

// ---- Axis ranges ----

float QNDController::get_max_item_converted_for_hw(DataTypeCode code) {
    return sensibleMinMax(AxisRange::forStation(axisLocations()[0]), code).max;
}

float QNDController::get_min_item_converted_for_hw(DataTypeCode code) {
    return sensibleMinMax(AxisRange::forStation(axisLocations()[0]), code).min;
}

float QNDController::get_max_item_converted(DataTypeCode code, bool forWeb, int location) {
    return sensibleMinMax(AxisRange::forLocation(axisLocations(), location, forWeb), code).max;
}

float QNDController::get_min_item_converted(DataTypeCode code, bool forWeb, int location) {
    return sensibleMinMax(AxisRange::forLocation(axisLocations(), location, forWeb), code).min;
}

float QNDController::get_max_item_converted_aggregate(DataTypeCode code, bool forWeb,
                                                      int weblocation) {
    return sensibleMinMax(AxisRange::aggregate(axisLocations(), weblocation, forWeb), code).max;
}

float QNDController::get_min_item_converted_aggregate(DataTypeCode code, bool forWeb,
                                                      int weblocation) {
    return sensibleMinMax(AxisRange::aggregate(axisLocations(), weblocation, forWeb), code).min;
}

// ---- Date, time and locations ----

QString QNDController::getCurrentDateAsString() {
    const double at = now();
    QMutexLocker lock(&textsMutex_);
    if (saved_current_time_string_time >= 0.0 &&
        at - saved_current_time_string_time < kDateTextLifetime_s) {
        return nowAsString;
    }
    const bool twentyFour = settings().integerForKey(QStringLiteral("timeUnitsMenu")) == 1;
    nowAsString = qnd::formatDate(
        at, twentyFour ? QStringLiteral("d MMM y HH:mm") : QStringLiteral("d MMM y h:mm a"),
        LogManager::stampLocaleId());
    saved_current_time_string_time = at;
    return nowAsString;
}

QString QNDController::getCurrentTimeAsString() {
    const bool twentyFour = settings().integerForKey(QStringLiteral("timeUnitsMenu")) == 1;
    return qnd::formatDate(now(), twentyFour ? QStringLiteral("HH:mm") : QStringLiteral("h:mm a"),
                           LogManager::stampLocaleId());
}

std::optional<QString> QNDController::getLocationString(int location) const {
    if (location < 0 || location > 2) return std::nullopt;
    return settings().stringForKey(locationKey("Location%1", location));
}

bool QNDController::isLocationInUse(int location) const {
    if (location < 0 || location > 2) return false;
    return settings().boolForKey(locationKey("Location%1InUse", location));
}

// ---- Texts for the web pages ----

QString QNDController::lastRainDateString() {
    // Waiting for the store: location 0's statistics find the last day with rain.
    return DisplayTexts::lastRainText(std::nullopt, false, 0.0f,
                                      getUnitsString(DataType::RainRate));
}

QDateTime QNDController::rainStormStartDate() {
    return stationHost_ ? stationHost_->geRainStormStartDate() : QDateTime();
}

float QNDController::rainStormValue() {
    return stationHost_ ? stationHost_->getConvertedRainStormValue() : 0.0f;
}

QString QNDController::getCurrentForecast() {
    return stationHost_ ? stationHost_->getForecastString() : QStringLiteral("N/A");
}

QString QNDController::getUptimeString() {
    return DisplayTexts::uptimeText(now() - QND_boot_time);
}

bool QNDController::getShowSolarGauge() const {
    return settings().boolForKey(QStringLiteral("ShowSolar"));
}

void QNDController::changeShowSolar(bool on) {
    if (on) {
        setWideWindow();
    } else {
        clearWideWindow();
    }
    if (CCview_) CCview_->force_redraw();
    if (CCWebview_) CCWebview_->force_redraw();
}

float QNDController::PressureDelta3Unconverted() {
    // Waiting for the store: the current pressure less location 0's stored pressure
    // of three hours ago. Until then no change is known.
    return 0.0f;
}

// ---- The gauge panels' host ----

float QNDController::getPressure3HoursAgoConverted() {
    // Waiting for the store: the pressure stored three hours ago. Until then the
    // live pressure stands for it, so the panel shows no change.
    return realTime_.getRealTimeDataConverted(DataType::Pressure);
}

void QNDController::getWindRunData(WindRunData& data, int /*oldest*/, int /*newest*/) {
    // Waiting for the store: the wind run of the stored minutes.
    data = WindRunData{};
}

MinMaxStruct QNDController::getMinMaxTodayConverted() {
    // Waiting for the store: today's extremes of location 0.
    return MinMaxStruct{};
}

void QNDController::force_redraw(int /*flag*/) {
    if (CCview_) CCview_->force_redraw();
    if (CCWebview_) CCWebview_->force_redraw();
}

GaugeDriver* QNDController::customWebPagesThread() {
    CustomWebPagesThread* pages = customWebPages_.load();
    return pages ? pages->webGaugeDriver() : nullptr;
}

void QNDController::consoleTrace(const QString& line) {
    QNDLog(line);
}
