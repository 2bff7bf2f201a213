#include "drivers/FrameSerialDriver/FrameSerialDriver.h"

#include <unistd.h>

#include <cerrno>

#include "drivers/FrameSerialDriver/FrameSerialSettingKeys.h"
#include "platform/Defaults.h"

namespace {

constexpr const char* kBundle = "FrameSerialDriver";

constexpr std::int32_t kFirstExtraChannel = 22;
constexpr int kExtraSensor3 = 2;

const qnd::setting::Key<QString>& extraNameKey(std::int32_t channel) {
    namespace s = wmr::settings;
    static const std::array<qnd::setting::Key<QString>, 6> keys = {
        s::kChan1TempName, s::kChan2TempName, s::kChan3TempName,
        s::kChan1HumName,  s::kChan2HumName,  s::kChan3HumName,
    };
    return keys[static_cast<std::size_t>(channel - kFirstExtraChannel)];
}

}  // namespace

FrameSerialDriver::FrameSerialDriver() : StationDriverSkeleton(kBundle) {}

FrameSerialDriver::~FrameSerialDriver() {
    closePort();
}

QString FrameSerialDriver::getName() const {
    return QStringLiteral("WMR 928/968");
}

void FrameSerialDriver::initWithQND(StationPlugInManagerAPI* host) {
    StationDriverSkeleton::initWithQND(host);
    if (myController) myController->logString(localised("FrameSerialDriver driver initialising."));
    qnd::Defaults::standard().registerDefaults(wmr::settings::registeredDefaults());
    serial_ = std::make_unique<SerialDriverFrameSerialDriver>();
    serial_->setPacing(pacing_);
    if (lister_) serial_->setPortLister(lister_);
}

void FrameSerialDriver::setProbePacing(const SerialDriverFrameSerialDriver::ProbePacing& pacing) {
    pacing_ = pacing;
    if (serial_) serial_->setPacing(pacing);
}

void FrameSerialDriver::setPortLister(SerialDriverFrameSerialDriver::PortLister lister) {
    lister_ = std::move(lister);
    if (serial_) serial_->setPortLister(lister_);
}

// --- The port -------------------------------------------------------------------------

bool FrameSerialDriver::testForStation(const QString& path) {
    if (!serial_) return false;
    QStringList iterator;
    if (serial_->findRS232(&iterator) != 0) return false;
    QString found;
    return serial_->getWMRPath(iterator, &found, SerialDriverFrameSerialDriver::kMaxPathSize,
                               path) == SerialDriverFrameSerialDriver::kConsoleFound;
}

std::int32_t FrameSerialDriver::initialiseComms(const QString& path) {
    if (!serial_) return -1;
    QStringList iterator;
    if (serial_->findRS232(&iterator) != 0) return -1;
    QString found;
    if (serial_->getWMRPath(iterator, &found, SerialDriverFrameSerialDriver::kMaxPathSize, path) !=
        SerialDriverFrameSerialDriver::kConsoleFound) {
        return -1;
    }
    const int fd = serial_->openSerialPort(found);
    if (fd < 0) return fd;
    // A descriptor still held (a connect after a connect) is closed, never leaked.
    const int old = fd_.exchange(fd);
    if (old >= 0) serial_->close2300SerialPort(old);
    return fd;
}

void FrameSerialDriver::closePort() {
    const int fd = fd_.exchange(-1);
    if (fd >= 0 && serial_) serial_->close2300SerialPort(fd);
}

void FrameSerialDriver::closeComms() {
    closePort();
}

void FrameSerialDriver::sleep() {
    closePort();
}

void FrameSerialDriver::awake() {
    closePort();
    fd_.store(initialiseComms(qnd::Defaults::standard().get(wmr::settings::kStationPort)));
}

bool FrameSerialDriver::readPortByte(std::uint8_t* byte) const {
    const int fd = fd_.load();
    if (fd < 0) return false;
    ssize_t n;
    do {
        n = ::read(fd, byte, 1);  // the line gives up after half a second
    } while (n < 0 && errno == EINTR);
    return n == 1;
}

// --- Running --------------------------------------------------------------------------

void FrameSerialDriver::prepareToRun() {
    startMachinery(true);
    const double t = now();
    ExtTempHygroTimer = t;
    IntTempHygroBaroTimer = t;
    WindTimer = t;
    RainTimer = t;
    ExtTempMissing = false;
}

void FrameSerialDriver::updateData() {
    StationDriverSkeleton::updateData();
    checkTimeOuts();
}

