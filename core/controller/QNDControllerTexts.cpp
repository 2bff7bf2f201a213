// Texts and values the controller gives the rest of the program: conversions and
// unit texts in the user's units, graph axis ranges, the date and time, location
// names, the ready-made texts of the web pages, and the gauge panels' host.

#include <QCoreApplication>
#include <QDateTime>
#include <cmath>

#include "core/controller/ControllerWindows.h"
#include "core/controller/CurrentConditionsTexts.h"
#include "core/controller/DisplayTexts.h"
#include "core/controller/GraphAxis.h"
#include "core/controller/QNDController.h"
#include "core/controller/UnitTexts.h"
#include "core/controller/WorkerChain.h"
#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "core/stationhost/StationPlugInManager.h"
#include "drivers/api/ChannelType.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/UploadWorkers.h"
#include "store/QNDDataManager.h"
#include "store/StatsManagerThread.h"

namespace {

// Unit questions go to the station location's data manager first and to the controller's own
// converter when there is none. Axis ranges take three steps: axisLocations collects each
// location's flags and extremes, AxisRange chooses a range from them, and get_sensible_min_max
// turns it into an axis, of which each getter returns one end. The remaining methods join stored
// history, live readings, the station host and the settings, and mostly give a neutral value where
// a source is absent. Times are handled as seconds since the epoch and become local dates only for
// comparison or display.
qnd::Defaults& settings() {
    return qnd::Defaults::standard();
}

/// Every location as the axis sees it: its extremes of a quantity are those of its
/// data manager's last min/max build, in the user's units.
std::array<AxisRange::Location, 3> axisLocations(const QNDController& controller,
                                                 DataTypeCode code) {
    std::array<AxisRange::Location, 3> locations;
    for (int l = 0; l < 3; ++l) {
        AxisRange::Location& location = locations[static_cast<size_t>(l)];
        // Locations count from 0 in the code and from 1 in the settings, so l = 0 reads
        // LocationInUse(1).
        location.inUse = settings().get(qnd::setting::LocationInUse(l + 1));
        location.shown = settings().get(qnd::setting::showGraph(l + 1));
        QNDDataManager* manager = controller.get_QNDdatamanager(l);
        // The flags are already set at this point, so a location without a data manager still says
        // whether it is in use and shown; only its extremes stay unset.
        if (!manager) continue;
        // The extremes are a callback, read when AxisRange asks for them and not while the array
        // is built. The manager is captured as a bare pointer, which is enough because the array
        // is used up within the getter's call.
        location.extremes = [manager, code] {
            return AxisRange::Extremes{manager->get_max_item_converted(code),
                                       manager->get_min_item_converted(code)};
        };
    }
    return locations;
}

GraphAxis::Axis axisOf(QNDController& controller, AxisRange::Extremes range, DataTypeCode code) {
    // The largest value goes first, in the same order as the members of Extremes; swapping the two
    // would turn the axis over without a compiler error, as both are floats.
    return controller.get_sensible_min_max(range.max, range.min, code);
}

QDate localDate(double seconds) {
    // The conversion gives local time, so the day changes at local midnight and not at midnight
    // UTC.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0)).date();
}

}  // namespace

// ---- Units ----

int QNDController::get_units(DataTypeCode code) {
    // unitsMutex_ guards only the controller's own units_; the station's manager is asked without
    // holding it.
    if (QNDDataManager* station = get_QNDdatamanager(0)) return station->get_units(code);
    QMutexLocker lock(&unitsMutex_);
    return units_.get_units(code);
}

double QNDController::convert(float value, DataTypeCode code) {
    if (QNDDataManager* station = get_QNDdatamanager(0)) return station->convert(value, code);
    QMutexLocker lock(&unitsMutex_);
    return units_.convert(value, code);
}

float QNDController::convertToUserUnits(float value, DataTypeCode code) {
    return static_cast<float>(convert(value, code));
}

float QNDController::convertFromUserUnits(float value, DataTypeCode code) {
    // The choice of converter has to match the one in convert, or a value taken to user units and
    // back could pass through two different unit settings.
    if (QNDDataManager* station = get_QNDdatamanager(0))
        return station->reverseConvert(value, code);
    QMutexLocker lock(&unitsMutex_);
    return units_.reverseConvert(value, code);
}

