/*
 * Runs a weather station on a serial port by asking it for one quantity per cycle and offering the
 * results as channels. Each cycle picks a read method by sequential_state; the method judges the
 * raw value as accepted, refused or unanswered, and the verdict settles the field and its flag in
 * hw_weather. The channel table reads those same fields and flags, so a channel shows the latest
 * settled value and not a fresh one. The port must be open for a cycle to read anything: waking
 * finds and opens it, and sleeping closes it. The settings window reaches the station through the
 * pause and resume methods at the end.
 */
#include "drivers/NibbleSerialDriver/NibbleSerialDriver.h"

#include <array>

#include "platform/Defaults.h"

namespace {

constexpr const char* kBundle = "NibbleSerialDriver";

}  // namespace

NibbleSerialDriver::NibbleSerialDriver() : StationDriverSkeleton(kBundle) {}

NibbleSerialDriver::~NibbleSerialDriver() = default;

QString NibbleSerialDriver::getName() const {
    return QStringLiteral("La Crosse NibbleSerialDriver");
}

// The base class goes first, as the log line uses the host connection. Timing and port lister may
// have been set before serial_ existed, so the kept copies are handed over here.
void NibbleSerialDriver::initWithQND(StationPlugInManagerAPI* host) {
    StationDriverSkeleton::initWithQND(host);
    if (myController) myController->logString(localised("NibbleSerialDriver driver initialising."));
    serial_ = std::make_unique<serialDriver>();
    serial_->setTiming(timing_);
    if (lister_) serial_->setPortLister(lister_);
}

// Works before and after initWithQND(): the value is kept for a serial_ made later and passed on
// at once if there is one.
void NibbleSerialDriver::setTiming(const WS2300Timing& timing) {
    timing_ = timing;
    if (serial_) serial_->setTiming(timing);
}

void NibbleSerialDriver::setPortLister(serialDriver::PortLister lister) {
    lister_ = std::move(lister);
    if (serial_) serial_->setPortLister(lister_);
}

// --- The port -------------------------------------------------------------------------

bool NibbleSerialDriver::testForStation(const QString& path) {
    // Without serial_, before initWithQND(), the answer is false. A station that is found is only
    // reported: port_ stays as it was.
    if (!serial_) return false;
    QStringList iterator;
    if (serial_->findRS232(&iterator) != 0) return false;
    QString found;
    return serial_->getWS2300Path(iterator, &found, path) == serialDriver::kStationFound;
}

// Returns the open descriptor, now owned by port_, or -1. The port opened is the one the search
// reports in `found`. On failure port_ is left untouched, so the caller decides what happens to a
// port held from before.
std::int32_t NibbleSerialDriver::initialiseComms(const QString& path) {
    if (!serial_) return -1;
    QStringList iterator;
    if (serial_->findRS232(&iterator) != 0) return -1;
    QString found;
    if (serial_->getWS2300Path(iterator, &found, path) != serialDriver::kStationFound) return -1;
    const int fd = serial_->openSerialPort(found);
    if (fd < 0) return -1;
    // A descriptor still held (a wake racing a comms reset) is closed, never leaked.
    port_.adopt(fd);
    return fd;
}

void NibbleSerialDriver::sleep() {
    // Closed and forgotten: a cycle after this finds no port rather than a number
    // the system may already have given to another file.
    port_.close();
}

void NibbleSerialDriver::awake() {
    // When no station is found, a port still held from before is closed, so the next cycle takes
    // the no-port path instead of using it.
    if (initialiseComms(commsResetPath()) < 0) port_.close();
}

void NibbleSerialDriver::closeComms() {
    port_.close();
}

void NibbleSerialDriver::waitSeconds(double seconds) {
    pause(seconds);
}

// --- Running --------------------------------------------------------------------------

void NibbleSerialDriver::prepareToRun() {
    // The archive period is read after the base class has prepared, before this method returns.
    StationDriverSkeleton::prepareToRun();
    readArchivePeriodInMinutes();
}

