#include "drivers/TablePageDriver/TablePageDriver.h"

#include <QCoreApplication>

#include "drivers/TablePageDriver/TablePage.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

// Opens a new preferences window on the driver (HWSetupWindowTablePageDriver.cpp),
// so that the driver's own code needs no widget header.
void openHWSetupWindowTablePageDriver(TablePageDriver* driver);

namespace {

constexpr char kBundle[] = "TablePageDriver";
constexpr int kFetchAttempts = 6;
constexpr int kWindErrorLogEvery = 300;

// The publishing checks' windows.
constexpr float kMinTemperature_C = -150.0f;
constexpr float kMinWindSpeed_kmh = -1.0f;
constexpr float kMaxWindSpeed_kmh = 180.0f;
constexpr float kMinDirection_deg = -1.0f;
constexpr float kMaxDirection_deg = 361.0f;
constexpr float kMinPressure_hPa = 800.0f;
constexpr float kMaxPressure_hPa = 1500.0f;
constexpr float kMaxSolar_WM2 = 1800.0f;
constexpr float kMinRainRate = -1.0f;
constexpr float kMaxRainRate = 18000.0f;
constexpr float kDewPointLimit_C = 200.0f;
constexpr float kMinWindChill_C = -500.0f;
constexpr float kMaxWindChill_C = 100.0f;
constexpr float kNoTotal_mm = -1.0f;

bool inDirectionWindow(float deg) {
    return deg > kMinDirection_deg && deg < kMaxDirection_deg;
}

// The rain rate.
constexpr double kSecondsPerHour = 3600.0;
constexpr double kFirstDischarge_s = 60.0;
constexpr double kNextDischarge_s = 15.0;
constexpr float kLowestDecayingRate = 0.4f;

}  // namespace

TablePageDriver::TablePageDriver()
    : TablePageDriver(std::make_unique<tablepage::HttpPageFetcher>()) {}

TablePageDriver::TablePageDriver(std::unique_ptr<tablepage::PageFetcher> fetcher)
    : StationDriverSkeleton(kBundle),
      mySerialDriver(std::make_unique<TablePageDriverSerialComms>(std::move(fetcher))) {
    // A calm start seeds the 15-minute gust too.
    setGustSeeding(GustWindows::Seeding::AllFour);
}

TablePageDriver::~TablePageDriver() = default;

QString TablePageDriver::text(const char* key) {
    return QCoreApplication::translate(kBundle, key);
}

// --- StationPlugInProtocol ----------------------------------------------------

QString TablePageDriver::getName() const {
    return QStringLiteral("TablePageDriver (Web)");
}

void TablePageDriver::initWithQND(StationPlugInManagerAPI* host) {
    StationDriverSkeleton::initWithQND(host);
    if (myController) myController->logString(text("TablePageDriver driver initialising."));
}

bool TablePageDriver::testForStation(const QString& path) {
    return mySerialDriver->testForStation(path);
}

std::int32_t TablePageDriver::initialiseComms(const QString& path) {
    // Kept whatever the outcome, so that the cycle keeps trying.
    stationURL_ = tablepage::stationUrl(path);
    const qnd::Status status = tablepage::readStationPage(mySerialDriver->fetcher(), stationURL_,
                                                          tablepage::kConnectAttempts);
    if (!status.ok()) {
        if (myController) myController->logString(status.message());
        return -1;
    }
    return 1;
}

void TablePageDriver::prepareToRun() {
    first_rain = true;
    getAndResetHighestRainRate();
    startMachinery(false);  // gust windows start now, first speed and direction
    if (myController) myController->logString(text("TablePageDriver Driver Running."));
}

std::uint32_t TablePageDriver::getNumberOfChannels() const {
    return static_cast<std::uint32_t>(channels().size());
}

QString TablePageDriver::getChannelName(std::int32_t channel) const {
    const Channel* c = channelAt(channels(), channel);
    if (!c) return {};
    if (c->type == ChannelType::SolarRadiation)
        return QString::fromLatin1(c->name_key);  // never translated
    return text(c->name_key);
}

ChannelType TablePageDriver::getChannelType(std::int32_t channel) const {
    if (const Channel* c = channelAt(channels(), channel)) return c->type;
    if (myController)
        myController->logString(text("TablePageDriver - Get channel type hit default!"));
    return ChannelType::OutOfRange;
}

ChannelData TablePageDriver::getChannelData(std::int32_t channel) const {
    if (const Channel* c = channelAt(channels(), channel)) return c->read(*this, hw_weather);
    if (myController) {
        myController->logString(
            mainLocalised("TablePageDriver driver - Get channel value hit default! Chan requested "
                          "was %i, max is 23.")
                .replace(QStringLiteral("%i"), QString::number(channel)));
    }
    return ChannelData{};
}

void TablePageDriver::updateData() {
    sequentialUpdateData();
    // A direction the page did not give, or one the publishing check refuses, does
    // not pull the integrated one: a far-off value taken while the integrator starts
    // would be the average for good, as one turn is taken off a cycle at most.
    if (davis_weather.got_winddirection &&
        inDirectionWindow(davis_weather.winddirection_in_degrees))
        integratorUpdate(davis_weather);
    rainTick();
}

