/*
 * Plays a weather station from a script that a test sets, behind the same calls the host makes to
 * any driver. The control methods write the script under mutex_, and a successful
 * initialiseComms() marks a pretend port open. Each cycle in sequentialUpdateData() copies the
 * scripted readings and passes them through checkOne() into hw_weather, from which
 * getChannelData() answers unless the test fixed that channel's answer. Calls from the host are
 * logged by record(), which locks mutex_ itself and so must run before a method takes that lock.
 * The two holds use a second lock, hold_mutex_, so that a waiting call leaves the script
 * reachable.
 */
#include "tests/drivers/TestDriver/TestDriver.h"

#include <QMutexLocker>
#include <algorithm>
#include <array>
#include <cmath>

#include "drivers/skeleton/StandardChannels.h"
#include "platform/WaitCondition.h"

namespace {

// The channels every driver declares, with nothing of its own between them.
QList<ChannelType> defaultChannels() {
    // Only the type of each table entry is kept; the names come from getChannelName(), which makes
    // up "Channel <n>" where the script gives none.
    QList<ChannelType> types;
    for (const DriverChannel& c : standardChannelTable(std::array<DriverChannel, 0>{}))
        types.append(c.type);
    return types;
}

// No device is opened. This is simply what initialiseComms() returns on success, as opposed to the
// -1 it returns on failure.
constexpr std::int32_t kPortDescriptor = 3;

// Whole minutes since the epoch, so two times match when they fall in the same clock minute, not
// when they are less than 60 s apart: 120 s and 179 s both give 2, while 180 s gives 3.
qint64 minuteOf(const QDateTime& t) {
    return t.toSecsSinceEpoch() / 60;
}

// The parameters run value, status, errors, but the aggregate is filled as value, errors, status;
// keep that order when changing either. Quantities without a failure counter leave errors at 0.
ChannelData channel(float value, bool status, std::int32_t errors = 0) {
    return ChannelData{value, errors, static_cast<std::uint8_t>(status ? 1 : 0)};
}

}  // namespace

// The defaults are set in one place, resetScript(). Until it has run, types_ is empty and the
// driver has no channels.
TestDriver::TestDriver() : StationDriverSkeleton("TestDriver") {
    resetScript();
}

// Takes mutex_, which is not recursive: calling this with the lock already held would deadlock.
// That is why the methods below record first and lock afterwards.
void TestDriver::record(const QString& call) {
    QMutexLocker lock(&mutex_);
    calls_.append(call);
}

// --- StationPlugInProtocol ------------------------------------------------------

QString TestDriver::getName() const {
    QMutexLocker lock(&mutex_);
    return name_;
}

float TestDriver::getUpdateRateInSeconds() const {
    QMutexLocker lock(&mutex_);
    return update_rate_s_;
}

bool TestDriver::isIPBased() const {
    QMutexLocker lock(&mutex_);
    return ip_based_;
}

void TestDriver::initWithQND(StationPlugInManagerAPI* host) {
    StationDriverSkeleton::initWithQND(host);
    record(QStringLiteral("initWithQND"));
    // The log line waits until the base has handled the host pointer, and is skipped when there is
    // no host.
    if (myController) myController->logString(localised("TestDriver driver initialising."));
}

// The path is only recorded; the answer depends on the script alone.
bool TestDriver::testForStation(const QString& path) {
    StationCall call(*this);
    record(QStringLiteral("testForStation:") + path);
    QMutexLocker lock(&mutex_);
    return !test_fails_;
}

std::int32_t TestDriver::initialiseComms(const QString& path) {
    StationCall call(*this);
    record(QStringLiteral("initialiseComms:") + path);
    QMutexLocker lock(&mutex_);
    // A failed connect closes the port but leaves port_path_ as it was, so the path of an earlier
    // successful connect is still there for awake().
    if (connect_fails_) {
        port_open_ = false;
        return -1;
    }
    port_path_ = path;
    port_open_ = true;
    return kPortDescriptor;
}