void NibbleSerialDriver::sequentialUpdateData() {
    // Without a port sequential_state does not advance, so reading resumes at the same quantity
    // once a port is open again.
    if (!port_.isOpen()) {
        noPortCycle();
        return;
    }
    beginCommsCheck();
    // Zero means that no answer has been read in this cycle yet; answerReadAt() relies on it.
    answer_read_at_.store(0.0);
    WeatherReading& w = hw_weather;
    // Wind and wind chill have three turns in a pass (2, 8, 13 and 3, 9, 14), so they are
    // refreshed more often than the other quantities, which have one.
    switch (sequential_state) {
        case 0:
            readTemperature(temperature_indoor(), w.int_temperature_in_C, w.got_int_temperature,
                            &int_temp_sensor_fails, spike_int_temperature_);
            break;
        case 1:
            readTemperature(temperature_outdoor(), w.ext_temperature_in_C, w.got_ext_temperature,
                            &ext_temp_sensor_fails, spike_ext_temperature_);
            break;
        case 2:
        case 8:
        case 13:
            readWind();
            break;
        case 3:
        case 9:
        case 14:
            readWindChill();
            break;
        case 4:
            readPressure();
            break;
        case 6:
            readRainRate();
            break;
        case 7:
            readDewPoint();
            break;
        case 10:
            readOutsideHumidity();
            break;
        case 11:
            readInsideHumidity();
            break;
        case 15:
            readRain24h();
            break;
        case 16:
            readRainTotal();
            break;
        default:  // 5 and 12 read nothing
            break;
    }
    // A failed reading also moves on, so one silent sensor does not hold up the rest. After the
    // last state the count returns to 0 and endFirstPass() is called, at the end of later passes
    // as well as the first.
    if (++sequential_state > kLastState) {
        sequential_state = 0;
        endFirstPass();
    }
    endCommsCheck();
}

// Gives the time at which this cycle's answer was read, or the present time while none is
// recorded. The value is loaded once, so the test and the result agree even if another thread
// changes it in between.
double NibbleSerialDriver::answerReadAt() const {
    const double read_at = answer_read_at_.load();
    return read_at > 0.0 ? read_at : now();
}

void NibbleSerialDriver::readingsHeldTooLong(double idle_s) {
    // One quantity is read a cycle, and the others stand until their turn: after a
    // stop of the program (or a long pause of the thread) they are readings of
    // before it, and the next stamp would present them as readings of now.
    WeatherReading& w = hw_weather;
    // These are the flags the read methods settle, plus the one for average wind speed. Average
    // wind direction needs no entry, as its channel shares the wind direction flag. Only flags are
    // cleared; the values stay in their fields.
    bool* const flags[] = {
        &w.got_int_temperature, &w.got_ext_temperature,
        &w.got_windspeed,       &w.got_average_windspeed,
        &w.got_winddirection,   &w.got_windchill,
        &w.got_rel_pressure,    &w.got_precipitation_per_hour,
        &w.got_dewpoint,        &w.got_ext_hum,
        &w.got_int_hum,         &w.got_precipitation_per_24hour,
        &w.got_total_rain,
    };
    // Remembers whether a reading was actually dropped, so a repeated call with all flags already
    // clear logs nothing.
    bool held = false;
    for (bool* flag : flags) {
        held = held || *flag;
        *flag = false;
    }
    if (held && myController)
        myController->logString(
            localised("No reading was taken from the station for %1 s: the readings taken "
                      "before are set aside until the station gives them anew.")
                .arg(idle_s, 0, 'f', 0));
}

void NibbleSerialDriver::readTemperature(double raw, float& field, bool& flag,
                                         std::int32_t* fail_counter, SpikeReference& spike) {
    // Both limits are exclusive. The range is tested first, so a value such as 120 never reaches
    // the spike rule and is not compared with the reference.
    const bool passes =
        raw > -500.0 && raw < 100.0 && passesSpikeRule(static_cast<float>(raw), spike);
    checkReading(raw, passes, field, flag, fail_counter, &spike);
}

