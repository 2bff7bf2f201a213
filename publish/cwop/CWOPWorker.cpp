/*
 * Runs the CWOP reporting cycle on the skeleton's timer. doProcessing() decides whether a report
 * may go out, doUpload() builds it and passes it to the sender, and uploaded() receives the
 * outcome later through a callback. A cycle that starts no exchange arms the next one before it
 * returns, unless the count-down cuts it short; a cycle that does start one leaves that to
 * uploaded(). The skeleton's status code doubles as memory between cycles, and thread_wait holds
 * the wait in force.
 */
#include "publish/cwop/CWOPWorker.h"

#include <QRandomGenerator>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/PortMessageIds.h"
#include "platform/SettingsCatalogue.h"
#include "publish/cwop/AprsReport.h"
#include "publish/cwop/CWOPHost.h"
#include "publish/cwop/WxNowFile.h"
#include "publish/worker/WebFolder.h"

namespace qnd::publish {

namespace code = cwop::code;

CWOPWorker::CWOPWorker(CWOPHost& host, Defaults& settings, qnd::Clock& clock, Options options)
    : host_(host),
      settings_(settings),
      clock_(clock),
      options_(std::move(options)),
      skeleton_(
          *this, clock, host,
          WorkerSkeleton::Profile{
              .logPrefix = QStringLiteral("CWOP: "),
              .logWhile = [&settings] { return settings.get(setting::CWOPLogOperationCheckBox); },
              .helloId = kCWOPThreadHello,
              .firstCycle_s = kFirstCycle_s,
              .aliveId = kCWOPAlive,
              .alivePeriod_s = kAlivePeriod_s,
              .countDownEnd = code::kCountDownEnd,
          },
          [this] { doProcessing(); }),
      sender_(new cwop::AprsSender(clock, options_.limits, this)) {}

CWOPWorker::~CWOPWorker() = default;

void CWOPWorker::CWOPThreadMethod(qnd::MessagePort* mainThreadPort) {
    skeleton_.start(mainThreadPort, settings_.get(setting::CWOPEnabled));
}

void CWOPWorker::SetRunState(bool run) {
    // The setting is stored first so that the forced cycle finds it on. Setting kRunning also
    // clears a kNoStationId or kNoLocation left by an earlier cycle, which would otherwise keep
    // ending cycles early.
    settings_.set(setting::CWOPEnabled, run);
    skeleton_.setState(run ? code::kRunning : code::kDisabled);
    skeleton_.report(counters());
    // A start reports at once rather than after a whole interval.
    if (run) skeleton_.forceUpdate();
}

WorkerStatusReport CWOPWorker::counters() const {
    WorkerStatusReport r;
    r.packets_sent = sent_packets;
    r.packets_not_acked = acks;
    return r;
}

double CWOPWorker::random() const {
    if (options_.random) return options_.random();
    return QRandomGenerator::global()->generateDouble();
}

void CWOPWorker::doProcessing() {
    if (sender_->busy()) {
        // The exchange's end arms the next cycle; until then a forced one waits.
        skeleton_.armCycle(kBusyRecheck_s);
        return;
    }
    // A stopped worker still arms a cycle, with the last wait, so that it notices when it is no
    // longer stopped.
    if (skeleton_.stopped()) {
        skeleton_.armCycle(thread_wait);
        return;
    }
    if (skeleton_.countDown(counters())) return;
    if (!settings_.get(setting::CWOPEnabled)) {
        skeleton_.setState(code::kDisabled);
        report();
        skeleton_.armCycle(thread_wait);
        return;
    }
    // Drawn before the checks below, so a cycle that ends early waits a whole interval too, and a
    // kRetryWait_s left by a failed pass is replaced. Separate statements fix the order of the two
    // draws, which function arguments would not.
    const double r1 = random();
    const double r2 = random();
    thread_wait = cwop::jitteredWait(settings_.get(setting::CWOPUpdateTime), r1, r2);

    // No return here: the location is still checked, and a missing one overwrites this code.
    if (settings_.get(setting::CWOPStationID).isEmpty()) skeleton_.setState(code::kNoStationId);
    if (!settings_.get(setting::locationSet)) {
        skeleton_.setState(code::kNoLocation);
        endCycle(false);
        return;
    }
    // The code may date from an earlier cycle. Filling in the station ID later is therefore not
    // enough to resume, because this return comes before kRunning is set below.
    const int state = skeleton_.currentState();
    if (state == code::kNoStationId || state == code::kNoLocation ||
        !host_.hasFirstSampleBeenTaken() || host_.isHistoricalDLInProgress()) {
        endCycle(false);
        return;
    }
    const WeatherReading reading = host_.getImmediateHWWeather();
    // Whole seconds are compared: a reading 9.9 s old truncates to 9 and passes, one 10.0 s old is
    // held back.
    if (!reading.got_comms ||
        std::trunc(clock_.now() - reading.time_of_last_write) > kFreshReading_s) {
        skeleton_.trace(QStringLiteral(
            "CWOP - no weather from main thread (may be busy) - not sending just now."));
        endCycle(false);
        return;
    }
    skeleton_.setState(code::kRunning);
    if (doUpload(reading)) return;
    endCycle(true);
}

bool CWOPWorker::doUpload(const WeatherReading& reading) {
    cwop::ReportInputs in;
    in.stationId = settings_.get(setting::CWOPStationID);
    in.latitude = settings_.get(setting::locLatitude);
    in.longitude = settings_.get(setting::locLongitude);
    in.now_s = clock_.now();
    in.reading = reading;
    in.stationHasGust = host_.stationHasGust();
    in.storedRain24h = host_.get24HrRain();
    in.omit.temperature = settings_.get(setting::CWOPDontSendTemperature);
    in.omit.wind = settings_.get(setting::CWOPDontSendWind);
    in.omit.rain = settings_.get(setting::CWOPDontSendRain);
    in.omit.pressure = settings_.get(setting::CWOPDontSendPressure);
    in.omit.humidity = settings_.get(setting::CWOPDontSendHumidity);
    const cwop::AprsReport built = cwop::buildReport(in);
    for (const QString& line : built.omittedLines) skeleton_.log(line);

    ++sent_packets;
    skeleton_.setState(code::kTransmitting);
    report();

    // Saved before the completeness check, so the file also receives a report that is then
    // withheld. A failed save is logged and does not keep the report from the servers.
    if (settings_.get(setting::CWOPSaveWXNOW)) {
        const QString web = webFolder(settings_);
        if (const qnd::Status saved = cwop::saveWxNow(web, built.text); !saved.ok()) {
            skeleton_.log(saved.message());
        }
    }

    if (!built.complete) {
        skeleton_.log(QStringLiteral(
            "Not sending due to missing data. Check LiveDataTable from Tools menu."));
        skeleton_.log(QStringLiteral("Sensor data error - data not sent, will retry later..."));
        skeleton_.setState(code::kWithheld);
        report();
        return false;
    }

    QList<cwop::AprsSender::Server> servers;
    for (int n = 1; n <= 5; ++n) {
        servers.append(
            {settings_.get(setting::CWOPURL(n)), settings_.get(setting::CWOPURLPort(n))});
    }
    cwop::AprsSender::Events events;
    events.log = [this](const QString& line) { skeleton_.log(line); };
    events.trace = [this](const QString& line) { skeleton_.trace(line); };
    events.loginSent = [this] { skeleton_.setState(code::kRunning); };
    events.done = [this](int result) { uploaded(result); };
    // send() refuses only while an exchange is under way, which doProcessing() has already ruled
    // out. The login reuses in.stationId, so it matches the ID the report was built with even if
    // the setting has changed since.
    return sender_->send(std::move(servers), cwop::loginLine(in.stationId), built.text,
                         std::move(events));
}

void CWOPWorker::uploaded(int result) {
    skeleton_.setState(result);
    // Server 3 taking the report gives 250 + 3 - 1 = 252, which counts; the sender's kNoServer,
    // 801, does not.
    if (result >= code::kRunning && result <= 255) ++acks;
    report();
    endCycle(true);
}

void CWOPWorker::endCycle(bool afterUpload) {
    // The flag matters because kNoServer stays set until a later cycle reaches kRunning: without
    // it, a cycle skipped for a stale reading would also wait 30 s instead of the interval. The
    // wait is changed first so that the log line and the timer agree.
    if (afterUpload && skeleton_.currentState() == code::kNoServer) thread_wait = kRetryWait_s;
    skeleton_.log(cwop::nextTransmissionText(thread_wait));
    report();
    skeleton_.armCycle(thread_wait);
}

}  // namespace qnd::publish
