#include "core/sampling/SamplingCycle.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <string>
#include <utility>

#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/sampling/SamplingCycleHost.h"
#include "core/stationhost/StationPlugInManager.h"
#include "core/tools/ToolManagerDataLookup.h"
#include "platform/Defaults.h"
#include "platform/QMMiscLib.h"
#include "platform/SettingsCatalogue.h"
#include "store/QNDDataManager.h"
#include "store/ReadingToStore.h"
#include "store/WeatherAlgorithms.h"

namespace {

constexpr int kLocations = 3;
constexpr int kDecodersPerLocation = 3;
constexpr int kDocsVersion = 9;

QString tr(const char* text) {
    return QCoreApplication::translate("SamplingCycle", text);
}

/// A text that lives in the string table under a short key only; our own wording
/// stands in when the table has no entry for it.
QString keyed(const char* key, const char* wording) {
    const QString text = QCoreApplication::translate("SamplingCycle", key);
    return text == QLatin1String(key) ? QString::fromUtf8(wording) : text;
}

}  // namespace

SamplingCycle::SamplingCycle(SamplingCycleHost& host, qnd::Defaults* defaults)
    : host_(host), defaults_(defaults) {}

qnd::Defaults& SamplingCycle::settings() const {
    return defaults_ ? *defaults_ : qnd::Defaults::standard();
}

QString SamplingCycle::decoderName(int location, int decoder) const {
    static constexpr qnd::setting::Family<QString> kKeys[kDecodersPerLocation] = {
        qnd::setting::LocationdecoderName, qnd::setting::LocationdecoderName2,
        qnd::setting::LocationdecoderName3};
    return settings().get(kKeys[decoder](location + 1));
}

QString SamplingCycle::sourceAddress(int location, int decoder) const {
    static constexpr qnd::setting::Family<QString> kKeys[kDecodersPerLocation] = {
        qnd::setting::Location_URL, qnd::setting::Location_URL2, qnd::setting::Location_URL3};
    return settings().get(kKeys[decoder](location + 1));
}

bool SamplingCycle::locationInUse(int location) const {
    return settings().get(qnd::setting::LocationInUse(location + 1));
}

void SamplingCycle::log(const QString& text) {
    host_.log().do_log_entry(text);
}

void SamplingCycle::logNoSpeech(const QString& text) {
    host_.log().do_log_entry_no_speech(text);
}

double SamplingCycle::now() const {
    return host_.timeBase().getCoreCurrentTimeSinceReferenceDate();
}

// ---- Entry points ----

void SamplingCycle::update_weather() {
    // A call from another thread (a script, a worker) runs on the main thread, where
    // the windows the cycle updates live.
    mainThread_.run([this] { startCycle(); });
}

void SamplingCycle::weather_is_ready() {
    mainThread_.run([this] { decoderAnswered(); });
}

void SamplingCycle::setImmediateDecoderUpdate() {
    location2_last_fetch_time_ = 0.0;
    location3_last_fetch_time_ = 0.0;
}

void SamplingCycle::startCycle() {
    if (fetching_weather_) return;
    fetching_weather_ = true;
    qnd::Defaults& s = settings();
    if (s.get(qnd::setting::docsVersion) != kDocsVersion) {
        // Offered until answered: a user who quits with the question still open is
        // asked again at the next launch.
        host_.checkReadManual([&s] { s.set(qnd::setting::docsVersion, kDocsVersion); });
    }
    if (!s.get(qnd::setting::locationSet)) host_.checkLocationSet();
    get_weather(0);
}

void SamplingCycle::decoderAnswered() {
    // Only a fetch this cycle started is waited for; a stray hand-back would run a
    // location's step twice.
    if (!waiting_for_decoder_) {
        QNDLog(QStringLiteral(
            "Sampling: a decoder reading arrived while none was awaited; it is not stored."));
        return;
    }
    waiting_for_decoder_ = false;
    SampleReading reading = host_.decoderLookup().get_latest_weather();
    // Decoder tools report no extra sensors.
    for (SensorValue& s : reading.T1toT8) s = {0.0f, false};
    for (SensorValue& s : reading.H1toH8) s = {0.0f, false};
    for (SensorValue& s : reading.Sm1toSm4) s.valid = false;
    for (SensorValue& s : reading.Lw1toLw4) s.valid = false;
    for (SensorValue& s : reading.St1toSt4) s.valid = false;
    for (SensorValue& s : reading.Lt1toLt4) s.valid = false;
    update_weather1(reading, false);
}

