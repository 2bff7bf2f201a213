/*
 * Carries out the shared part of a driver's cycle: a reading is judged, settled into hw_weather
 * with its flag and counters, and the wind averages, gust windows and rain peak are updated from
 * accepted values. settle() is where an outcome becomes stored state, and the bad_comms count it
 * keeps is what beginCommsCheck() and endCommsCheck() compare around a cycle to decide on a comms
 * reset. startMachinery() sets the starting point of the gust windows and wind averages. Archive
 * fetches are held back separately through one hold time. The host pointer is tested before each
 * use, so the code also runs without a host.
 */
#include "drivers/skeleton/StationDriverSkeleton.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

constexpr std::int32_t kIntegratorCopies =
    10;  // calls that copy the direction before it integrates
constexpr float kSpikeLimit_deg = 10.0f;
constexpr std::int32_t kResetBalance = 10;  // the balance must exceed this for a reset
constexpr double kResetPause_s = 10.0;
constexpr int kDeleteLogTries = 10;

// Both subjects serve twice: as the key looked up for the mail's subject and, untranslated, as a
// console line. Changing the wording here loses the matching entry in a driver's string table.
constexpr const char* kAdviceSubject = "QND: Station Driver advice.";
constexpr const char* kFailureSubject = "!!!QND: Station Driver FAILURE!!!";

// Brings a turn into -180 (included) to +180 (excluded): the shortest turn for
// any difference of two directions, however the difference was formed.
float wrapTurn(float deg) {
    float t = std::fmod(deg + 180.0f, 360.0f);
    // fmod keeps the sign of its first operand, so a turn below -180 is still negative here. For
    // -340: fmod(-160, 360) is -160, this makes it 200, and the result is +20. A turn of exactly
    // 180 comes out as -180.
    if (t < 0.0f) t += 360.0f;
    return t - 180.0f;
}

}  // namespace

StationDriverSkeleton::StationDriverSkeleton(const char* bundle) : bundle_(bundle) {}

StationDriverSkeleton::~StationDriverSkeleton() = default;

std::uint32_t StationDriverSkeleton::interfaceVersion() const {
    return kStationPlugInInterfaceVersion;
}

void StationDriverSkeleton::initWithQND(StationPlugInManagerAPI* host) {
    myController = host;
}

void StationDriverSkeleton::prepareToRun() {
    startMachinery(true);
}

void StationDriverSkeleton::updateData() {
    // The readings come first so that the integrator moves towards this cycle's direction. It
    // steps in a cycle without a new direction too, towards the one still stored.
    sequentialUpdateData();
    integratorUpdate();
}

float StationDriverSkeleton::getAndResetHighestRainRate() {
    // Fetching and clearing are one atomic step. With a separate load and store, a peak raised
    // between the two would be wiped without the host having seen it.
    return highest_rain_rate.exchange(0.0f);
}

double StationDriverSkeleton::getTimeOfLastUpdate() const {
    return updateTime.load();
}

double StationDriverSkeleton::now() const {
    return clock_ ? clock_->now() : qnd::Clock::shared().now();
}

// --- Starting -----------------------------------------------------------------

void StationDriverSkeleton::startMachinery(bool clear_counters) {
    // Only the wind bookkeeping restarts here. The first-pass mark, the per-sensor fail counters,
    // the comms balance and the stored readings carry over.
    gust_windows_.start(now());
    first_wind_speed = true;
    first_wind_dir = true;
    integrator_start_count = 0;
    if (clear_counters) {
        hw_weather.good_comms = 0;
        hw_weather.bad_comms = 0;
        hw_weather.implausible_data = 0;
    }
}

// --- Checking a reading -------------------------------------------------------

bool StationDriverSkeleton::passesSpikeRule(float value, const SpikeReference& last) const {
    // Without an accepted value (a sensor that failed all through the first pass)
    // there is nothing to measure a spike against; comparing with the record's
    // untouched 0 would lock the quantity out for the rest of the run.
    if (first_pass_ || !last.valid) return true;
    // The limit itself fails: after an accepted 20.0, 29.9 passes and 30.0 does not. A NaN fails
    // as well, since the comparison is then false. The reference moves only when settle() accepts
    // a value, so a rejected one never becomes the new yardstick.
    return std::fabs(value - last.value) < kSpikeLimit_deg;
}