void TestDriver::prepareToRun() {
    StationCall call(*this);
    record(QStringLiteral("prepareToRun"));
    // The base prepares first, then the spike references are emptied. They are driver-thread
    // state, so mutex_ is not taken for them.
    StationDriverSkeleton::prepareToRun();
    // Each run compares spikes only with what it accepted itself, so a test's
    // readings do not depend on the tests that ran before it in the process.
    spike_ext_temperature_ = {};
    spike_int_temperature_ = {};
    spike_dewpoint_ = {};
    spike_windchill_ = {};
}

// Closes the port but keeps port_path_, which awake() needs to open it again.
void TestDriver::sleep() {
    StationCall call(*this);
    record(QStringLiteral("sleep"));
    QMutexLocker lock(&mutex_);
    port_open_ = false;
}

void TestDriver::awake() {
    StationCall call(*this);
    record(QStringLiteral("awake"));
    QMutexLocker lock(&mutex_);
    // Waking reopens the port only if some earlier initialiseComms() succeeded and left a path,
    // and connects are not scripted to fail now. Otherwise the following cycles run without a
    // port.
    port_open_ = !connect_fails_ && !port_path_.isEmpty();
}

std::uint32_t TestDriver::getNumberOfChannels() const {
    QMutexLocker lock(&mutex_);
    // Zero is a real scripted count; only a negative one follows the list. With 26 types and a
    // count of 30, channels 26 to 29 are announced but answer as out of range.
    return static_cast<std::uint32_t>(reported_count_ >= 0 ? reported_count_ : types_.size());
}

QString TestDriver::getChannelName(std::int32_t channel) const {
    QMutexLocker lock(&mutex_);
    if (channel < 0 || channel >= types_.size()) return {};
    // The name list may be shorter than the type list. With three types and the single name "A",
    // channel 0 is "A" and channel 1 is "Channel 1".
    if (channel < names_.size()) return names_.at(channel);
    return QStringLiteral("Channel %1").arg(channel);
}

ChannelType TestDriver::getChannelType(std::int32_t channel) const {
    {
        // The inner scope drops the lock before the host is called to log. A host that called back
        // into a method taking mutex_ would otherwise deadlock.
        QMutexLocker lock(&mutex_);
        if (channel >= 0 && channel < types_.size()) return types_.at(channel);
    }
    if (myController)
        myController->logString(localised("TestDriver driver - Get channel type hit default!"));
    return ChannelType::OutOfRange;
}

void TestDriver::updateData() {
    StationCall call(*this);
    record(QStringLiteral("updateData"));
    // Waits after recording and before any work, so a test that sees the call held knows it is
    // already in calls() and that this cycle has checked no reading yet.
    waitWhileHeld();
    bool pause;
    {
        // The flag is copied so that the lock is free again for the host calls and for record()
        // below.
        QMutexLocker lock(&mutex_);
        pause = pause_during_update_;
    }
    if (pause && myController) {
        const bool paused = myController->stopUpdateThread(true);
        record(QStringLiteral("pause:%1").arg(paused ? 1 : 0));
        // The resume is sent whatever the host answered to the pause; the answer itself is only
        // recorded.
        myController->startUpdateThread();
    }
    StationDriverSkeleton::updateData();
}

ChannelData TestDriver::getChannelData(std::int32_t channel) const {
    ChannelType type;
    {
        QMutexLocker lock(&mutex_);
        // The range check comes first, so a fixed answer stored for an index past the list is
        // never returned. Within the list a fixed answer wins over the channel's type, even over
        // OutOfRange.
        if (channel >= 0 && channel < types_.size()) {
            if (const auto it = fixed_.constFind(channel); it != fixed_.cend()) return it.value();
            type = types_.at(channel);
        } else {
            type = ChannelType::OutOfRange;
        }
    }
    // Reached both for an index outside the list and for a listed channel whose type is
    // OutOfRange. The lock is already released, as in getChannelType().
    if (type == ChannelType::OutOfRange) {
        if (myController)
            myController->logString(
                localised("TestDriver driver - Get channel value hit default!"));
        return ChannelData{};
    }
    return readingChannel(type);
}