// ---- One step ----

void SamplingCycle::get_weather(int step) {
    current_fetch_step_ = step;
    current_location_ = step / kDecodersPerLocation;
    current_decoder_ = step % kDecodersPerLocation;

    qnd::Defaults& s = settings();
    if (s.get(qnd::setting::webPageMasterSwitch) && s.get(qnd::setting::webCamEnabled) &&
        s.get(qnd::setting::webCamLocationMenu) == current_location_ &&
        !s.get(qnd::setting::remoteWebCam)) {
        host_.getWebVideoFrame();
    }

    // Without a station nothing is sampled, and the cycle stays in progress so that
    // no later one starts either.
    if (!host_.haveStation() || !host_.stationHost()) return;

    stopOtherSpinners(current_location_);
    if (!locationInUse(current_location_)) {
        get_next_weather();
        return;
    }
    dataManager_ = host_.dataManager(current_location_);
    if (!dataManager_) {
        log(tr("Location %1 has no data store; it is not sampled.").arg(current_location_ + 1));
        get_next_weather();
        return;
    }
    if (current_location_ == 1 || current_location_ == 2) {
        const double last =
            current_location_ == 1 ? location2_last_fetch_time_ : location3_last_fetch_time_;
        if (now() - last < kInternetInterval_s) {
            get_next_weather();
            return;
        }
    }
    host_.setLookupProgress(current_location_, true);

    const QString name = s.get(qnd::setting::Location(current_location_ + 1));
    const QString decoder = decoderName(current_location_, current_decoder_);
    if (decoder.isEmpty()) {
        tryBackupDecoder();
        return;
    }

    flags_.temperature = false;
    flags_.dewpoint = false;
    flags_.pressure = false;
    flags_.rain_rate = false;
    flags_.windspeed = false;
    flags_.rh = false;

    if (s.get(qnd::setting::HWLocation) == current_location_) {
        const QString fetching = tr("Fetching data from weather station...");
        logNoSpeech(fetching);
        host_.setStatusBarText(fetching);
        const SampleReading reading = host_.stationHost()->getLatestWeather();
        if (waitForNewerStationReading(reading)) return;
        update_weather1(reading, true);
        return;
    }
    log(tr("---Fetching weather data for %1 using %2---").arg(name, decoder));
    host_.setStatusBarText(tr("Fetching data for %1").arg(name));
    waiting_for_decoder_ = true;
    host_.decoderLookup().fetchWeather(sourceAddress(current_location_, current_decoder_), decoder);
}

bool SamplingCycle::waitForNewerStationReading(const SampleReading& reading) {
    // A driver without a good reading yet has no time. Data old enough to be stale
    // have their own course: the readiness checks wait for the station, then the
    // comms failure.
    if (waited_for_station_ || reading.time_of_last_write <= 0.0) return false;
    const double age_s = now() - reading.time_of_last_write;
    if (age_s < kUnrefreshedAfter_s || !host_.stationHost()->getCommsFlag()) return false;
    // Once per sample: a link gone silent costs each sample this one wait, and the
    // readiness checks after it are those of any sample.
    waited_for_station_ = true;
    fetching_weather_ = false;
    log(tr("Waiting for a new reading from the station: the last one is %1 s old. Trying "
           "again in %2 seconds.")
            .arg(static_cast<qint64>(std::floor(age_s)))
            .arg(kRetryDelay_s));
    host_.timeBase().rescheduleInNSecs(kRetryDelay_s);
    return true;
}

void SamplingCycle::copyFlags(const SampleReading& r) {
    flags_.temperature = r.got_temperature;
    flags_.dewpoint = r.got_dewpoint;
    flags_.pressure = r.got_pressure;
    flags_.rain_rate = r.got_precipitation;
    flags_.total_rain = r.got_total_rain;
    flags_.windspeed = r.got_windspeed;
    flags_.rh = r.got_rh;
    flags_.internal_temperature = r.got_internal_temperature;
    flags_.internal_humidity = r.got_internal_humidity;
    copyOptionalFlags(r);
}

void SamplingCycle::copyOptionalFlags(const SampleReading& r) {
    flags_.winddirection = r.got_winddirection;
    flags_.gust = r.got_windgust;
    flags_.solar_radiation = r.got_solar_radiation;
    flags_.uv_index = r.got_uv_index;
}