// Sorts the value into three outcomes: below the error marker is no answer, above -500 and within
// the spike rule is accepted, the rest is refused. There is no upper limit here, and the null
// pointer means no failure counter is kept for this quantity. A NaN fails both comparisons and
// ends up refused.
void NibbleSerialDriver::readWindChill() {
    const double raw = windchill();
    ReadingOutcome outcome = ReadingOutcome::Refused;
    if (raw < kSensorErrorMarker) {
        outcome = ReadingOutcome::NoAnswer;
    } else if (raw > -500.0 && passesSpikeRule(static_cast<float>(raw), spike_windchill_)) {
        outcome = ReadingOutcome::Accepted;
    }
    settle(outcome, static_cast<float>(raw), hw_weather.windchill_in_C, hw_weather.got_windchill,
           nullptr, &spike_windchill_);
}

// Judged like wind chill but with an upper limit: 79.9 can pass, while 80 is refused before the
// spike rule is asked. This quantity has no failure counter either.
void NibbleSerialDriver::readDewPoint() {
    const double raw = dewpoint();
    ReadingOutcome outcome = ReadingOutcome::Refused;
    if (raw < kSensorErrorMarker) {
        outcome = ReadingOutcome::NoAnswer;
    } else if (raw > -500.0 && raw < 80.0 &&
               passesSpikeRule(static_cast<float>(raw), spike_dewpoint_)) {
        outcome = ReadingOutcome::Accepted;
    }
    settle(outcome, static_cast<float>(raw), hw_weather.dewpoint_in_C, hw_weather.got_dewpoint,
           nullptr, &spike_dewpoint_);
}

void NibbleSerialDriver::readWind() {
    WeatherReading& w = hw_weather;
    double direction = 0.0;
    // One request yields both values, but they are judged separately: a refused direction does not
    // cost an accepted speed, nor the reverse.
    const double speed = wind_current(0.0, &direction);
    const ReadingOutcome speed_outcome =
        checkReading(speed, speed > -1.0 && speed < 150.0, w.windspeed_in_KMH, w.got_windspeed,
                     &windspeed_sensor_fails);
    // Only accepted values enter the averages, so an error marker cannot drag them off.
    if (speed_outcome == ReadingOutcome::Accepted)
        updateAverageWindSpeed(static_cast<float>(speed));
    const ReadingOutcome direction_outcome =
        checkReading(direction, direction > -1.0, w.winddirection_in_degrees, w.got_winddirection,
                     &winddirection_sensor_fails);
    if (direction_outcome == ReadingOutcome::Accepted)
        updateAverageWindDirection(static_cast<float>(direction));
    // Called on every wind turn, after the averages have been updated, and told whether the speed
    // is new. With a refused speed it gets false.
    updateGusts(speed_outcome == ReadingOutcome::Accepted);
}

void NibbleSerialDriver::readPressure() {
    // The limits are exclusive: 800.1 is accepted, 800 and 1200 are refused.
    const double raw = rel_pressure();
    checkReading(raw, raw > 800.0 && raw < 1200.0, hw_weather.rel_pressure_in_MB,
                 hw_weather.got_rel_pressure, &pressure_sensor_fails);
}

void NibbleSerialDriver::readRainRate() {
    const double raw = rain_1h();
    const ReadingOutcome outcome = checkReading(
        raw, raw > -1.0 && raw < 2000.0, hw_weather.precipitation_in_mm_per_hour,
        hw_weather.got_precipitation_per_hour, &precipitation_in_mm_per_hour_sensor_fails);
    // The peak follows accepted rates only; a refused value would otherwise stand as a false
    // maximum.
    if (outcome == ReadingOutcome::Accepted) updateRainRatePeak(static_cast<float>(raw));
}