void StationDriverSkeleton::settle(ReadingOutcome outcome, float value, float& field, bool& flag,
                                   std::int32_t* fail_counter, SpikeReference* spike) {
    switch (outcome) {
        case ReadingOutcome::Accepted:
            // Stamped first: a stamp long after the last may set aside what is held,
            // never the value taken now.
            updateTimeOfLastSample();
            field = value;
            flag = true;
            ++hw_weather.good_comms;
            if (spike) *spike = SpikeReference{value, true};
            return;
        // A refused value touches no counter, so it counts neither against the sensor nor towards
        // a comms reset.
        case ReadingOutcome::Refused:
            flag = false;
            return;
        // The station did answer, so bad_comms stays as it is: a broken sensor alone must not
        // drive endCommsCheck() towards a reset.
        case ReadingOutcome::Implausible:
            flag = false;
            ++hw_weather.implausible_data;
            if (fail_counter) ++*fail_counter;
            return;
        // This count is what endCommsCheck() looks at. The sensor's own fail counter is left alone
        // because silence says nothing about the sensor.
        case ReadingOutcome::NoAnswer:
            flag = false;
            ++hw_weather.bad_comms;
            return;
    }
}

void StationDriverSkeleton::settle(ReadingOutcome outcome, std::int32_t value, std::int32_t& field,
                                   bool& flag, std::int32_t* fail_counter) {
    // The float overload does the flags, counters and stamp on a temporary copy. The integer is
    // then stored directly from `value`, because a float cannot hold every integer above 16777216
    // exactly.
    float stored = static_cast<float>(field);
    settle(outcome, static_cast<float>(value), stored, flag, fail_counter, nullptr);
    if (outcome == ReadingOutcome::Accepted) field = value;
}

ReadingOutcome StationDriverSkeleton::checkReading(double raw, bool passes, float& field,
                                                   bool& flag, std::int32_t* fail_counter,
                                                   SpikeReference* spike) {
    const ReadingOutcome outcome = judgeReading(raw, passes);
    settle(outcome, static_cast<float>(raw), field, flag, fail_counter, spike);
    return outcome;
}

void StationDriverSkeleton::updateTimeOfLastSample() {
    updateTimeOfLastSample(answerReadAt());
}

void StationDriverSkeleton::updateTimeOfLastSample(double read_at) {
    const double previous = updateTime.load();
    // A previous stamp of 0 means nothing has been accepted yet, so the first stamp is never taken
    // for a long gap. The hook runs before the store, so a driver that asks for the time of last
    // update inside it still gets the old one.
    if (previous != 0.0 && read_at - previous > kLateAnswer_s)
        readingsHeldTooLong(read_at - previous);
    updateTime.store(read_at);
}

bool StationDriverSkeleton::answerCameLate(double asked_at, double read_at) {
    const double waited_s = read_at - asked_at;
    // A wait of exactly 30 s still counts as in time, and so does a negative one, which appears
    // when the clock is set back between question and answer.
    if (waited_s <= kLateAnswer_s) return false;
    console(QStringLiteral("Station answer read %1 s after it was asked for: set aside")
                .arg(waited_s, 0, 'f', 0));
    if (myController)
        myController->logString(
            localised("The station's answer came %1 s after it was asked for: QND was stopped "
                      "or held up meanwhile, so it is not the weather of now and was set "
                      "aside.")
                .arg(waited_s, 0, 'f', 0));
    return true;
}

// --- Wind ---------------------------------------------------------------------