std::uint16_t SamplingCycle::absentQuantities() const {
    std::uint16_t absent = 0;
    const auto lacks = [&absent](bool given, SampleField field) {
        if (!given) absent |= DMSample::bit(field);
    };
    lacks(flags_.windspeed, SampleField::WindSpeed);
    lacks(flags_.winddirection, SampleField::WindDirection);
    lacks(flags_.gust, SampleField::Gust);
    // Worked out from the temperature and the wind speed, else only a default.
    lacks(flags_.temperature && flags_.windspeed, SampleField::WindChill);
    // The source's own, or worked out from the temperature and the dew point.
    lacks(flags_.rh || (flags_.temperature && flags_.dewpoint), SampleField::Humidity);
    lacks(flags_.internal_temperature, SampleField::IndoorTemperature);
    lacks(flags_.internal_humidity, SampleField::IndoorHumidity);
    lacks(flags_.solar_radiation, SampleField::Solar);
    lacks(flags_.uv_index, SampleField::UV);
    return absent;
}

bool SamplingCycle::checkStationReadiness(const SampleReading& reading) {
    if (hw_fetch_try_ >= kReadinessChecks) {
        // The checks are used up: the sample is stored with what there is.
        copyFlags(reading);
        const QString givenUp = tr(
            "***WARNING*** QND was not able to fetch all the weather data from the hardware after "
            "repeated tries.");
        log(givenUp);
        sendSensorFailureMail();
        hw_fetch_try_ = 0;
        if (!host_.stationHost()->getCommsFlag()) {
            host_.force_redraw(false);
            host_.setLookupProgress(current_location_, false);
            const QString commsFailure = tr(
                "Not entering data - station comms failure, please check station and reboot QND.");
            log(commsFailure);
            waited_for_station_ = false;
            fetching_weather_ = false;
            return false;
        }
        return true;
    }
    ++hw_fetch_try_;
    copyFlags(reading);
    if (flags_.temperature && flags_.dewpoint && flags_.pressure && flags_.rain_rate &&
        flags_.total_rain && flags_.windspeed && flags_.rh) {
        hw_fetch_try_ = 0;
        return true;
    }
    if (!flags_.temperature) log(tr("Temperature not ready..."));
    if (!flags_.dewpoint) log(tr("Dewpoint not ready..."));
    if (!flags_.pressure) log(tr("Pressure not ready..."));
    if (!flags_.rain_rate) log(tr("Precipitation rate not ready..."));
    if (!flags_.total_rain) log(tr("Rain count not ready..."));
    if (!flags_.windspeed) log(tr("Wind speed not ready..."));
    if (!flags_.rh) log(tr("External rh not ready..."));
    rescheduleFetchInAFewSecs();
    return false;
}

void SamplingCycle::sendSensorFailureMail() {
    qnd::Defaults& s = settings();
    if (!s.get(qnd::setting::sendAdminEmail)) return;
    const double t = now();
    if (!(t - last_sensor_email_time_ > kSensorMailInterval_s)) return;
    // The day starts now even when nothing named below is missing.
    last_sensor_email_time_ = t;
    QNDLog(QStringLiteral("QND: sensor failure - sending admin email."));
    QString body = tr("QND sensor failure at sample time");
    bool missing = false;
    const auto name = [&](bool valid, const char* text) {
        if (valid) return;
        body += tr(text);
        missing = true;
    };
    name(flags_.temperature, "external temperature");
    name(flags_.pressure, "pressure");
    name(flags_.total_rain, "precipitation");
    name(flags_.windspeed, "wind");
    name(flags_.rh, "external humidity");
    name(flags_.internal_temperature, "internal temperature");
    name(flags_.internal_humidity, "internal humidity");
    if (!missing) return;
    const bool sent =
        host_.sendEmail(tr("QND Admin Alert (Sensor Failure)"), body, s.get(qnd::setting::Email1));
    QNDLog(sent ? QStringLiteral("QND: Sensor failure admin email sent.")
                : QStringLiteral("QND: Sensor failure admin email failed."));
}