void FrameSerialDriver::sequentialUpdateData() {
    if (fd_.load() < 0) {
        // The indoor temperature keeps its flag until its own timer runs out.
        WeatherReading& w = hw_weather;
        w.got_ext_temperature = false;
        w.got_ext_hum = false;
        w.got_dewpoint = false;
        w.got_rel_pressure = false;
        w.got_precipitation_per_hour = false;
        w.got_total_rain = false;
        w.got_windspeed = false;
        w.got_winddirection = false;
        w.got_windchill = false;
        w.got_int_hum = false;
        return;
    }
    std::uint8_t byte = 0;
    const bool got = readPortByte(&byte);
    const double read_at = now();
    // A cycle comes every few hundredths of a second and a read waits half a second
    // at most: a longer silence of our own means the program was stopped (or its
    // thread held), and what the console sent meanwhile has waited in the line.
    const double idle_s = last_read_at_ > 0.0 ? read_at - last_read_at_ : 0.0;
    last_read_at_ = read_at;
    if (idle_s > kLateAnswer_s) {
        setAsideAfterPause(idle_s, read_at);
        return;
    }
    if (!got) return;
    byte_read_at_ = read_at;
    collectByte(byte);
    byte_read_at_ = 0.0;
}

double FrameSerialDriver::answerReadAt() const {
    return byte_read_at_ > 0.0 ? byte_read_at_ : now();
}

void FrameSerialDriver::setAsideAfterPause(double idle_s, double now_s) {
    // The frames waiting in the line were sent before now, and the readings held
    // would be presented as current with the next frame's stamp: both are dropped,
    // and each quantity comes back with its sensor's next frame.
    const int fd = fd_.load();
    if (fd >= 0 && serial_) serial_->flushSerial(fd);
    sync = 0;
    windex = 0;
    WeatherReading& w = hw_weather;
    for (bool* flag :
         {&w.got_ext_temperature, &w.got_ext_hum, &w.got_dewpoint, &w.got_windchill,
          &w.got_int_temperature, &w.got_int_hum, &w.got_rel_pressure,
          &w.got_precipitation_per_hour, &w.got_total_rain, &w.got_precipitation_per_24hour,
          &w.got_windspeed, &w.got_average_windspeed, &w.got_winddirection}) {
        *flag = false;
    }
    for (int i = 0; i < 3; ++i) {
        w.T1toT8[i].valid = false;
        w.H1toH8[i].valid = false;
    }
    // The sensors were not silent, we were: their time-outs start over.
    ExtTempHygroTimer = now_s;
    IntTempHygroBaroTimer = now_s;
    WindTimer = now_s;
    RainTimer = now_s;
    if (myController)
        myController->logString(
            localised("Nothing was read from the console for %1 s (QND was stopped or held "
                      "up meanwhile): what it sent meanwhile was set aside, and its readings "
                      "return with its next reports.")
                .arg(idle_s, 0, 'f', 0));
}

void FrameSerialDriver::checkTimeOuts() {
    WeatherReading& w = hw_weather;
    const double t = now();
    const auto log = [this](const char* key) {
        if (myController) myController->logString(mainLocalised(key));
    };
    if (t - ExtTempHygroTimer > kSensorTimeout_s) {
        w.got_windchill = false;
        w.got_ext_temperature = false;
        w.got_ext_hum = false;
        w.got_dewpoint = false;
        w.implausible_data += 2;
        ++ext_temp_sensor_fails;
        ++ext_hum_sensor_fails;
        log("FrameSerialDriver - No report from external temperature/hygro sensors received.");
        ExtTempMissing = true;
        ExtTempHygroTimer = t;
    }
    if (t - IntTempHygroBaroTimer > kSensorTimeout_s) {
        w.got_rel_pressure = false;
        w.got_int_temperature = false;
        w.got_int_hum = false;
        w.implausible_data += 3;
        ++pressure_sensor_fails;
        log("FrameSerialDriver - No report from internal temp/hygro/baro sensors received.");
        IntTempHygroBaroTimer = t;
    }
    if (t - RainTimer > kSensorTimeout_s) {
        w.got_precipitation_per_24hour = false;
        w.got_total_rain = false;
        w.got_precipitation_per_hour = false;
        w.implausible_data += 2;
        ++precipitation_in_mm_per_hour_sensor_fails;
        log("FrameSerialDriver - No report from rain sensor received.");
        RainTimer = t;
    }
    if (t - WindTimer > kSensorTimeout_s) {
        w.got_winddirection = false;
        w.got_windspeed = false;
        w.implausible_data += 2;
        ++windspeed_sensor_fails;
        log("FrameSerialDriver - No report from wind sensor received.");
        WindTimer = t;
    }
}

// --- Channels -------------------------------------------------------------------------