void StationDriverSkeleton::updateAverageWindSpeed(float speed_kmh) {
    if (first_wind_speed) {
        first_wind_speed = false;
        hw_weather.average_windspeed_in_KMH = speed_kmh;
    } else {
        // Each new speed weighs as much as all earlier ones together, so old values fade quickly:
        // 10, 20, 30 gives 10, then 15, then 22.5.
        hw_weather.average_windspeed_in_KMH =
            (hw_weather.average_windspeed_in_KMH + speed_kmh) * 0.5f;
    }
    hw_weather.got_average_windspeed = true;
}

void StationDriverSkeleton::updateAverageWindDirection(float direction_deg) {
    float average = hw_weather.average_winddirection;
    if (first_wind_dir) {
        first_wind_dir = false;
        average = direction_deg;
    }
    // The two corrections work as a pair. 360 becomes 0 and stays there, while 359.5 becomes -0.5
    // and is put back to 359.5 by the next line. Later directions do not enter the average here;
    // integratorUpdate() moves it.
    if (average > 359.0f) average -= 360.0f;
    if (average < 0.0f) average += 360.0f;
    hw_weather.average_winddirection = average;
}

void StationDriverSkeleton::integratorUpdate() {
    integratorUpdate(hw_weather);
}

void StationDriverSkeleton::integratorUpdate(WeatherReading& reading) {
    // Copying at first gives the average a real direction to start from. At a hundredth of the
    // turn per step, it would otherwise need hundreds of cycles to get there from an arbitrary
    // start.
    if (integrator_start_count < kIntegratorCopies) {
        ++integrator_start_count;
        reading.average_winddirection = reading.winddirection_in_degrees;
        return;
    }
    // The answer is brought into -180..180 whatever the formula makes of an
    // angle of 360 or of a raw difference, so an average near north moves the
    // short way round (350 towards 10 is +20, never -340).
    float a = reading.average_winddirection;
    if (a < 0.0f) a = 0.0f;
    const float wanted = reading.winddirection_in_degrees;
    const float asked = myController ? myController->GetAngularDiff(a, wanted) : wanted - a;
    // From 350 towards 10 the turn is +20, so the average becomes 350.2. Near north the step can
    // cross 0 or 360, which the two lines below bring back into range.
    float average = a + wrapTurn(asked) / 100.0f;
    if (average > 360.0f) average -= 360.0f;
    if (average < 0.0f) average += 360.0f;
    reading.average_winddirection = average;
}

void StationDriverSkeleton::updateGusts(const GustWindows::Sample* sample) {
    // A null sample is passed on as it is, and the time is read here so that the windows run on
    // the same clock that started them.
    gust_windows_.update(hw_weather, sample, now());
}

void StationDriverSkeleton::updateGusts(bool speed_accepted, float v, float u, float d) {
    // The direction is given twice because the sample pairs one with each speed: `v` with `d`,
    // then `u` with `d`.
    const GustWindows::Sample sample{v, d, u, d};
    updateGusts(speed_accepted ? &sample : nullptr);
}

void StationDriverSkeleton::updateGusts(bool speed_accepted) {
    updateGusts(speed_accepted, hw_weather.windspeed_in_KMH, hw_weather.windspeed_in_KMH,
                hw_weather.winddirection_in_degrees);
}

// --- Rain ---------------------------------------------------------------------

void StationDriverSkeleton::updateRainRatePeak(float rate_mm_per_hour) {
    float peak = highest_rain_rate.load();
    // A failed exchange reloads `peak`, and the comparison is made again with the fresh value. If
    // the peak was 4, the rate is 6 and the host clears the peak in between, the exchange fails,
    // `peak` becomes 0 and 6 is stored for the next fetch.
    while (rate_mm_per_hour > peak &&
           !highest_rain_rate.compare_exchange_weak(peak, rate_mm_per_hour)) {
    }
}

// --- Comms reset --------------------------------------------------------------

StationDriverSkeleton::CommsResetTexts StationDriverSkeleton::commsResetTexts() const {
    // The strings fill CommsResetTexts by position, so their order must follow its fields. They
    // are also translation keys, so a changed wording no longer finds its entry and is shown as
    // written.
    return {
        "***NibbleSerialDriver station driver - comms have stopped responding. Trying to reset the "
        "comms...",
        "NibbleSerialDriver: Driver has failed, trying to reset",
        "***NibbleSerialDriver comms reset successful***",
        "***NibbleSerialDriver comms has stopped responding. COULD NOT RESET IT!",
        "Station comms reset FAILED. Weather is no longer updating. Please check station and "
        "USB/serial "
        "connections then reboot QND.",
    };
}