QString QNDController::getUnitsString(DataTypeCode code) {
    // UnitTexts gets a lookup rather than a fixed unit, so the text follows get_units at the time
    // of the call, including its fallback when there is no station manager. The three methods
    // below work in the same way.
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

GraphAxis::Axis QNDController::get_sensible_min_max(float largest, float smallest,
                                                    DataTypeCode code) {
    // The pressure and rain rate units are handed over whatever code is asked for.
    return GraphAxis::sensibleMinMax(
        largest, smallest, code, {get_units(DataType::Pressure), get_units(DataType::RainRate)});
}

float QNDController::get_max_item_converted_for_hw(DataTypeCode code) {
    // Element 0 is the station location. The whole axis is worked out and one end of it returned;
    // the matching minimum getter repeats the work, so the two ends belong together only if data
    // and settings did not change between the calls.
    return axisOf(*this, AxisRange::forStation(axisLocations(*this, code)[0]), code).max;
}

float QNDController::get_min_item_converted_for_hw(DataTypeCode code) {
    return axisOf(*this, AxisRange::forStation(axisLocations(*this, code)[0]), code).min;
}

float QNDController::get_max_item_converted(DataTypeCode code, bool forWeb, int location) {
    return axisOf(*this, AxisRange::forLocation(axisLocations(*this, code), location, forWeb), code)
        .max;
}

float QNDController::get_min_item_converted(DataTypeCode code, bool forWeb, int location) {
    return axisOf(*this, AxisRange::forLocation(axisLocations(*this, code), location, forWeb), code)
        .min;
}

float QNDController::get_max_item_converted_aggregate(DataTypeCode code, bool forWeb,
                                                      int weblocation) {
    return axisOf(*this, AxisRange::aggregate(axisLocations(*this, code), weblocation, forWeb),
                  code)
        .max;
}

float QNDController::get_min_item_converted_aggregate(DataTypeCode code, bool forWeb,
                                                      int weblocation) {
    return axisOf(*this, AxisRange::aggregate(axisLocations(*this, code), weblocation, forWeb),
                  code)
        .min;
}

// ---- Date, time and locations ----

QString QNDController::getCurrentDateAsString() {
    return texts_->currentDate();
}

QString QNDController::getCurrentTimeAsString() {
    // Only the value 1 selects the 24-hour clock: at 15:05 it gives 15:05, and any other value
    // gives 3:05 with the day-half mark.
    const bool twentyFour = settings().get(qnd::setting::timeUnitsMenu) == 1;
    return qnd::formatDate(now(), twentyFour ? QStringLiteral("HH:mm") : QStringLiteral("h:mm a"),
                           LogManager::stampLocaleId());
}

std::optional<QString> QNDController::getLocationString(int location) const {
    // An unknown location gives no string at all, which a caller can tell from a location whose
    // name is empty.
    if (location < 0 || location > 2) return std::nullopt;
    return settings().get(qnd::setting::Location(location + 1));
}

bool QNDController::isLocationInUse(int location) const {
    if (location < 0 || location > 2) return false;
    return settings().get(qnd::setting::LocationInUse(location + 1));
}

// ---- Texts for the web pages ----

QString QNDController::lastRainDateString() {
    const QString unit = getUnitsString(DataType::RainRate);
    const std::shared_ptr<StatsManagerThread> stats = getStatsManagerThread(0);
    float amount = 0.0f;
    // A statistics thread that does not exist is treated like one that found no rain day. The
    // amount is passed by address for the search to fill, and is used only for a day before today.
    const std::optional<double> day = stats ? stats->findLastRainDate(&amount) : std::nullopt;
    if (!day) return DisplayTexts::lastRainText(std::nullopt, false, 0.0f, unit);
    const QDate lastRain = localDate(*day);
    // Calendar days are compared, not a span of 24 hours: at 00:10 a date of 23:50 the evening
    // before is no longer today.
    if (lastRain == localDate(now())) {
        // Today's amount is the station's own, which is newer than any hour record.
        const float rain_mm = realTime_.immediateWeather().precipitation_in_mm_24hour;
        // The live total is in millimetres and is converted here with the same code that chose the
        // unit text; the stored amount further down is passed on as it comes.
        return DisplayTexts::lastRainText(
            QString(), true, static_cast<float>(convert(rain_mm, DataType::RainRate)), unit);
    }
    return DisplayTexts::lastRainText(
        qnd::formatDate(*day, QStringLiteral("d MMM yyyy"), LogManager::stampLocaleId()), false,
        amount, unit);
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
    // Both values are in seconds, so their difference is the uptime in seconds.
    return DisplayTexts::uptimeText(now() - QND_boot_time);
}

bool QNDController::getShowSolarGauge() const {
    return settings().get(qnd::setting::ShowSolar);
}

void QNDController::changeShowSolar(bool on) {
    // The window's width is switched before the gauge panels are told to redraw.
    if (on) {
        setWideWindow();
    } else {
        clearWideWindow();
    }
    if (screenGauges_) screenGauges_->forceRedraw();
    if (webGauges_) webGauges_->forceRedraw();
}

float QNDController::PressureDelta3Unconverted() {
    QNDDataManager* station = get_QNDdatamanager(0);
    // The tendency needs two sources: the station host for the pressure now and the data manager
    // for the one three hours ago.
    if (!station || !stationHost_) return 0.0f;
    const int channel =
        stationHost_->findChannelOfType(static_cast<std::int32_t>(ChannelType::Pressure));
    const float current = channel >= 0 ? stationHost_->getCurrentChannelData(channel) : 0.0f;
    // Without a reading three hours ago (an outage, or a first start) no tendency is
    // known: none is made up against an empty minute.
    if (!station->isDataValid3HoursAgo()) return 0.0f;
    // Rising pressure gives a positive result: 1015 now against 1012 three hours ago gives 3.
    return current - station->getPressure3HoursAgo();
}

// ---- The gauge panels' host ----

float QNDController::getPressure3HoursAgoConverted() {
    QNDDataManager* station = get_QNDdatamanager(0);
    // Without a reading three hours ago (no stored data, an outage) the live pressure
    // stands for it: the panel shows no change.
    if (!station || !station->isDataValid3HoursAgo())
        return realTime_.getRealTimeDataConverted(DataType::Pressure);
    return station->getPressure3HoursAgoConverted();
}

void QNDController::getWindRunData(WindRunData& data, int oldest, int newest) {
    if (QNDDataManager* station = get_QNDdatamanager(0)) {
        station->getWindRunData(data, oldest, newest);
        return;
    }
    // The caller's structure is reset, so it cannot keep the result of an earlier call.
    data = WindRunData{};
}

MinMaxStruct QNDController::getMinMaxTodayConverted() {
    return minMaxToday(true);
}

MinMaxStruct QNDController::getMinMaxTodayNotConverted() {
    return minMaxToday(false);
}

MinMaxStruct QNDController::minMaxToday(bool converted) {
    QNDDataManager* station = get_QNDdatamanager(0);
    if (!station) {
        // Nothing stored: every entry says "no data", as a period without samples does.
        MinMaxStruct none;
        // A plain MinMaxStruct is not enough: the "no data" marks are put in by this call.
        QNDDataManager::initMinMaxStruct(none);
        return none;
    }
    const QTime time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now() * 1000.0)).time();
    // The period is the time since local midnight in hours, so 15:30 gives 15.5. Seconds are
    // dropped, which makes it 0 during the first minute of the day.
    const float hours = static_cast<float>(time.hour()) + static_cast<float>(time.minute()) / 60.0f;
    return station->initMinMaxOverPeriodInHours(hours, 0, false, converted, false);
}

void QNDController::force_redraw(int flag) {
    // The date of the last sample is updated before the views are asked to redraw. Each view is
    // tested first, because it may not have been made.
    updateDateOfLastSample();
    forceKeyRedraw();
    if (floater_) floater_->forceRedraw();
    if (graphWindows_) graphWindows_->redrawAll();
    if (screenGauges_) screenGauges_->forceRedraw();
    if (webGauges_) webGauges_->forceRedraw();
    if (customGraphs_) customGraphs_->forceRedraw();
    // The pictures follow the graphs' scroll position.
    if (ImageViewerView* viewer = imageViewer()) viewer->forceRedraw();
    // A full redraw also brings the statistics text up to date where it is seen; a
    // hidden window asks for a fresh one when it is shown (showStats).
    if (flag && statsWindow_ && statsWindow_->isShown()) updateStats();
}

GaugeDriver* QNDController::customWebPagesThread() {
    // The worker chain must exist before this is called; a chain without a custom pages worker is
    // answered with null.
    CustomWebPagesThread* pages = chain_->customWebPages();
    return pages ? pages->webGaugeDriver() : nullptr;
}

void QNDController::consoleTrace(const QString& line) {
    QNDLog(line);
}
