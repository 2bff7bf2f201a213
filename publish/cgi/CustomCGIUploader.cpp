/*
 * Sends the station's reading to the user's address in a repeating cycle on the worker's own
 * thread. Each cycle checks for an upload in flight, the count-down, the setting, the address and
 * the reading's age, in that order, and only then builds a URL and starts the request. The result
 * comes back later through uploadEnded(), which corrects the byte count and sets the status. The
 * reading, the URL and the counters pass between these steps as plain members without a lock, so
 * all of it must stay on that one thread.
 */
#include "publish/cgi/CustomCGIUploader.h"

#include <QThread>
#include <QUrl>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/PortMessageIds.h"
#include "platform/QueuedCall.h"
#include "platform/SettingsCatalogue.h"
#include "publish/cgi/CustomCGIQuery.h"

namespace qnd::publish {

CustomCGIUploader::CustomCGIUploader(CustomCGIHost& host, Defaults& settings, qnd::Clock& clock,
                                     Options options)
    : host_(host),
      settings_(settings),
      clock_(clock),
      skeleton_(*this, clock, host,
                WorkerSkeleton::Profile{
                    // It writes no log lines of its own.
                    .logPrefix = {},
                    .logWhile = {},
                    .helloId = kCustomCGIThreadHello,
                    .firstCycle_s = 1.0,
                    .countDownEnd = status::kCustomCGICountDown,
                },
                [this] { doProcessing(); }),
      upload_(*this, clock,
              HttpUploadRules{
                  .replyDeadline_s = kReplyDeadline_s,
                  .transferLimit_s = options.transferLimit_s,
                  .tooLongStatus = status::kReplyTooLong,
                  .namesAddressFailures = true,
                  .replyRule = customCGIReply,
              },
              [this](const HttpOutcome& outcome) { uploadEnded(outcome); }) {}

CustomCGIUploader::~CustomCGIUploader() = default;

void CustomCGIUploader::customCGIThreadMethod(qnd::MessagePort* mainThreadPort) {
    skeleton_.start(mainThreadPort, settings_.get(setting::CustomCGIEnabled));
}

// The whole command, with the report it takes from the upload's counters, is packed into one
// closure, so that the counters are read where the closure runs and not where the caller stands.
void CustomCGIUploader::SetRunCommand(int command) {
    auto run = [this, command] {
        skeleton_.userRunState(
            command, [this](bool on) { settings_.set(setting::CustomCGIEnabled, on); },
            upload_.report(ReportMoment::Other));
    };
    if (QThread::currentThread() == thread()) {
        run();
    } else {
        qnd::queueCall(this, std::move(run));
    }
}

void CustomCGIUploader::report(ReportMoment moment, const QString& url) const {
    // Works on a copy of the counters, so the URL goes out with this one report and does not stick
    // to the next.
    WorkerStatusReport counters = upload_.report(moment);
    counters.url_string = url;
    skeleton_.report(counters);
}

void CustomCGIUploader::doProcessing() {
    // Comes first so that url_ and HW_weather stay those of the running upload; the wait is the
    // one the last full cycle chose.
    if (upload_.inFlight()) {
        skeleton_.armCycle(thread_wait);
        return;
    }
    if (skeleton_.countDown(upload_.report(ReportMoment::Other))) return;
    if (!settings_.get(setting::CustomCGIEnabled)) {
        // Turned off elsewhere than in the preferences: the window hears of it too.
        const bool changed = skeleton_.currentState() != status::kDisabled;
        // The comparison above has to precede this call, which overwrites the state it reads.
        // Repeated cycles while disabled therefore report nothing.
        skeleton_.setState(status::kDisabled);
        if (changed) report(ReportMoment::Other);
        skeleton_.armCycle(thread_wait);
        return;
    }
    const double rate_s = settings_.get(setting::CustomCGIUpdateRate);
    // Read anew in each enabled cycle, so a changed rate counts from the next wait. A rate of 0,
    // -5 or NaN gives 1 second; 2.5 is kept.
    thread_wait = std::isfinite(rate_s) && rate_s > 0.0 ? rate_s : kStartPeriod_s;
    if (settings_.get(setting::CustomCGIURL).isEmpty()) {
        skeleton_.setState(status::kNoIdOrURL);
        report(ReportMoment::Other);
        skeleton_.armCycle(thread_wait);
        return;
    }
    host_.getImmediateHWWeather(HW_weather);
    // The cast drops the fraction: an age of 119.9 seconds becomes 119 and is sent, 120.0 is not.
    const auto age_s = static_cast<long long>(clock_.now() - HW_weather.time_of_last_write);
    if (HW_weather.got_comms && age_s <= kMaxReadingAge_s) doUpload();
    skeleton_.armCycle(thread_wait);
}

void CustomCGIUploader::doUpload() {
    url_ = customCGIUrl(settings_.get(setting::CustomCGIURL), HW_weather, clock_.now(),
                        settings_.get(setting::send_local_CB));
    skeleton_.setState(status::kRunning);
    report(ReportMoment::StartOrFailure, url_);
    // A start that fails returns before the length is added below, so there is nothing to take
    // back.
    if (!upload_.start(url_)) {
        skeleton_.setState(status::kNoConnection);
        report(ReportMoment::Other);
        return;
    }
    // Added when the upload starts, not when it is accepted; uploadEnded() subtracts the same
    // length for outcomes that do not count. The two must stay paired.
    upload_.counters().bytes_sent += upload_.counters().data_sent_length;
    report(ReportMoment::StartOrFailure);
}

void CustomCGIUploader::uploadEnded(const HttpOutcome& outcome) {
    HttpCounters& counters = upload_.counters();
    // A failure at the server's end (700) still carried the readings there.
    if (!outcome.accepted && outcome.status != status::kConnectionFailed) {
        counters.bytes_sent -= counters.data_sent_length;
    }
    skeleton_.setState(outcome.status);
    if (outcome.kind == HttpOutcome::Kind::Failed) {
        // The pane shows every cycle's status; the trace says once that the
        // connection fails, with the address but not the readings of each query.
        if (!failureTraced_) {
            const QString address =
                QUrl(url_)
                    .adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)
                    .toString();
            skeleton_.trace(
                QStringLiteral("Connection failed! Error - %1 %2").arg(outcome.error, address));
            failureTraced_ = true;
        }
        report(ReportMoment::StartOrFailure);
        return;
    }
    // Any outcome but Failed gets here, a refused reply included: failure, failure, refusal,
    // failure leaves two traces.
    failureTraced_ = false;
    report(ReportMoment::ReplyOrDeadline);
}

}  // namespace qnd::publish
