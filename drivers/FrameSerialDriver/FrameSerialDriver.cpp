#include "drivers/FrameSerialDriver/FrameSerialDriver.h"

#include <unistd.h>

#include <cerrno>

#include "drivers/FrameSerialDriver/FrameSerialSettingKeys.h"
#include "drivers/skeleton/StandardChannels.h"
#include "platform/Defaults.h"

namespace {

constexpr const char* kBundle = "FrameSerialDriver";

// The extra sensors sit between the common channels and the counts; their names are
// the user's (settings), so the table's keys for them are never shown.
constexpr auto kChannels = standardChannelTable(std::array<DriverChannel, 6>{{
    {"", ChannelType::ExtraTemperature1},
    {"", ChannelType::ExtraTemperature2},
    {"", ChannelType::ExtraTemperature3},
    {"", ChannelType::ExtraHumidity1},
    {"", ChannelType::ExtraHumidity2},
    {"", ChannelType::ExtraHumidity3},
}});
static_assert(kChannels.size() == static_cast<std::size_t>(FrameSerialDriver::kChannelCount));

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
    if (readPortByte(&byte)) collectByte(byte);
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

QString FrameSerialDriver::getChannelName(std::int32_t channel) const {
    const DriverChannel* c = channelAt(kChannels, channel);
    if (!c) return {};
    if (channel >= kFirstExtraChannel && channel < kFirstExtraChannel + 6) {
        return qnd::Defaults::standard().get(extraNameKey(channel));
    }
    return localised(c->name_key);
}

ChannelType FrameSerialDriver::getChannelType(std::int32_t channel) const {
    if (const DriverChannel* c = channelAt(kChannels, channel)) return c->type;
    if (myController)
        myController->logString(
            localised("FrameSerialDriver driver - Get channel type hit default!"));
    return ChannelType::OutOfRange;
}

ChannelData FrameSerialDriver::getChannelData(std::int32_t channel) const {
    // The host may read from another thread than the one that writes the reading:
    // the substitution is made on a copy, never on the published reading or counters.
    WeatherReading w = hw_weather;
    std::int32_t ext_temp_fails = ext_temp_sensor_fails;
    std::int32_t ext_hum_fails = ext_hum_sensor_fails;
    if (qnd::Defaults::standard().get(wmr::settings::kChan3IsExt)) {
        w.ext_temperature_in_C = w.T1toT8[kExtraSensor3].value;
        w.got_ext_temperature = w.T1toT8[kExtraSensor3].valid;
        w.ext_humidity = static_cast<std::int32_t>(w.H1toH8[kExtraSensor3].value);
        w.got_ext_hum = w.H1toH8[kExtraSensor3].valid;
        ext_temp_fails = 0;
        ext_hum_fails = 0;
        if (w.got_ext_temperature && w.got_ext_hum && myController) {
            w.dewpoint_in_C = myController->calcDewpointInC(static_cast<float>(w.ext_humidity),
                                                            w.ext_temperature_in_C);
            w.got_dewpoint = true;
        }
    }
    switch (channel) {
        case 0:
            return makeChannel(w.ext_temperature_in_C, w.got_ext_temperature, ext_temp_fails);
        case 1:
            return makeChannel(static_cast<float>(w.ext_humidity), w.got_ext_hum, ext_hum_fails);
        case 2:
            return makeChannel(w.int_temperature_in_C, w.got_int_temperature,
                               pressure_sensor_fails);
        case 3:
            return makeChannel(static_cast<float>(w.int_humidity), w.got_int_hum,
                               pressure_sensor_fails);
        case 4:
            return makeChannel(w.dewpoint_in_C, w.got_dewpoint);
        case 5:
            return makeChannel(w.rel_pressure_in_MB, w.got_rel_pressure, pressure_sensor_fails);
        case 6:
            return makeChannel(w.precipitation_in_mm_per_hour, w.got_precipitation_per_hour,
                               precipitation_in_mm_per_hour_sensor_fails);
        case 7: {
            // A day's rain the host cannot give is missing, never a valid 0.
            const float rain = hostDailyRainInMM();
            return makeChannel(rain, rain != kNoChannelValue);
        }
        case 8:
            return makeChannel(w.total_rain_in_mm, w.got_total_rain,
                               precipitation_in_mm_per_hour_sensor_fails);
        case 9:
            return makeChannel(w.windspeed_in_KMH, w.got_windspeed, windspeed_sensor_fails);
        case 10:
            return makeChannel(w.winddirection_in_degrees, w.got_winddirection,
                               windspeed_sensor_fails);
        case 11:
            return makeChannel(w.average_winddirection, w.got_winddirection);
        case 12:
            return makeChannel(w.windchill_in_C, w.got_windchill);
        case 13:
            return makeChannel(w.average_windspeed_in_KMH, w.got_windspeed);
        case 14:
            return makeChannel(w.windgust_in_KMH_1_mins, w.got_windspeed);
        case 15:
            return makeChannel(w.windgust_in_KMH_5_mins, w.got_windspeed);
        case 16:
            return makeChannel(w.windgust_in_KMH_10_mins, w.got_windspeed);
        case 17:
            return makeChannel(w.windgust_in_KMH_15_mins, w.got_windspeed);
        case 18:
            return makeChannel(w.wind_gust_dir1minute, w.got_winddirection);
        case 19:
            return makeChannel(w.wind_gust_dir5minute, w.got_winddirection);
        case 20:
            return makeChannel(w.wind_gust_dir10minute, w.got_winddirection);
        case 21:
            return makeChannel(w.wind_gust_dir15minute, w.got_winddirection);
        case 22:
        case 23:
        case 24: {
            const SensorValue& t = w.T1toT8[channel - 22];
            return makeChannel(t.value, t.valid);
        }
        case 25:
        case 26:
        case 27: {
            const SensorValue& h = w.H1toH8[channel - 25];
            return makeChannel(h.value, h.valid);
        }
        case 28:
            return makeChannel(static_cast<float>(w.good_comms), true);
        case 29:
            return makeChannel(static_cast<float>(w.bad_comms), true);
        case 30:
            return makeChannel(static_cast<float>(checksum_errors.load()), true);
        case 31:
            return makeChannel(static_cast<float>(w.implausible_data), true);
        default:
            break;
    }
    if (myController)
        myController->logString(
            localised("FrameSerialDriver driver - Get channel value hit default!"));
    return ChannelData{};
}

// --- The preferences window -----------------------------------------------------------

void FrameSerialDriver::showPrefs() {
    openHWSetupWindow968(this);
}