// No failure counter is passed for this quantity. Its flag matters beyond its own field, because
// the rain-today channel uses it to say whether its value counts.
void NibbleSerialDriver::readRain24h() {
    const double raw = rain_24h();
    ReadingOutcome outcome = ReadingOutcome::Refused;
    if (raw < kSensorErrorMarker) {
        outcome = ReadingOutcome::NoAnswer;
    } else if (raw > -1.0 && raw < 16000.0) {
        outcome = ReadingOutcome::Accepted;
    }
    settle(outcome, static_cast<float>(raw), hw_weather.precipitation_in_mm_24hour,
           hw_weather.got_precipitation_per_24hour);
}

void NibbleSerialDriver::readRainTotal() {
    // A second chance a second later; the station's counter is the one reading that
    // is worth waiting for, since the host derives rain from its steps.
    double raw = rain_total();
    // Written as a negation so that a NaN is also retried; `raw <= -0.5` would let it through to
    // the next test.
    if (!(raw > -0.5)) {
        pause(1.0);
        raw = rain_total();
    }
    if (raw > -0.5) {
        settle(ReadingOutcome::Accepted, static_cast<float>(raw), hw_weather.total_rain_in_mm,
               hw_weather.got_total_rain);
        return;
    }
    // Reached after two failed tries, so a failing turn takes two seconds of pauses besides the
    // requests themselves. The verdict rests on the second answer alone.
    pause(1.0);
    settle(raw < kSensorErrorMarker ? ReadingOutcome::NoAnswer : ReadingOutcome::Refused,
           static_cast<float>(raw), hw_weather.total_rain_in_mm, hw_weather.got_total_rain);
}

void NibbleSerialDriver::readOutsideHumidity() {
    // An integer percentage, with both 0 and 100 valid. judgeReading() turns the range test into
    // an outcome, and the counter passed to settle() is the one the channel table names for this
    // sensor.
    const int raw = humidity_outdoor();
    settle(judgeReading(raw, raw >= 0 && raw <= 100), raw, hw_weather.ext_humidity,
           hw_weather.got_ext_hum, &ext_hum_sensor_fails);
}

void NibbleSerialDriver::readInsideHumidity() {
    const int raw = humidity_indoor();
    // The same 0 to 100 range as outside, but without a failure counter; the inside humidity
    // channel accordingly names none.
    ReadingOutcome outcome = ReadingOutcome::Refused;
    if (raw < kSensorErrorMarker) {
        outcome = ReadingOutcome::NoAnswer;
    } else if (raw >= 0 && raw <= 100) {
        outcome = ReadingOutcome::Accepted;
    }
    settle(outcome, raw, hw_weather.int_humidity, hw_weather.got_int_hum);
}

// --- Channels -------------------------------------------------------------------------