void TablePageDriver::showPrefs() {
    openHWSetupWindowTablePageDriver(this);
}

// --- The cycle ----------------------------------------------------------------

void TablePageDriver::get_loop_monitor() {
    qnd::Status failure;
    for (int attempt = 0; attempt < kFetchAttempts; ++attempt) {
        const double asked_at = now();
        const qnd::Result<QByteArray> page = mySerialDriver->fetcher().fetch(QUrl(stationURL_));
        const double read_at = now();
        if (!page.ok()) {
            failure = page.status;
            continue;
        }
        // A page that waited in the socket through a stop of the program is the
        // station's page of before the stop: read again, never decoded.
        if (answerCameLate(asked_at, read_at)) {
            failure = qnd::Status::ioError(
                text("The station's page came too late to be the weather of now; it is read "
                     "again at the next update."));
            continue;
        }
        if (myController) {
            tablepage::decodePage(tablepage::pageText(page.value), davis_weather, *myController);
        }
        updateTimeOfLastSample(read_at);
        last_fetch_failure_.clear();
        return;
    }
    davis_weather.got_comms = false;
    logFetchFailure(failure);
}

void TablePageDriver::logFetchFailure(const qnd::Status& status) {
    // Once for a run of cycles failing the same way, not every 3 seconds.
    if (status.message() == last_fetch_failure_) return;
    last_fetch_failure_ = status.message();
    if (myController) myController->logString(status.message());
}

void TablePageDriver::clearPublishedFlags() {
    WeatherReading& h = hw_weather;
    h.got_ext_temperature = false;
    h.got_ext_hum = false;
    h.got_dewpoint = false;
    h.got_rel_pressure = false;
    h.got_precipitation_per_hour = false;
    h.got_total_rain = false;
    h.got_windspeed = false;
    h.got_winddirection = false;
    h.got_windchill = false;
    h.got_solar_radiation = false;
}

void TablePageDriver::sequentialUpdateData() {
    if (stationURL_.isEmpty()) {
        clearPublishedFlags();
        return;
    }
    get_loop_monitor();
    if (!davis_weather.got_comms) {
        clearPublishedFlags();
        ++hw_weather.bad_comms;
        return;
    }
    checkAndPublish();
    keepGusts();
    ++hw_weather.good_comms;
}

void TablePageDriver::countSensorError(std::int32_t* fail_counter) {
    ++hw_weather.implausible_data;
    if (fail_counter) ++*fail_counter;
}