QString StationDriverSkeleton::commsResetPath() const {
    return qnd::Defaults::standard().get(isIPBased() ? qnd::setting::stationIPAddress1
                                                     : qnd::setting::stationCommsPort1);
}

void StationDriverSkeleton::waitSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void StationDriverSkeleton::beginCommsCheck() {
    bad_comms_at_cycle_start_ = hw_weather.bad_comms;
}

bool StationDriverSkeleton::endCommsCheck() {
    // The size of the growth does not matter: a cycle with five unanswered readings adds one, like
    // a cycle with a single one.
    if (hw_weather.bad_comms > bad_comms_at_cycle_start_) {
        ++reset_comms_count;
    } else if (reset_comms_count > 0) {
        --reset_comms_count;
    }
    // From 0, ten bad cycles in a row bring the balance to 10 and nothing happens; the eleventh
    // starts the reset. Bad and good cycles in strict alternation never get there.
    if (reset_comms_count <= kResetBalance) return false;
    // Cleared before the attempt and whatever its outcome, so a failed reset is followed by
    // another full run-up instead of a new attempt in the next cycle.
    reset_comms_count = 0;
    resetComms();
    return true;
}

bool StationDriverSkeleton::sendAdviceMail(const QString& body, const QString& subject,
                                           const char* sent_line, const char* failed_line) {
    // Without a host this counts as not sent and the failure line is written. resetComms() ignores
    // the answer, so an undelivered mail does not stop the reset.
    const bool sent = myController && myController->sendAdminEmail(body, subject);
    console(QString::fromUtf8(sent ? sent_line : failed_line));
    return sent;
}

bool StationDriverSkeleton::resetComms() {
    const CommsResetTexts texts = commsResetTexts();
    if (myController) myController->logString(localised(texts.stopped_log));
    console(QString::fromUtf8(texts.stopped_console));
    sendAdviceMail(localised("Comms to station have failed, trying to reset. Results to follow..."),
                   localised(kAdviceSubject), "QND: Sent station driver problem email",
                   "QND: Failed to send station driver problem email");

    // The port must be closed before it is opened again, and the pause lies between the two. The
    // driver thread does nothing else meanwhile, so no readings are taken. A negative answer from
    // initialiseComms() means the comms did not reopen.
    closeComms();
    waitSeconds(kResetPause_s);
    const bool reopened = initialiseComms(commsResetPath()) >= 0;

    if (reopened) {
        if (myController) myController->logString(localised(texts.success_log));
        console(QString::fromUtf8(kAdviceSubject));
        sendAdviceMail(localised("Comms reset successful."), localised(kAdviceSubject),
                       "QND: Sent station driver problem cleared email",
                       "QND: Failed to send station driver problem cleared email");
    } else {
        if (myController) myController->logString(localised(texts.failure_log));
        console(QString::fromUtf8(kFailureSubject));
        sendAdviceMail(localised(texts.failure_body), localised(kFailureSubject),
                       "QND: Sent station driver problem did not clear email",
                       "QND: Failed to send station driver problem did not clear email");
    }
    return reopened;
}

void StationDriverSkeleton::noPortCycle() {
    // Only flags and the conditions text change. The stored values and the time of last update
    // stay, so the host can still see how old the last good reading is.
    WeatherReading& w = hw_weather;
    w.got_ext_temperature = false;
    w.got_int_temperature = false;
    w.got_dewpoint = false;
    w.got_rel_pressure = false;
    w.got_precipitation_per_hour = false;
    w.got_total_rain = false;
    w.got_windspeed = false;
    w.got_ext_hum = false;
    w.got_int_hum = false;
    w.got_winddirection = false;
    w.got_windchill = false;
    w.got_current_conditions = false;
    w.current_conditions.set(mainLocalised("N/A"));
    ++w.bad_comms;
}

