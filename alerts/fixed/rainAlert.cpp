#include "alerts/fixed/rainAlert.h"

#include "alerts/AlertMail.h"
#include "alerts/AlertServices.h"
#include "alerts/rules/RuleDictionary.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {
/// Quiet ticks (about two hours) before a trigger is delivered again.
constexpr int kQuietTicks = 720;
}  // namespace

rainAlert::rainAlert(int location, AlertHost& host, AlertMail& mail, SmsSender& sms,
                     qnd::Clock* clock)
    : my_location(location),
      host_(host),
      delivery_(location, host, mail, sms, clock,
                {qnd::setting::rainAlertSMS, qnd::setting::rainAlertEmail,
                 qnd::setting::rainAlertLaunch, qnd::setting::rainAlertLaunchPath}) {}

void rainAlert::check_rain(float rate) {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!locationMaskCovers(settings.get(qnd::setting::rainAlertLocationMenu), my_location)) return;
    if (check_trigger(rate)) {
        if (not_in_alert_count >= kQuietTicks) deliver();
        not_in_alert_count = 0;
    } else if (not_in_alert_count < kQuietTicks) {
        // Past the quiet count the exact number no longer matters.
        ++not_in_alert_count;
    }
}

bool rainAlert::check_trigger(float rate) {
    // Compared in double precision: a rate held as the single-precision 0.2 lies
    // just above 0.2 and counts as rain.
    const double r = rate;
    switch (qnd::Defaults::standard().get(qnd::setting::rainAlertTriggerMenu)) {
        case 0:
            return r > 0.2;
        case 1:
            return r > 4.0;
        case 2:
            return r > 10.0;
        default:
            host_.consoleTrace(QStringLiteral(
                "rainAlert:check_trigger - hit default in switch - internal error, please "
                "report this to Quillmoor"));
            return false;
    }
}

void rainAlert::deliver() {
    delivery_.sendSMS("Sending Rain Alert SMS to %@.",
                      "Alert from QND.  ***Rain Alert***  Rain alert for %@ triggered! "
                      "Current conditions: %@. Posted at %@.");
    delivery_.mailEachAddress(&AlertMail::rain_email_alert);
    delivery_.launchFile();
}