void SamplingCycle::update_weather1(const SampleReading& reading, bool station) {
    if (station && !checkStationReadiness(reading)) return;

    SamplingWorkingValues& v = values_;
    v.temperature = reading.temperature_in_C;
    v.dewpoint = reading.dewpoint_in_C;
    v.pressure = reading.pressure_in_MB;
    // The station's highest rain rate since the last sample, not the rate of the
    // moment: a short burst between samples is not lost.
    v.precipitation =
        station ? host_.stationHost()->getAndResetHighestRainRate() : reading.precipitation_in_mm;
    v.total_rain_in_mm = reading.total_rain_in_mm;
    v.windspeed =
        current_location_ == 0 ? reading.average_windspeed_in_KMH : reading.windspeed_in_KMH;
    v.gust_15mins = reading.windgust_in_KMH_15_mins;
    v.internal_temperature = reading.int_temperature_in_C;
    v.internal_humidity = reading.int_humidity;
    v.solar_radiation = reading.solar_radiation_WM2;
    v.uv_index = reading.uv_index;
    v.winddirection = reading.winddirection_in_degrees;
    v.rh = static_cast<float>(reading.ext_rh);
    if (!station) {
        flags_.temperature = reading.got_temperature;
        flags_.dewpoint = reading.got_dewpoint;
        flags_.pressure = reading.got_pressure;
        flags_.rain_rate = reading.got_precipitation;
        flags_.windspeed = reading.got_windspeed;
        flags_.rh = reading.got_rh;
        flags_.internal_temperature = reading.got_internal_temperature;
        flags_.internal_humidity = reading.got_internal_humidity;
        copyOptionalFlags(reading);
        // Decoder tools report no rain counter: the minute is stored without one
        // rather than with whatever the record or the station last held.
        flags_.total_rain = false;
    }
    host_.set_current_conditions_str(current_location_, reading.current_conditions.text());

    v.windchill = flags_.temperature && flags_.windspeed
                      ? WeatherAlgorithms::calcWindChillInC(v.temperature, v.windspeed)
                      : 10.0f;
    if (!flags_.rh) {
        v.rh = flags_.temperature && flags_.dewpoint
                   ? WeatherAlgorithms::calcRHInC(v.temperature, v.dewpoint)
                   : 50.0f;
    }

    if (!flags_.temperature && !flags_.dewpoint && !flags_.pressure && !flags_.windspeed &&
        current_decoder_ < kDecodersPerLocation - 1 && tryBackupSource()) {
        return;
    }

    if (current_location_ == 2) location3_last_fetch_time_ = now();
    if (current_location_ == 1) location2_last_fetch_time_ = now();

    process_weather(reading);
}

bool SamplingCycle::tryBackupSource() {
    ++current_decoder_;
    ++current_fetch_step_;
    if (decoderName(current_location_, current_decoder_).isEmpty()) {
        if (current_decoder_ != 1) return false;
        ++current_decoder_;
        ++current_fetch_step_;
        if (decoderName(current_location_, current_decoder_).isEmpty()) return false;
    }
    log(keyed("BackupDecode", "Trying the next weather source for this location..."));
    get_weather(current_fetch_step_);
    return true;
}

// ---- Storing ----

void SamplingCycle::noteClockStepBack() {
    const double t = now();
    const double last = std::exchange(last_store_time_, t);
    // A step back within the last stored minute touches nothing a second reading in
    // that minute would not.
    if (last <= 0.0 || std::floor(t / 60.0) >= std::floor(last / 60.0)) return;
    const auto local = [](double seconds) {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(seconds * 1000.0)))
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    log(tr("The clock was set back: it reads %1, %2 seconds before the last reading stored "
           "at %3. The minutes stored from now until then are replaced one by one by the "
           "readings taken as the clock passes them again.")
            .arg(local(t))
            .arg(static_cast<qint64>(std::round(last - t)))
            .arg(local(last)));
}

void SamplingCycle::storeReading(const SampleReading& reading, std::uint16_t absent) {
    const SamplingWorkingValues& v = values_;
    ReadingToStore r;
    r.temperature = v.temperature;
    r.dewpoint = v.dewpoint;
    r.windchill = v.windchill;
    r.rh = v.rh;
    r.pressure = v.pressure;
    r.windspeed = v.windspeed;
    r.winddirection = v.winddirection;
    r.precipitation = v.precipitation;
    r.total_rain_in_mm = v.total_rain_in_mm;
    r.windgust = v.gust_15mins;
    r.int_temperature = v.internal_temperature;
    r.int_humidity = v.internal_humidity;
    r.solar_radiation = v.solar_radiation;
    r.uv = v.uv_index;
    const QString conditions = host_.get_current_str(current_location_);
    if (!conditions.isEmpty()) r.conditions = conditions.toStdString();
    // What the station said at an earlier minute is no reading of this one: stored as
    // its copy, it gives way to the station's archive once the link is back.
    const bool copy = isUnrefreshedStationReading(reading);
    r.validation = copy ? kSynthesizedSample : kGoodSample;
    if (!copy && reading.time_of_last_write > 0.0)
        last_fresh_station_update_ = reading.time_of_last_write;
    // What the source did not give was filled in from the last known value or a
    // default: it is stored, but nobody measured it now.
    const auto filledIn = [&r](bool given, SampleField field) {
        if (!given) r.filled |= DMSample::bit(field);
    };
    filledIn(flags_.temperature, SampleField::Temperature);
    filledIn(flags_.dewpoint, SampleField::DewPoint);
    filledIn(flags_.pressure, SampleField::Pressure);
    r.absent = absent;
    r.save_data = true;
    r.extras = stationExtras(reading);
    noteClockStepBack();
    dataManager_->insert_reading(r);
}