std::span<const FrameSerialDriver::Channel> FrameSerialDriver::channels() {
    using D = FrameSerialDriver;
    using R = ShownReading;
    using T = ChannelType;
    using W = WeatherReading;
    static constexpr auto outsideTemperature = [](const D&, const R& w) {
        return makeChannel(w.ext_temperature_in_C, w.got_ext_temperature, w.ext_temp_fails);
    };
    static constexpr auto outsideHumidity = [](const D&, const R& w) {
        return makeChannel(static_cast<float>(w.ext_humidity), w.got_ext_hum, w.ext_hum_fails);
    };
    // A day's rain the host cannot give is missing, never a valid 0.
    static constexpr auto rainToday = [](const D& d, const R&) {
        const float rain = d.hostDailyRainInMM();
        return makeChannel(rain, rain != kNoChannelValue);
    };
    static constexpr auto failedChecks = [](const D& d, const R&) {
        return makeChannel(static_cast<float>(d.checksum_errors.load()), true);
    };
    // The extra sensors sit between the common channels and the counts; their names
    // are the user's (settings), so the table's keys for them are never shown.
    static constexpr auto kChannels = joinChannels(
        std::to_array<Channel>({
            {T::OutsideTemperature, outsideTemperature},
            {T::OutsideHumidity, outsideHumidity},
            {T::InsideTemperature, readValue<&W::int_temperature_in_C, &W::got_int_temperature,
                                             &D::pressure_sensor_fails>},
            {T::InsideHumidity,
             readValue<&W::int_humidity, &W::got_int_hum, &D::pressure_sensor_fails>},
            {T::DewPoint, readValue<&W::dewpoint_in_C, &W::got_dewpoint>},
            {T::Pressure,
             readValue<&W::rel_pressure_in_MB, &W::got_rel_pressure, &D::pressure_sensor_fails>},
            {T::RainRate,
             readValue<&W::precipitation_in_mm_per_hour, &W::got_precipitation_per_hour,
                       &D::precipitation_in_mm_per_hour_sensor_fails>},
            {T::RainToday, rainToday},
            {T::RainTotal, readValue<&W::total_rain_in_mm, &W::got_total_rain,
                                     &D::precipitation_in_mm_per_hour_sensor_fails>},
            {T::WindSpeed,
             readValue<&W::windspeed_in_KMH, &W::got_windspeed, &D::windspeed_sensor_fails>},
            {T::WindDirection, readValue<&W::winddirection_in_degrees, &W::got_winddirection,
                                         &D::windspeed_sensor_fails>},
            {T::AverageWindDirection, readValue<&W::average_winddirection, &W::got_winddirection>},
            {T::WindChill, readValue<&W::windchill_in_C, &W::got_windchill>},
            {T::AverageWindSpeed, readValue<&W::average_windspeed_in_KMH, &W::got_windspeed>},
        }),
        gustChannels<D, R>(),
        std::to_array<Channel>({
            {"", T::ExtraTemperature1, readSensor<&W::T1toT8, 0>},
            {"", T::ExtraTemperature2, readSensor<&W::T1toT8, 1>},
            {"", T::ExtraTemperature3, readSensor<&W::T1toT8, 2>},
            {"", T::ExtraHumidity1, readSensor<&W::H1toH8, 0>},
            {"", T::ExtraHumidity2, readSensor<&W::H1toH8, 1>},
            {"", T::ExtraHumidity3, readSensor<&W::H1toH8, 2>},
            {T::GoodComms, readCount<&W::good_comms>},
            {T::CommsTimeouts, readCount<&W::bad_comms>},
            {T::CommsFailedChecks, failedChecks},
            {T::ImplausibleReadings, readCount<&W::implausible_data>},
        }));
    static_assert(kChannels.size() == kChannelCount);
    static_assert(hasStandardLayout(kChannels));
    return kChannels;
}

FrameSerialDriver::ShownReading FrameSerialDriver::shownReading() const {
    // The host may read from another thread than the one that writes the reading:
    // the substitution is made on a copy, never on the published reading or counters.
    ShownReading w{hw_weather, ext_temp_sensor_fails, ext_hum_sensor_fails};
    if (qnd::Defaults::standard().get(wmr::settings::kChan3IsExt)) {
        w.ext_temperature_in_C = w.T1toT8[kExtraSensor3].value;
        w.got_ext_temperature = w.T1toT8[kExtraSensor3].valid;
        w.ext_humidity = static_cast<std::int32_t>(w.H1toH8[kExtraSensor3].value);
        w.got_ext_hum = w.H1toH8[kExtraSensor3].valid;
        w.ext_temp_fails = 0;
        w.ext_hum_fails = 0;
        if (w.got_ext_temperature && w.got_ext_hum && myController) {
            w.dewpoint_in_C = myController->calcDewpointInC(static_cast<float>(w.ext_humidity),
                                                            w.ext_temperature_in_C);
            w.got_dewpoint = true;
        }
    }
    return w;
}

QString FrameSerialDriver::getChannelName(std::int32_t channel) const {
    const Channel* c = channelAt(channels(), channel);
    if (!c) return {};
    if (channel >= kFirstExtraChannel && channel < kFirstExtraChannel + 6) {
        return qnd::Defaults::standard().get(extraNameKey(channel));
    }
    return localised(c->name_key);
}

ChannelType FrameSerialDriver::getChannelType(std::int32_t channel) const {
    if (const Channel* c = channelAt(channels(), channel)) return c->type;
    if (myController)
        myController->logString(
            localised("FrameSerialDriver driver - Get channel type hit default!"));
    return ChannelType::OutOfRange;
}

ChannelData FrameSerialDriver::getChannelData(std::int32_t channel) const {
    if (const Channel* c = channelAt(channels(), channel)) return c->read(*this, shownReading());
    if (myController)
        myController->logString(
            localised("FrameSerialDriver driver - Get channel value hit default!"));
    return ChannelData{};
}

// --- The preferences window -----------------------------------------------------------

void FrameSerialDriver::showPrefs() {
    openHWSetupWindow968(this);
}