std::span<const NibbleSerialDriver::Channel> NibbleSerialDriver::channels() {
    using D = NibbleSerialDriver;
    using T = ChannelType;
    using W = WeatherReading;
    // Today's rain is the host's, from the stored samples since local midnight; the
    // station's own 24-hour rain only says whether it is reporting rain.
    static constexpr auto rainToday = [](const D& d, const W& w) {
        // Value and flag come from different sources: the amount is the host's, and without an
        // accepted 24-hour reading from the station the channel is marked as not available.
        return makeChannel(d.hostDailyRainInMM(), w.got_precipitation_per_24hour);
    };
    static constexpr auto failedChecks = [](const D& d, const W&) {
        // A count is valid from the start, even at 0, so the flag is always true.
        return makeChannel(static_cast<float>(d.checksum_errors.load()), true);
    };
    // Nothing of its own between the channels every driver declares.
    static constexpr auto kChannels = joinChannels(
        std::to_array<Channel>({
            {T::OutsideTemperature, readValue<&W::ext_temperature_in_C, &W::got_ext_temperature,
                                              &D::ext_temp_sensor_fails>},
            {T::OutsideHumidity,
             readValue<&W::ext_humidity, &W::got_ext_hum, &D::ext_hum_sensor_fails>},
            {T::InsideTemperature, readValue<&W::int_temperature_in_C, &W::got_int_temperature,
                                             &D::int_temp_sensor_fails>},
            {T::InsideHumidity, readValue<&W::int_humidity, &W::got_int_hum>},
            {T::DewPoint, readValue<&W::dewpoint_in_C, &W::got_dewpoint>},
            {T::Pressure,
             readValue<&W::rel_pressure_in_MB, &W::got_rel_pressure, &D::pressure_sensor_fails>},
            {T::RainRate,
             readValue<&W::precipitation_in_mm_per_hour, &W::got_precipitation_per_hour,
                       &D::precipitation_in_mm_per_hour_sensor_fails>},
            {T::RainToday, rainToday},
            {T::RainTotal, readValue<&W::total_rain_in_mm, &W::got_total_rain>},
            {T::WindSpeed,
             readValue<&W::windspeed_in_KMH, &W::got_windspeed, &D::windspeed_sensor_fails>},
            {T::WindDirection, readValue<&W::winddirection_in_degrees, &W::got_winddirection,
                                         &D::winddirection_sensor_fails>},
            {T::AverageWindDirection, readValue<&W::average_winddirection, &W::got_winddirection>},
            {T::WindChill, readValue<&W::windchill_in_C, &W::got_windchill>},
            {T::AverageWindSpeed,
             readValue<&W::average_windspeed_in_KMH, &W::got_average_windspeed>},
        }),
        gustChannels<D>(),
        std::to_array<Channel>({
            {T::GoodComms, readCount<&W::good_comms>},
            {T::CommsTimeouts, readCount<&W::bad_comms>},
            {T::CommsFailedChecks, failedChecks},
            {T::ImplausibleReadings, readCount<&W::implausible_data>},
        }));
    // Checked at compile time: adding or removing a channel without changing kChannelCount, or
    // breaking the expected order, stops the build.
    static_assert(kChannels.size() == kChannelCount);
    static_assert(hasStandardLayout(kChannels));
    return kChannels;
}

// A channel number outside the table gives an empty name, without the log line that the type and
// value lookups write.
QString NibbleSerialDriver::getChannelName(std::int32_t channel) const {
    const Channel* c = channelAt(channels(), channel);
    return c ? localised(c->name_key) : QString();
}

ChannelType NibbleSerialDriver::getChannelType(std::int32_t channel) const {
    if (const Channel* c = channelAt(channels(), channel)) return c->type;
    if (myController)
        myController->logString(
            localised("NibbleSerialDriver driver - Get channel type hit default!"));
    return ChannelType::OutOfRange;
}

ChannelData NibbleSerialDriver::getChannelData(std::int32_t channel) const {
    // The table entry's own function reads the value from hw_weather or from this driver; the
    // station is not contacted.
    if (const Channel* c = channelAt(channels(), channel)) return c->read(*this, hw_weather);
    if (myController)
        myController->logString(
            localised("NibbleSerialDriver driver - Get channel value hit default!"));
    // An unknown channel gets a default-constructed value after the log line, so callers receive a
    // result in either case.
    return ChannelData{};
}

// --- The preferences window -----------------------------------------------------------

void NibbleSerialDriver::showPrefs() {
    openHWSetupWindow2300(this);
}

// The result says whether the update thread has stopped. The settings window repeats the request
// while it is false and talks to the station only after true.
bool NibbleSerialDriver::pauseDriverThread() {
    return stopUpdateThread();
}

// The settings window calls this once for each pause request it made, including those that
// returned false.
void NibbleSerialDriver::resumeDriverThread() {
    startUpdateThread();
}

QString NibbleSerialDriver::localisedText(const char* key) const {
    return localised(key);
}

QString NibbleSerialDriver::mainText(const char* key) const {
    return mainLocalised(key);
}