bool TestDriver::getHistoricalFromHW(const QDateTime& wanted, HistoricalReading* where) {
    StationCall call(*this);
    record(QStringLiteral("getHistoricalFromHW:") + wanted.toUTC().toString(Qt::ISODate));
    if (!waitWhileArchiveHeld()) {
        // Cancelled by the host while the archive "downloaded".
        archiveFetchFailed();
        return archiveUnread();
    }
    // The host is asked before mutex_ is taken, so a callback into the driver cannot deadlock.
    // Without a host the time is invalid.
    const QDateTime told = myController ? myController->getLastKnownGoodDataDate() : QDateTime();
    QMutexLocker lock(&mutex_);
    // Stored before the search, so storedEndTold() is updated even when no record matches. A
    // cancelled request returns earlier and leaves the previous value.
    stored_end_told_ = told;
    // Records are searched in the order they were added, so of two in the same minute the first
    // added answers. A null where still gives the yes or no.
    for (const auto& [time, reading] : std::as_const(archive_)) {
        if (minuteOf(time) == minuteOf(wanted)) {
            if (where) *where = reading;
            return true;
        }
    }
    return false;
}

bool TestDriver::getOldestHistoricalFromHW(HistoricalReading* where) {
    StationCall call(*this);
    record(QStringLiteral("getOldestHistoricalFromHW"));
    QMutexLocker lock(&mutex_);
    // The archive is kept in the order of adding, not sorted, so the oldest must be searched for.
    // An empty archive yields cend(), which must be tested before it is dereferenced. The archive
    // hold does not apply here.
    const auto oldest =
        std::min_element(archive_.cbegin(), archive_.cend(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    if (oldest == archive_.cend()) return false;
    if (where) *where = oldest->second;
    return true;
}

void TestDriver::showPrefs() {
    record(QStringLiteral("showPrefs"));
}

std::uint32_t TestDriver::interfaceVersion() const {
    QMutexLocker lock(&mutex_);
    // Zero means "not scripted", so a test cannot make the driver answer version 0.
    return interface_version_ != 0 ? interface_version_ : StationDriverSkeleton::interfaceVersion();
}

// --- Instrumentation ----------------------------------------------------------------

TestDriver::StationCall::StationCall(TestDriver& driver) : driver_(driver) {
    // fetch_add() returns the count before this call: 0 means nothing else was running. If a
    // second and a third call start during a first, they see 1 and 2 and add two overlaps. Calls
    // are counted, not threads, so one station call nested in another would count too.
    if (driver_.calls_in_progress_.fetch_add(1) > 0) driver_.overlaps_.fetch_add(1);
}

TestDriver::StationCall::~StationCall() {
    driver_.calls_in_progress_.fetch_sub(1);
}

void TestDriver::waitWhileHeld() {
    QMutexLocker lock(&hold_mutex_);
    if (!hold_) return;
    // Set only once the call is really going to wait, so isHoldingUpdate() tells a caught update
    // from a hold that nothing has reached yet.
    holding_ = true;
    while (hold_) qnd::waitOn(hold_released_, hold_mutex_);
    holding_ = false;
}

bool TestDriver::waitWhileArchiveHeld() {
    QMutexLocker lock(&hold_mutex_);
    if (!archive_hold_) return true;
    archive_holding_ = true;
    // As a real download stops between two pages, the held one looks now and then
    // whether the host has cancelled it.
    constexpr int kLookEvery_ms = 20;
    bool cancelled = false;
    // The hold is tested first, so once it is released the host is not asked any more and the
    // request counts as not cancelled. The loop also matters because hold_released_ serves both
    // holds: a wake meant for an update must not end this wait.
    while (archive_hold_ && !(cancelled = historyDownloadCancelled()))
        qnd::waitOn(hold_released_, hold_mutex_, QDeadlineTimer(kLookEvery_ms));
    archive_holding_ = false;
    return !cancelled;
}

// --- The station's side -----------------------------------------------------------

void TestDriver::closeComms() {
    // The port path is kept. Until initialiseComms() or awake() opens the port again, cycles take
    // the noPortCycle() branch.
    record(QStringLiteral("closeComms"));
    QMutexLocker lock(&mutex_);
    port_open_ = false;
}

void TestDriver::waitSeconds(double seconds) {
    // The comms reset's pause is recorded, never slept through.
    record(QStringLiteral("wait:%1").arg(seconds));
}

void TestDriver::sequentialUpdateData() {
    QMap<ChannelType, float> readings;
    bool open;
    {
        // The cycle works on a copy, so a script change made meanwhile counts from the next cycle.
        // The lock must not be held through the checks: closeComms() and waitSeconds() both
        // record, and would deadlock if reached with it held.
        QMutexLocker lock(&mutex_);
        readings = readings_;
        open = port_open_;
    }
    if (!open) {
        noPortCycle();
        return;
    }
    beginCommsCheck();
    bool speed_read = false;
    bool speed_accepted = false;
    // Only scripted quantities are visited, so one without a reading is not checked at all.
    for (auto it = readings.cbegin(); it != readings.cend(); ++it) {
        checkOne(it.key(), it.value(), speed_read, speed_accepted);
    }
    // Runs after the loop so that both wind readings have been judged whichever comes first in the
    // map. With only a wind direction scripted, speed_read is true and speed_accepted stays false,
    // so the gusts are updated without an accepted speed.
    if (speed_read) updateGusts(speed_accepted);
    // Every cycle reads the whole station, so the first cycle is the first pass.
    if (isFirstPass()) endFirstPass();
    endCommsCheck();
}

void TestDriver::checkOne(ChannelType type, float raw, bool& speed_read, bool& speed_accepted) {
    WeatherReading& w = hw_weather;
    // Both limits are excluded. A lower limit of -1 therefore admits a calm 0, while a wind speed
    // of exactly 150 is refused.
    const auto inside = [raw](float low, float high) { return raw > low && raw < high; };
    switch (type) {
        case ChannelType::OutsideTemperature:
            // The spike rule is asked only for a value within range, since && stops at the first
            // failure. The same reference is then handed to checkReading(), so each quantity needs
            // its own.
            checkReading(raw,
                         inside(-500.0f, 100.0f) && passesSpikeRule(raw, spike_ext_temperature_),
                         w.ext_temperature_in_C, w.got_ext_temperature, &ext_temp_sensor_fails,
                         &spike_ext_temperature_);
            return;
        case ChannelType::InsideTemperature:
            checkReading(raw,
                         inside(-500.0f, 100.0f) && passesSpikeRule(raw, spike_int_temperature_),
                         w.int_temperature_in_C, w.got_int_temperature, &int_temp_sensor_fails,
                         &spike_int_temperature_);
            return;
        case ChannelType::DewPoint:
            checkReading(raw, inside(-500.0f, 80.0f) && passesSpikeRule(raw, spike_dewpoint_),
                         w.dewpoint_in_C, w.got_dewpoint, nullptr, &spike_dewpoint_);
            return;
        case ChannelType::WindChill:
            checkReading(raw, raw > -500.0f && passesSpikeRule(raw, spike_windchill_),
                         w.windchill_in_C, w.got_windchill, nullptr, &spike_windchill_);
            return;
        case ChannelType::Pressure:
            checkReading(raw, inside(800.0f, 1200.0f), w.rel_pressure_in_MB, w.got_rel_pressure,
                         &pressure_sensor_fails);
            return;
        case ChannelType::WindSpeed: {
            speed_read = true;
            const auto outcome = checkReading(raw, inside(-1.0f, 150.0f), w.windspeed_in_KMH,
                                              w.got_windspeed, &windspeed_sensor_fails);
            speed_accepted = outcome == ReadingOutcome::Accepted;
            // Only accepted speeds enter the average; a refused value would distort it. The wind
            // direction and the rain rate peak are handled the same way.
            if (speed_accepted) updateAverageWindSpeed(raw);
            return;
        }
        case ChannelType::WindDirection: {
            speed_read = true;
            const auto outcome =
                checkReading(raw, inside(-1.0f, 361.0f), w.winddirection_in_degrees,
                             w.got_winddirection, &winddirection_sensor_fails);
            if (outcome == ReadingOutcome::Accepted) updateAverageWindDirection(raw);
            return;
        }
        case ChannelType::RainRate: {
            const auto outcome = checkReading(
                raw, inside(-1.0f, 2000.0f), w.precipitation_in_mm_per_hour,
                w.got_precipitation_per_hour, &precipitation_in_mm_per_hour_sensor_fails);
            if (outcome == ReadingOutcome::Accepted) updateRainRatePeak(raw);
            return;
        }
        case ChannelType::RainToday:
            checkReading(raw, inside(-1.0f, 16000.0f), w.precipitation_in_mm_24hour,
                         w.got_precipitation_per_24hour);
            return;
        case ChannelType::RainTotal:
            // There is a lower limit only; no upper one is set for the running total.
            checkReading(raw, raw > -0.5f, w.total_rain_in_mm, w.got_total_rain);
            return;
        case ChannelType::OutsideHumidity:
        case ChannelType::InsideHumidity: {
            const bool outside = type == ChannelType::OutsideHumidity;
            // Humidity is stored as a whole number, so it is judged and settled in two steps. The
            // raw value is judged before truncation: 55.9 is stored as 55, but 100.4 is refused
            // although it would truncate to 100. Unlike the other limits, 0 and 100 themselves are
            // accepted. Indoor humidity has no failure counter.
            settle(judgeReading(raw, raw >= 0.0f && raw <= 100.0f),
                   static_cast<std::int32_t>(std::trunc(raw)),
                   outside ? w.ext_humidity : w.int_humidity,
                   outside ? w.got_ext_hum : w.got_int_hum,
                   outside ? &ext_hum_sensor_fails : nullptr);
            return;
        }
        case ChannelType::SolarRadiation:
            // Passing true means no range is applied here; whatever else checkReading() makes of
            // the raw value still holds.
            checkReading(raw, true, w.solar_radiation_WM2, w.got_solar_radiation);
            return;
        case ChannelType::UVIndex:
            checkReading(raw, true, w.uv_index, w.got_uv_index);
            return;
        default:
            break;
    }
    // The extra sensors are found by channel code instead of one case each. The code ranges do not
    // overlap, so at most one line sets the pointer: code 27 gives T1toT8[2], the third entry.
    const std::int32_t code = channelCode(type);
    SensorValue* extra = nullptr;
    if (code >= 25 && code <= 32) extra = &w.T1toT8[code - 25];
    if (code >= 33 && code <= 40) extra = &w.H1toH8[code - 33];
    if (code >= 41 && code <= 44) extra = &w.Lw1toLw4[code - 41];
    if (code >= 45 && code <= 48) extra = &w.Sm1toSm4[code - 45];
    if (code >= 49 && code <= 52) extra = &w.Lt1toLt4[code - 49];
    if (code >= 53 && code <= 56) extra = &w.St1toSt4[code - 53];
    if (extra) {
        checkReading(raw, true, extra->value, extra->valid);
        return;
    }
    struct Total {
        ChannelType type;
        float* value;
        bool* flag;
    };
    const Total totals[] = {
        {ChannelType::RainThisMonth, &w.monthly_rain, &w.got_monthly_rain},
        {ChannelType::RainThisYear, &w.yearly_rain, &w.got_yearly_rain},
        {ChannelType::ETToday, &w.daily_et, &w.got_daily_et},
        {ChannelType::ETThisMonth, &w.monthly_et, &w.got_monthly_et},
        {ChannelType::ETThisYear, &w.yearly_et, &w.got_yearly_et},
    };
    // A type that matches no entry falls out of the loop and its scripted reading is ignored
    // without an error.
    for (const Total& t : totals) {
        if (t.type == type) checkReading(raw, true, *t.value, *t.flag);
    }
}

// The reverse of checkOne(): each quantity is read from the field that check filled, with its flag
// as the status. A quantity added to one must be added to the other.
ChannelData TestDriver::readingChannel(ChannelType type) const {
    const WeatherReading& w = hw_weather;
    switch (type) {
        case ChannelType::OutsideTemperature:
            return channel(w.ext_temperature_in_C, w.got_ext_temperature, ext_temp_sensor_fails);
        case ChannelType::DewPoint:
            return channel(w.dewpoint_in_C, w.got_dewpoint);
        case ChannelType::WindChill:
            return channel(w.windchill_in_C, w.got_windchill);
        case ChannelType::Pressure:
            return channel(w.rel_pressure_in_MB, w.got_rel_pressure, pressure_sensor_fails);
        case ChannelType::WindSpeed:
            return channel(w.windspeed_in_KMH, w.got_windspeed, windspeed_sensor_fails);
        case ChannelType::AverageWindSpeed:
            return channel(w.average_windspeed_in_KMH, w.got_average_windspeed);
        case ChannelType::WindDirection:
            return channel(w.winddirection_in_degrees, w.got_winddirection,
                           winddirection_sensor_fails);
        // The average direction has no flag of its own here and follows the current direction's,
        // whereas the average speed has its own.
        case ChannelType::AverageWindDirection:
            return channel(w.average_winddirection, w.got_winddirection);
        case ChannelType::RainRate:
            return channel(w.precipitation_in_mm_per_hour, w.got_precipitation_per_hour,
                           precipitation_in_mm_per_hour_sensor_fails);
        case ChannelType::RainToday:
            return channel(w.precipitation_in_mm_24hour, w.got_precipitation_per_24hour);
        case ChannelType::RainTotal:
            return channel(w.total_rain_in_mm, w.got_total_rain);
        case ChannelType::OutsideHumidity:
            return channel(static_cast<float>(w.ext_humidity), w.got_ext_hum, ext_hum_sensor_fails);
        case ChannelType::InsideHumidity:
            return channel(static_cast<float>(w.int_humidity), w.got_int_hum);
        case ChannelType::InsideTemperature:
            return channel(w.int_temperature_in_C, w.got_int_temperature, int_temp_sensor_fails);
        // Gust speeds share the wind speed's flag and gust directions the wind direction's, so
        // they lose their status together with the current reading.
        case ChannelType::Gust1Minute:
            return channel(w.windgust_in_KMH_1_mins, w.got_windspeed);
        case ChannelType::Gust5Minutes:
            return channel(w.windgust_in_KMH_5_mins, w.got_windspeed);
        case ChannelType::Gust10Minutes:
            return channel(w.windgust_in_KMH_10_mins, w.got_windspeed);
        case ChannelType::Gust15Minutes:
            return channel(w.windgust_in_KMH_15_mins, w.got_windspeed);
        case ChannelType::GustDirection1Minute:
            return channel(w.wind_gust_dir1minute, w.got_winddirection);
        case ChannelType::GustDirection5Minutes:
            return channel(w.wind_gust_dir5minute, w.got_winddirection);
        case ChannelType::GustDirection10Minutes:
            return channel(w.wind_gust_dir10minute, w.got_winddirection);
        case ChannelType::GustDirection15Minutes:
            return channel(w.wind_gust_dir15minute, w.got_winddirection);
        case ChannelType::SolarRadiation:
            return channel(w.solar_radiation_WM2, w.got_solar_radiation);
        case ChannelType::UVIndex:
            return channel(w.uv_index, w.got_uv_index);
        case ChannelType::RainThisMonth:
            return channel(w.monthly_rain, w.got_monthly_rain);
        case ChannelType::RainThisYear:
            return channel(w.yearly_rain, w.got_yearly_rain);
        case ChannelType::ETToday:
            return channel(w.daily_et, w.got_daily_et);
        case ChannelType::ETThisMonth:
            return channel(w.monthly_et, w.got_monthly_et);
        case ChannelType::ETThisYear:
            return channel(w.yearly_et, w.got_yearly_et);
        // The counters always have status 1: zero is a valid count, not a missing reading.
        case ChannelType::GoodComms:
            return channel(static_cast<float>(w.good_comms), true);
        case ChannelType::CommsTimeouts:
            return channel(static_cast<float>(w.bad_comms), true);
        case ChannelType::CommsFailedChecks:
            return channel(0.0f, true);
        case ChannelType::ImplausibleReadings:
            return channel(static_cast<float>(w.implausible_data), true);
        default:
            break;
    }
    const std::int32_t code = channelCode(type);
    const SensorValue* extra = nullptr;
    // These ranges must stay the same as in checkOne(), or a channel would publish another
    // sensor's value.
    if (code >= 25 && code <= 32) extra = &w.T1toT8[code - 25];
    if (code >= 33 && code <= 40) extra = &w.H1toH8[code - 33];
    if (code >= 41 && code <= 44) extra = &w.Lw1toLw4[code - 41];
    if (code >= 45 && code <= 48) extra = &w.Sm1toSm4[code - 45];
    if (code >= 49 && code <= 52) extra = &w.Lt1toLt4[code - 49];
    if (code >= 53 && code <= 56) extra = &w.St1toSt4[code - 53];
    if (extra) return channel(extra->value, extra->valid);
    return ChannelData{};  // a code no station quantity has: nothing to say
}

// --- TestDriverControl ------------------------------------------------------------

void TestDriver::resetScript() {
    // Only the script and the call record go back to defaults. The port state and path, the
    // overlap count and the readings already in hw_weather are left alone.
    QMutexLocker lock(&mutex_);
    name_ = QStringLiteral("Test Station");
    ip_based_ = false;
    update_rate_s_ = 1.0f;
    types_ = defaultChannels();
    names_.clear();
    reported_count_ = -1;
    fixed_.clear();
    readings_.clear();
    connect_fails_ = false;
    test_fails_ = false;
    archive_.clear();
    stored_end_told_ = QDateTime();
    calls_.clear();
    interface_version_ = 0;
    pause_during_update_ = false;
    // These take hold_mutex_ while mutex_ is held, which fixes the lock order. Code holding
    // hold_mutex_ must therefore never take mutex_, not even through record(). Releasing the holds
    // also frees a call still waiting from an earlier test.
    holdUpdates(false);
    holdArchive(false);
}

void TestDriver::setName(const QString& name) {
    QMutexLocker lock(&mutex_);
    name_ = name;
}

void TestDriver::setIPBased(bool ip_based) {
    QMutexLocker lock(&mutex_);
    ip_based_ = ip_based;
}

void TestDriver::setUpdateRate(float seconds) {
    QMutexLocker lock(&mutex_);
    update_rate_s_ = seconds;
}

void TestDriver::setChannels(const QList<ChannelType>& types, const QStringList& names) {
    QMutexLocker lock(&mutex_);
    types_ = types;
    names_ = names;
    // Fixed answers are stored by channel index, so after a change of list they would attach to
    // whatever channel now has that index.
    fixed_.clear();
}

void TestDriver::setReportedChannelCount(int count) {
    QMutexLocker lock(&mutex_);
    reported_count_ = count;
}

void TestDriver::setChannelData(int channel, ChannelData data) {
    QMutexLocker lock(&mutex_);
    // Replaces an earlier answer for the same channel. The index is not checked here;
    // getChannelData() ignores one past the list.
    fixed_.insert(channel, data);
}

void TestDriver::clearChannelData(int channel) {
    QMutexLocker lock(&mutex_);
    fixed_.remove(channel);
}

void TestDriver::setReading(ChannelType quantity, float raw) {
    QMutexLocker lock(&mutex_);
    // One value per quantity: a second call replaces the first, and the value is repeated every
    // cycle until it is changed or cleared.
    readings_.insert(quantity, raw);
}

void TestDriver::clearReading(ChannelType quantity) {
    QMutexLocker lock(&mutex_);
    readings_.remove(quantity);
}

void TestDriver::clearReadings() {
    QMutexLocker lock(&mutex_);
    readings_.clear();
}

void TestDriver::setConnectFails(bool fails) {
    QMutexLocker lock(&mutex_);
    // Takes effect at the next initialiseComms() or awake(); a port that is already open stays
    // open.
    connect_fails_ = fails;
}

void TestDriver::setTestFails(bool fails) {
    QMutexLocker lock(&mutex_);
    test_fails_ = fails;
}

void TestDriver::addHistoricalRecord(const QDateTime& time, const HistoricalReading& record) {
    QMutexLocker lock(&mutex_);
    // Neither sorted nor checked for duplicates; the two history requests are written to cope with
    // any order.
    archive_.append({time, record});
}

void TestDriver::useClock(qnd::Clock* clock) {
    setClock(clock);
}

QStringList TestDriver::calls() const {
    QMutexLocker lock(&mutex_);
    // A list of its own: a copy sharing the driver's would be read after the lock
    // while the driver's thread grows the original, and Qt checks whether a list is
    // shared with a relaxed load, which orders nothing between the two threads.
    QStringList copy;
    copy.reserve(calls_.size());
    for (const QString& call : calls_) copy.append(call);
    return copy;
}

void TestDriver::clearCalls() {
    QMutexLocker lock(&mutex_);
    calls_.clear();
}

void TestDriver::setInterfaceVersion(std::uint32_t version) {
    QMutexLocker lock(&mutex_);
    interface_version_ = version;
}

void TestDriver::holdUpdates(bool hold) {
    QMutexLocker lock(&hold_mutex_);
    // The flag changes under the lock the waiter holds while testing it, so the wake-up cannot
    // fall between its test and its wait. Setting a hold does not catch an update that has already
    // passed the waiting point.
    hold_ = hold;
    if (!hold) hold_released_.wakeAll();
}

void TestDriver::holdArchive(bool hold) {
    QMutexLocker lock(&hold_mutex_);
    archive_hold_ = hold;
    // This wakes a held update as well, which then finds its own flag still set and goes on
    // waiting.
    if (!hold) hold_released_.wakeAll();
}

QDateTime TestDriver::storedEndTold() const {
    QMutexLocker lock(&mutex_);
    // Invalid after a reset until a history request has got past the archive hold.
    return stored_end_told_;
}

bool TestDriver::isHoldingArchive() const {
    QMutexLocker lock(&hold_mutex_);
    return archive_holding_;
}

void TestDriver::setPauseDuringUpdate(bool pause) {
    QMutexLocker lock(&mutex_);
    pause_during_update_ = pause;
}

bool TestDriver::isHoldingUpdate() const {
    QMutexLocker lock(&hold_mutex_);
    // Can stay true for a moment after the release, until the waiting thread has the lock again
    // and clears it.
    return holding_;
}

int TestDriver::overlappingCalls() const {
    // The count grows for the life of the driver, so a test should compare it before and after its
    // own steps and not expect zero.
    return overlaps_.load();
}