bool SamplingCycle::isUnrefreshedStationReading(const SampleReading& reading) const {
    // Only a station reading carries the driver's time. One the driver took after the
    // last reading stored is a copy too once the sample has waited for a newer one in
    // vain: the driver read it before the program stood still, or before the link went
    // silent.
    const double updated = reading.time_of_last_write;
    if (updated <= 0.0 || (updated != last_fresh_station_update_ && !waited_for_station_))
        return false;
    return now() - updated >= kUnrefreshedAfter_s;
}

void SamplingCycle::process_weather(const SampleReading& reading) {
    SamplingWorkingValues& v = values_;
    // Taken before the wind speed below stands in for a missing one: what the source
    // did not give is stored as absent, never as a measured 0.
    const std::uint16_t absent = absentQuantities();
    if (!flags_.rain_rate) v.precipitation = -1.0f;
    if (!flags_.total_rain) v.total_rain_in_mm = -1.0f;
    if (!flags_.windspeed) {
        v.windspeed = 0.0f;
        flags_.windspeed = true;
    }
    const auto logLine = [this](const QString& text) { log(text); };

    if (flags_.temperature && flags_.dewpoint && flags_.pressure) {
        fixUpData(v, logLine);
        host_.checkForNewRecord(v.temperature, v.dewpoint, v.windchill, v.pressure, v.gust_15mins,
                                v.precipitation, current_location_);
        first_sample_taken_.store(true);
        samplingInProgress_.store(true);
        storeReading(reading, absent);
        afterStore([this] {
            samplingInProgress_.store(false);
            host_.updateStatistics(current_location_);
            QNDReady_.store(true);
            host_.speak_weather(current_location_);
            logNoSpeech(sampleLine(false));
            finishLocation();
        });
    } else if (flags_.temperature || flags_.dewpoint || flags_.pressure) {
        if (!flags_.temperature) {
            v.temperature = dataManager_->get_current_temperature();
            log(tr("Error: Didn't get temperature, using last known or default."));
        }
        if (!flags_.dewpoint) {
            v.dewpoint = dataManager_->get_current_dewpoint();
            log(tr("Error: Didn't get dew point, using last known or default."));
        }
        if (!flags_.pressure) {
            v.pressure = dataManager_->get_current_pressure();
            if (v.pressure < 10.0f) v.pressure = 1000.0f;
            log(tr("Error: Didn't get pressure, using last known or default."));
        }
        // A missing rain rate says nothing about the rain counter: a valid counter
        // is stored as it is (a 0 would read as the whole counter falling as rain at
        // the next sample), and a missing one is already marked not known.
        fixUpData(v, logLine);
        storeReading(reading, absent);
        afterStore([this] {
            log(sampleLine(true));
            host_.speak_weather(current_location_);
            finishLocation();
        });
    } else {
        noteClockStepBack();
        dataManager_->insert_synth_data(true);
        log(tr("Error: Didn't get pressure, dewpoint, temperature, windspeed or direction."));
        log(tr("Couldn't fetch data from server. Data not valid."));
        finishLocation();
    }
}

void SamplingCycle::afterStore(std::function<void()> next) {
    // A store that fills a gap from the station's archive ends once the archive has
    // answered and the minutes are merged; the cycle goes on from there, as it would
    // after a store that took that long, and no other cycle starts meanwhile.
    dataManager_->whenCaughtUp([alive = std::weak_ptr<void>(alive_), next = std::move(next)] {
        if (alive.lock()) next();
    });
}

