#pragma once
// The weather-service upload: the WundergroundUpdateThread that sends the station's
// current readings to the service's station-upload interface every few minutes (or
// every few seconds in the service's rapid-fire mode), catches up from the stored
// history after an outage, and has the web cam picture made and queued for the
// service's web cam account.
//
// The cycle (hello 400, alive 701 every 118 s, a count-down to 89 while enabled at
// start) runs on the shared worker skeleton. Each cycle, once the station's first
// sample is stored: with a gap of 32 minutes or more since the last accepted upload,
// it sends one stored record of the gap (ten-minute steps, one every 3 s while the
// server accepts them, a minute apart after a failure); otherwise it sends the live
// reading, when that is at most 9 whole seconds old. A missing station ID (500) or
// password (510) stops the uploads until the user starts or stops the service.
//
// A catch-up pass that reaches the present moves the last-upload mark there even
// when the service accepted none of its records (a gap with no stored samples), so
// that the current readings are never held back by history that cannot be sent.
//
// The password is the Secret Service's weather-service item, the same one the web
// cam's FTP account uses.
//
// Thread-safety: the thread method, the cycles, the replies and the web cam turns run
// on the worker's own thread (the thread it lives on). The switches may be called
// from any thread: they only set words the next cycle reads.

#include <QString>
#include <functional>
#include <memory>

#include "drivers/api/WeatherReading.h"
#include "platform/Clock.h"
#include "publish/UploadWorkers.h"
#include "publish/http/HttpUpload.h"
#include "publish/weatherservice/UploadQuery.h"
#include "publish/weatherservice/WeatherServiceHost.h"
#include "publish/worker/OwnerTimer.h"
#include "publish/worker/WorkerSkeleton.h"

namespace qnd {
class Clock;
class Defaults;
struct PortMessage;
}  // namespace qnd

namespace qnd::publish {
class FTPPasswordSource;
}

namespace qnd::publish::weatherservice {

class WeatherServiceUploadThread final : public WundergroundUpdateThread {
public:
    static constexpr double kAlivePeriod_s = 118.0;
    static constexpr double kInFlightRetry_s = 1.0;
    /// The age beyond which a live reading is not sent (whole seconds).
    static constexpr int kMaxReadingAge_s = 9;
    /// The gap since the last accepted upload that begins a catch-up.
    static constexpr double kCatchUpGap_s = 1920.0;
    static constexpr double kCatchUpStep_s = 600.0;
    static constexpr double kCatchUpNext_s = 3.0;
    static constexpr double kCatchUpRetry_s = 60.0;
    /// The web cam turn: first after its thread began, then the picture's settling time.
    static constexpr double kWebcamFirst_s = 120.0;
    static constexpr double kWebcamSettle_s = 10.0;
    /// Replies longer than this are not read.
    static constexpr int kMaxReplyBytes = 99;

    struct Options {
        /// The transfer's own limit, and the worker's reply deadline beyond it.
        double transferLimit_s = 9.0;
        double replyDeadline_s = 30.0;
    };

    /// `host`, `settings`, `passwords` and `clock` must outlive the worker.
    WeatherServiceUploadThread(WeatherServiceHost& host, Defaults& settings,
                               FTPPasswordSource& passwords, qnd::Clock& clock, Options options);
    WeatherServiceUploadThread(WeatherServiceHost& host, Defaults& settings,
                               FTPPasswordSource& passwords, qnd::Clock& clock)
        : WeatherServiceUploadThread(host, settings, passwords, clock, Options{}) {}
    ~WeatherServiceUploadThread() override;

    void WundergroundThreadMethod(qnd::MessagePort* mainThreadPort) override;
    void emergencyStop() override { skeleton_.emergencyStop(); }
    void SetRunState(bool run) override { SetRunStateCommand(run ? 1 : 0); }
    void setRunState(bool run) override { skeleton_.setRunState(run); }

    /// The upload's counters (for tests).
    const HttpCounters& uploadCounters() const { return http_.counters(); }
    bool uploadInFlight() const { return http_.inFlight(); }

    /// The preferences' command: 1 start, 0 stop, 2 a cycle now, anything else only
    /// reports.
    void SetRunStateCommand(int command) override;

    int currentState() const { return skeleton_.currentState(); }
    /// Seconds until the next cycle, or -1 when none is armed (for tests).
    double nextCycleIn() const { return skeleton_.pendingCycleIn(); }
    bool catchingUp() const { return doingHistorical; }
    /// True from the main thread's answer to a picture request until the picture is
    /// taken (for tests).
    bool webcamPictureAwaited() const { return WebCamTimer.isActive(); }

private:
    void doProcessing();
    /// True when this cycle belongs to a catch-up (which armed the next cycle).
    bool handleHistoricalUpload(const StationLogin& login);
    void doUpload(bool rapidFire, const WeatherReading& reading, double date_s,
                  const StationLogin& login);
    void uploadFinished(const HttpOutcome& outcome);
    double getLastUploadDate();
    void setLastUploadDate();
    /// Reads the station password; empty when there is none (a keyring problem is
    /// logged once until it changes).
    QString stationPassword();

    void doWebcam();
    bool sendGenWebCamMessage();
    void webcamCompleteDelayed();
    void handlePortMessage(const qnd::PortMessage& message);

    /// The counters and times every report carries; `time_sent` and `av` as given.
    void report(ReportMoment moment) const { skeleton_.report(http_.report(moment)); }
    void setState(int code) { skeleton_.setState(code); }
    void log(const QString& text) const { skeleton_.log(text); }
    bool historicalLogging() const;

    WeatherServiceHost& host_;
    Defaults& settings_;
    FTPPasswordSource& passwords_;
    qnd::Clock& clock_;
    const Options options_;
    WorkerSkeleton skeleton_;

    // The worker's thread only.
    HttpUpload http_;
    OwnerTimer FTPTimer;
    OwnerTimer WebCamTimer;
    double thread_wait = 1.0;
    bool doingHistorical = false;
    bool uploadIsHistorical = false;
    double historicalUploadDate = 0.0;  ///< 0: unset
    QString lastPasswordProblem;
    QString lastLastUploadProblem;
};

}  // namespace qnd::publish::weatherservice