// --- Pausing and the station's log --------------------------------------------

bool StationDriverSkeleton::stopUpdateThread() {
    return myController && myController->stopUpdateThread(true);
}

void StationDriverSkeleton::startUpdateThread() {
    if (myController) myController->startUpdateThread();
}

void StationDriverSkeleton::checkDeleteLog() {
    if (!qnd::Defaults::standard().get(qnd::setting::DeleteLog)) return;
    for (int i = 0; i < kDeleteLogTries; ++i) {
        // Tries follow each other without a pause, and after the last failure the function returns
        // without a report. A driver that keeps the default clearStationLog() gets false each
        // time.
        if (clearStationLog()) return;
    }
}

bool StationDriverSkeleton::intSort(const QVariantMap& a, const QVariantMap& b) {
    // The comparison is strict, as std::sort requires: two records with the same time count as
    // equal, and neither goes before the other.
    return a.value(QStringLiteral("date_time")).toDateTime() <
           b.value(QStringLiteral("date_time")).toDateTime();
}

// --- Fetching the station's archive ------------------------------------------

bool StationDriverSkeleton::mayFetchArchive() const {
    // The hold starts at 0, so the first fetch is allowed at once. The moment the hold ends
    // already counts as free.
    return now() >= archive_hold_until_;
}

bool StationDriverSkeleton::historyDownloadCancelled() const {
    return myController && myController->isHistoryDownloadCancelled();
}

void StationDriverSkeleton::archiveFetchFailed() {
    // Asked before the hold is set, because a cancelled download says nothing about the station
    // and must not block later requests.
    if (historyDownloadCancelled()) {
        // The program quits: the next start asks again, and nothing is held off.
        console(QStringLiteral("Archive fetch stopped: the download was cancelled."));
        return;
    }
    archive_hold_until_ = now() + kFailedArchiveHold_s;
    console(QStringLiteral("Archive fetch failed; the next one is not tried before %1")
                .arg(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(archive_hold_until_))
                         .toString(Qt::ISODate)));
    if (myController)
        myController->logString(
            localised("Could not read the station's archive. It is not read again for 10 "
                      "minutes."));
}

bool StationDriverSkeleton::archiveUnread() {
    // The hold may already be over, and max() then hands the host the present moment instead of a
    // time in the past.
    if (myController) myController->historyUnreadUntil(std::max(archive_hold_until_, now()));
    return false;
}

void StationDriverSkeleton::archiveHasNothingNewer(int period_minutes) {
    // A period of 5 holds fetches off for 300 s. A period of 0 or less is raised to 1, giving 60
    // s, so that the hold cannot end at once and let the same gap fetch again for its next minute.
    archive_hold_until_ = now() + 60.0 * std::max(period_minutes, 1);
}

// --- Texts, console -----------------------------------------------------------

QString StationDriverSkeleton::localised(const char* key) const {
    return QCoreApplication::translate(bundle_.constData(), key);
}

QString StationDriverSkeleton::mainLocalised(const char* key) {
    return QCoreApplication::translate("QND2", key);
}

void StationDriverSkeleton::console(const QString& line) {
    // Without noquote() Qt would put the line in quotation marks and escape special characters in
    // it.
    qInfo().noquote() << line;
}

float StationDriverSkeleton::hostDailyRainInMM() const {
    constexpr std::int32_t kRainUnitCode = 7;  // the unit class of rain: 0 mm, 1 inches
    constexpr std::int32_t kInches = 1;
    QNDDataManagerAPI* data = myController ? myController->get_QNDdatamanager() : nullptr;
    if (!data) return kNoChannelValue;
    float rain = data->getDailyRain();
    // The host answers in the user's unit, so inches are converted: 0.5 becomes 12.7 mm. The
    // missing-data case has returned above with its own marker, so it cannot be mistaken for a dry
    // day of 0 mm.
    if (data->get_units(kRainUnitCode) == kInches) rain *= 25.4f;
    return rain;
}
