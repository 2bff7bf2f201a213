#include "alerts/fixed/rainAlert.h"

#include "alerts/AlertMail.h"
#include "alerts/AlertServices.h"
#include "alerts/SmsSender.h"
#include "alerts/fixed/AlertText.h"
#include "alerts/rules/RuleDictionary.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {
/// Quiet ticks (about two hours) before a trigger is delivered again.
constexpr int kQuietTicks = 720;
}  // namespace

rainAlert::rainAlert(int location, AlertHost& host, AlertMail& mail, SmsSender& sms,
                     qnd::Clock* clock)
    : my_location(location), host_(host), mail_(mail), sms_(sms), clock_(clock) {}

qnd::Clock& rainAlert::clock() const {
    return clock_ ? *clock_ : qnd::Clock::shared();
}

void rainAlert::check_rain(float rate) {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!locationMaskCovers(settings.get(qnd::setting::rainAlertLocationMenu), my_location)) return;
    if (check_trigger(rate)) {
        if (not_in_alert_count >= kQuietTicks) {
            sendSMS();
            send_email();
            run_script();
        }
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

void rainAlert::sendSMS() {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!settings.get(qnd::setting::rainAlertSMS)) return;
    host_.do_log_entry(
        alerttext::tr("Sending Rain Alert SMS to %@.", {settings.get(qnd::setting::SMSTelNumber)}));
    sms_.sendSMS(
        alerttext::tr("Alert from QND.  ***Rain Alert***  Rain alert for %@ triggered! "
                      "Current conditions: %@. Posted at %@.",
                      {host_.getLocationString(my_location), host_.get_current_str(my_location),
                       alerttext::localTime(clock().now(), "%H:%M:%S")}));
}

void rainAlert::send_email() {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!settings.get(qnd::setting::rainAlertEmail)) return;
    // Not retried: the mail service logs what became of each.
    if (mail_.is_email_address_valid(1))
        (void)mail_.rain_email_alert(settings.get(qnd::setting::Email1), my_location);
    if (mail_.is_email_address_valid(2))
        (void)mail_.rain_email_alert(settings.get(qnd::setting::Email2), my_location);
}

void rainAlert::run_script() {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (settings.get(qnd::setting::rainAlertLaunch))
        host_.openUserItem(settings.get(qnd::setting::rainAlertLaunchPath));
}
