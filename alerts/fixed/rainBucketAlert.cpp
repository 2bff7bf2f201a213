/*
 * Turns the station's 24-hour rain total and its rain rate into a two-state alert that delivers on
 * triggering and again on clearing. Each call of run compares the total with the baseline in
 * stored_rain, moves that baseline and switches active when the conditions are met. Both switches
 * go through one deliver, fed with a static table of setting keys and texts, so the two cases
 * differ in data only. The deliveries run inside the tick, which ends after they have returned.
 */
#include "alerts/fixed/rainBucketAlert.h"

#include "alerts/AlertMail.h"
#include "alerts/AlertServices.h"
#include "alerts/SmsSender.h"
#include "alerts/fixed/AlertText.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {
/// A total below this is the gauge's noise: it reads as no rain.
constexpr double kNoRain_mm = 0.01;
}  // namespace

/// What one kind of delivery (triggering or clearing) uses.
struct rainBucketAlert::Deliveries {
    // The table holds references to keys, not values: it is built once, yet deliver reads the
    // settings as they stand at that moment.
    const qnd::setting::Key<bool>& openItem;
    const qnd::setting::Key<QString>& itemPath;
    const qnd::setting::Key<bool>& email;
    const qnd::setting::Key<bool>& sms;
    const char* subject;
    const char* body;
    const char* sentTo1;
    const char* failedTo1;
    const char* sentTo2;
    const char* failedTo2;
    const char* smsLog;
    const char* smsText;
};

rainBucketAlert::rainBucketAlert(AlertHost& host, AlertMail& mail, SmsSender& sms,
                                 qnd::Clock* clock)
    : host_(host), mail_(mail), sms_(sms), clock_(clock) {}

qnd::Clock& rainBucketAlert::clock() const {
    return clock_ ? *clock_ : qnd::Clock::shared();
}

void rainBucketAlert::run(double total, double rate) {
    // Leaves first_run set, so that the baseline comes from a reading taken after the first
    // sample.
    if (!host_.hasFirstSampleBeenTaken()) return;
    if (total < kNoRain_mm) total = 0.0;
    if (first_run) {
        stored_rain = total;
        first_run = false;
        return;
    }
    // Rain that leaves the 24-hour window lowers the total: the baseline follows.
    if (total < stored_rain) stored_rain = total;
    // Taken after the baseline has followed a fall and before stored_rain is overwritten below:
    // with 5.0 stored, a total of 4.6 makes the baseline 4.6, and a later 4.8 counts as a rise.
    const double baseline = stored_rain;
    const bool raining = rate > 0.0;
    const double now = clock().now();

    if (!isActive()) {
        if (total > baseline) {
            stored_rain = total;
            // With a rate already reported the rain is no news: only the baseline moves.
            if (!raining) {
                doActivation();
                active = true;
                // now was read before the deliveries, so the time they take counts towards the
                // quiet period.
                rb_trigger_time = now;
            }
        }
        return;
    }

    if (total > baseline) rb_trigger_time = now;
    stored_rain = total;
    const double clearAfter_s = qnd::Defaults::standard().get(qnd::setting::RBClearInSecs);
    // With RBClearInSecs at 600 and the last rise at second 1000, a tick at 1599 keeps the alert
    // and one at 1600 clears it, given a rate of 0.
    const bool quietLongEnough = now - rb_trigger_time >= clearAfter_s && !raining;
    // While a rate is reported and this setting is off, neither condition can hold, so the alert
    // stays active until the rate is back at 0.
    const bool clearOnRate =
        raining && qnd::Defaults::standard().get(qnd::setting::RBClearRainRateCB);
    // stored_rain already holds this tick's total, so only a new rise can trigger again.
    if (quietLongEnough || clearOnRate) {
        active = false;
        rb_trigger_time = 0.0;
        doDeactivation();
    }
}

void rainBucketAlert::doActivation() {
    static const Deliveries triggered{
        qnd::setting::RBUserItemWhenTriggeredCB,
        qnd::setting::RBUserItemWhenTriggeredPath,
        qnd::setting::RBEmailWhenTriggeredCB,
        qnd::setting::RBSMSWhenTriggeredCB,
        "QND - Rain Bucket Tip Alert",
        "Rain Bucket Alert has triggered",
        "Rain Bucket Alert sent to email1 addresses",
        "***MAIL FAILURE*** Tried to send Rain Bucket Alert to email1 addresses, but mail failed.",
        "Rain Bucket Alert sent to email2 addresses",
        "***MAIL FAILURE*** Tried to send Rain Bucket Alert to email2 addresses, but mail failed.",
        "Sending ***Rain Start Alert*** SMS to %@.",
        "Rain Bucket Alert has triggered",
    };
    deliver(triggered);
}

void rainBucketAlert::doDeactivation() {
    static const Deliveries cleared{
        qnd::setting::RBUserItemWhenClearedCB,
        qnd::setting::RBUserItemWhenClearedPath,
        qnd::setting::RBEmailWhenClearedCB,
        qnd::setting::RBSMSWhenClearedCB,
        "QND - Rain Bucket Tip Alert CLEAR",
        "Rain Bucket Alert has cleared",
        "Rain Bucket Alert CLEAR sent to email1 addresses",
        "***MAIL FAILURE*** Tried to send Rain Bucket Alert CLEAR to email1 addresses, but mail "
        "failed.",
        "Rain Bucket Alert CLEAR sent to email2 addresses",
        "***MAIL FAILURE*** Tried to send Rain Bucket Alert CLEAR to email2 addresses, but mail "
        "failed.",
        "Sending ***Rain Start Alert CLEAR*** SMS to %@.",
        "QND - Rain Bucket Tip Alert CLEAR",
    };
    deliver(cleared);
}

void rainBucketAlert::deliver(const Deliveries& what) {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (settings.get(what.openItem)) host_.openUserItem(settings.get(what.itemPath));

    if (settings.get(what.email)) {
        const QString subject = alerttext::tr(what.subject);
        host_.do_log_entry(subject);
        const QString body = alerttext::tr(what.body) + QStringLiteral("\n\n") +
                             settings.get(qnd::setting::UserText);
        const auto sendTo = [&](const QString& address, const char* sent, const char* failed) {
            if (address.isEmpty()) return;
            // Not retried: the alert moves on whatever became of the mail.
            const QString line =
                alerttext::tr(mail_.sendEmail(subject, body, address) ? sent : failed);
            host_.do_log_entry(line);
            host_.consoleTrace(line);
        };
        sendTo(settings.get(qnd::setting::Email1), what.sentTo1, what.failedTo1);
        sendTo(settings.get(qnd::setting::Email2), what.sentTo2, what.failedTo2);
    }

    if (settings.get(what.sms)) {
        // Logged before sending and without regard to the result. The number appears in the log
        // line only, as sendSMS gets just the text.
        host_.do_log_entry(alerttext::tr(what.smsLog, {settings.get(qnd::setting::SMSTelNumber)}));
        sms_.sendSMS(alerttext::tr(what.smsText));
    }
}