void TablePageDriver::checkAndPublish() {
    const WeatherReading& d = davis_weather;
    WeatherReading& h = hw_weather;

    // Every check also asks the decoder's flag: a quantity the page did not give
    // (or gave as no number) is not published, whatever its stand-in value.
    if (d.got_ext_temperature && d.ext_temperature_in_C > kMinTemperature_C &&
        passesSpikeRule(d.ext_temperature_in_C, spike_temperature_)) {
        h.ext_temperature_in_C = d.ext_temperature_in_C;
        h.got_ext_temperature = true;
        spike_temperature_ = {d.ext_temperature_in_C, true};
    } else {
        h.got_ext_temperature = false;
        countSensorError(&ext_temp_sensor_fails);
    }

    if (d.got_windspeed && d.windspeed_in_KMH > kMinWindSpeed_kmh &&
        d.windspeed_in_KMH < kMaxWindSpeed_kmh) {
        h.windspeed_in_KMH = d.windspeed_in_KMH;
        h.got_windspeed = true;
        // The page gives no average and the driver keeps none.
        h.average_windspeed_in_KMH = d.average_windspeed_in_KMH;
        h.got_average_windspeed = true;
    } else {
        h.got_windspeed = false;
        countSensorError(&windspeed_sensor_fails);
    }

    if (d.got_winddirection && inDirectionWindow(d.winddirection_in_degrees)) {
        h.winddirection_in_degrees = d.winddirection_in_degrees;
        h.got_winddirection = true;
        h.average_winddirection = d.average_winddirection;  // the integrator keeps it there
        first_wind_dir = false;
    } else {
        h.got_winddirection = false;
        h.got_windspeed = false;
        logInvalidDirection();
        countSensorError(&winddirection_sensor_fails);
    }

    if (d.got_rel_pressure && d.rel_pressure_in_MB > kMinPressure_hPa &&
        d.rel_pressure_in_MB < kMaxPressure_hPa) {
        h.rel_pressure_in_MB = d.rel_pressure_in_MB;
        h.got_rel_pressure = true;
    } else {
        h.got_rel_pressure = false;
        countSensorError(&pressure_sensor_fails);
    }

    if (d.got_solar_radiation && d.solar_radiation_WM2 >= 0.0f &&
        d.solar_radiation_WM2 <= kMaxSolar_WM2) {
        h.solar_radiation_WM2 = d.solar_radiation_WM2;
        h.got_solar_radiation = true;
    } else {
        h.got_solar_radiation = false;
        ++h.implausible_data;
    }

    if (d.precipitation_in_mm_per_hour > kMinRainRate &&
        d.precipitation_in_mm_per_hour < kMaxRainRate) {
        h.precipitation_in_mm_per_hour = d.precipitation_in_mm_per_hour;
        h.got_precipitation_per_hour = true;
        updateRainRatePeak(d.precipitation_in_mm_per_hour);
    } else {
        h.got_precipitation_per_hour = false;
        countSensorError(&precipitation_in_mm_per_hour_sensor_fails);
    }

    if (d.got_dewpoint && d.dewpoint_in_C > -kDewPointLimit_C &&
        d.dewpoint_in_C < kDewPointLimit_C && passesSpikeRule(d.dewpoint_in_C, spike_dewpoint_)) {
        h.dewpoint_in_C = d.dewpoint_in_C;
        h.got_dewpoint = true;
        spike_dewpoint_ = {d.dewpoint_in_C, true};
    } else {
        h.got_dewpoint = false;
    }

    if (d.got_windchill && d.windchill_in_C > kMinWindChill_C &&
        d.windchill_in_C < kMaxWindChill_C && h.got_winddirection &&
        passesSpikeRule(d.windchill_in_C, spike_windchill_)) {
        h.windchill_in_C = d.windchill_in_C;
        h.got_windchill = true;
        spike_windchill_ = {d.windchill_in_C, true};
    } else {
        h.got_windchill = false;
    }

    if (d.got_ext_hum && d.ext_humidity >= 0 && d.ext_humidity <= 100) {
        h.ext_humidity = d.ext_humidity;
        h.got_ext_hum = true;
    } else {
        h.got_ext_hum = false;
        countSensorError(&ext_hum_sensor_fails);
    }

    // The decoder's window: a wet station's total of thousands of mm is a total.
    if (d.got_precipitation_per_24hour && d.precipitation_in_mm_24hour >= 0.0f &&
        d.precipitation_in_mm_24hour <= tablepage::kMaxYearlyRain_mm) {
        h.precipitation_in_mm_24hour = d.precipitation_in_mm_24hour;
        h.got_precipitation_per_24hour = true;
        h.got_total_rain = true;
    } else {
        h.got_precipitation_per_24hour = false;
        h.got_total_rain = false;
    }
    h.total_rain_in_mm = d.total_rain_in_mm > kNoTotal_mm ? d.total_rain_in_mm : kNoTotal_mm;

    if (isFirstPass()) endFirstPass();
}

void TablePageDriver::keepGusts() {
    const WeatherReading& d = davis_weather;
    const WeatherReading& h = hw_weather;
    // The peaks follow the page's own speed, even one the checks refused; the
    // windows' maxima follow the published one. A page without a speed only ages
    // the windows.
    if (!d.got_windspeed) {
        updateGusts(nullptr);
        return;
    }
    // A gust is never given a direction the checks refuse (the marker of a missing
    // one, or a far-off value): it takes the last published direction instead.
    const float peak_dir = d.got_winddirection && inDirectionWindow(d.winddirection_in_degrees)
                               ? d.winddirection_in_degrees
                               : h.winddirection_in_degrees;
    const GustWindows::Sample sample{d.windspeed_in_KMH, peak_dir, h.windspeed_in_KMH,
                                     h.winddirection_in_degrees};
    updateGusts(&sample);
}

void TablePageDriver::logInvalidDirection() {
    if (qnd::Defaults::standard().get(qnd::setting::CWOPDontSendWind)) return;
    if (wind_error_count == 0 && myController) {
        myController->logString(
            text("TablePageDriverDriver: Invalid wind direction! Check anemometer, wiring, "
                 "connections and batteries (if applicable)."));
    }
    if (++wind_error_count >= kWindErrorLogEvery) wind_error_count = 0;
}

// --- Rain rate ----------------------------------------------------------------

void TablePageDriver::rainTick() {
    if (!hw_weather.got_total_rain) return;
    const float total = hw_weather.total_rain_in_mm;
    const double t = now();
    float& rate = davis_weather.precipitation_in_mm_per_hour;

    if (first_rain) {
        old_total_rain = total;
        first_rain = false;
        return;
    }
    if (total > old_total_rain) {
        if (!have_first_rain_click) {
            have_first_rain_click = true;
            rate = 0.0f;
        } else {
            const double since = t - last_rain_click_time;
            // A rise more than an hour after the last one says nothing of the rate;
            // nor does one at the same moment (or with the clock set back).
            if (since > 0.0 && since <= kSecondsPerHour) {
                rate = static_cast<float>(kSecondsPerHour / since * (total - old_total_rain));
                updateRainRatePeak(rate);
            }
        }
        last_rain_click_time = t;
        old_total_rain = total;
        discharge_time = t + kFirstDischarge_s;
        return;
    }
    if (t > discharge_time) {
        rate = rate >= kLowestDecayingRate ? rate - rate / 3.0f : 0.0f;
        discharge_time = t + kNextDischarge_s;
    }
}