void SamplingCycle::finishLocation() {
    host_.updateDataServerMinMax();
    host_.enableDataViewer();
    host_.force_redraw(false);
    stopAllSpinners();
    get_next_weather();
}

QString SamplingCycle::sampleLine(bool filled) {
    QNDDataManager& dm = *dataManager_;
    const CurrentValues c = dm.currentValues();
    QLocale locale;
    // Whole numbers as a format's integer shows them: no thousands separator.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto whole = [&](float value, DataTypeCode code) {
        const float shown = QMMiscLib::QMroundf(static_cast<float>(dm.convert(value, code)));
        return locale.toString(static_cast<int>(shown));
    };
    const QString temperature = whole(c.temperature, DataType::Temperature);
    const QString dewpoint = whole(c.dewpoint, DataType::Dewpoint);
    const QString windchill = whole(c.windchill, DataType::WindChill);
    const QString pressure = whole(c.pressure, DataType::Pressure);
    const QString windspeed = whole(c.windspeed, DataType::WindSpeed);
    const QString degrees = locale.toString(static_cast<double>(values_.winddirection), 'f', 0);
    const QString conditions = host_.get_current_str(current_location_);
    const QString tUnit = host_.getUnitsString(DataType::Temperature);
    const QString dUnit = host_.getUnitsString(DataType::Dewpoint);
    const QString cUnit = host_.getUnitsString(DataType::WindChill);
    const QString pUnit = host_.getUnitsString(DataType::Pressure);
    const QString sUnit = host_.getUnitsString(DataType::WindSpeed);

    if (filled) {
        return keyed("data2",
                     "Temperature %1%2, dew point %3%4, pressure %5 %6, wind %7 %8 from %9°, %10")
            .arg(temperature, tUnit, dewpoint, dUnit, pressure, pUnit, windspeed, sUnit, degrees,
                 conditions);
    }
    QNDDataManager* station = host_.dataManager(0);
    const int directionUnits = (station ? station : &dm)->get_units(DataType::WindDirection);
    if (directionUnits == 0) {
        return keyed("data1",
                     "Temperature %1%2, dew point %3%4, wind chill %5%6, pressure %7 %8, wind %9 "
                     "%10 from %11°, %12")
            .arg(temperature, tUnit, dewpoint, dUnit, windchill, cUnit, pressure, pUnit, windspeed,
                 sUnit, degrees, conditions);
    }
    const QString compass =
        host_.getDirectionAsCompassMoreEnglish(values_.winddirection, directionUnits);
    return keyed("data3",
                 "Temperature %1%2, dew point %3%4, wind chill %5%6, pressure %7 %8, wind %9 %10 "
                 "from %11, %12")
        .arg(temperature, tUnit, dewpoint, dUnit, windchill, cUnit, pressure, pUnit, windspeed,
             sUnit, compass, conditions);
}

// ---- Moving on ----

void SamplingCycle::tryBackupDecoder() {
    ++current_decoder_;
    ++current_fetch_step_;
    if (current_decoder_ == 1) {
        if (!decoderName(current_location_, 1).isEmpty()) {
            get_weather(current_fetch_step_);
            return;
        }
        ++current_decoder_;
        ++current_fetch_step_;
    }
    if (current_decoder_ == 2 && !decoderName(current_location_, 2).isEmpty()) {
        get_weather(current_fetch_step_);
        return;
    }
    // No source of this location is left: it has no sample in this cycle.
    get_next_weather();
}

void SamplingCycle::get_next_weather() {
    current_fetch_step_ = kDecodersPerLocation * (current_location_ + 1);
    if (current_fetch_step_ < kLocations * kDecodersPerLocation) {
        get_weather(current_fetch_step_);
        return;
    }
    host_.force_redraw(true);
    host_.weatherSync();
    host_.check_email_test();
    waited_for_station_ = false;
    fetching_weather_ = false;
}

void SamplingCycle::rescheduleFetchInAFewSecs() {
    fetching_weather_ = false;
    log(tr("Weather data not ready - retrying in 10 seconds."));
    host_.timeBase().rescheduleInNSecs(kRetryDelay_s);
}

void SamplingCycle::stopOtherSpinners(int location) {
    for (int other = 0; other < kLocations; ++other) {
        if (other != location) host_.setLookupProgress(other, false);
    }
}

void SamplingCycle::stopAllSpinners() {
    for (int location = 0; location < kLocations; ++location) {
        host_.setLookupProgress(location, false);
    }
}
