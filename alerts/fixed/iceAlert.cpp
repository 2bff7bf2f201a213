#include "alerts/fixed/iceAlert.h"

#include <algorithm>

#include "alerts/AlertMail.h"
#include "alerts/AlertServices.h"
#include "alerts/SmsSender.h"
#include "alerts/fixed/AlertText.h"
#include "alerts/rules/RuleDictionary.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {
constexpr float kWarning_C = 4.0f;
constexpr float kAlert_C = 1.0f;
/// Quiet ticks (about two hours) after which a new warning or alert may be sent.
constexpr int kRearmTicks = 720;
}  // namespace

bool iceAlert::Notice::anyPending() const {
    return std::any_of(pending.begin(), pending.end(), [](bool b) { return b; });
}

bool iceAlert::Notice::anySent() const {
    return std::any_of(sent.begin(), sent.end(), [](bool b) { return b; });
}

iceAlert::iceAlert(int location, AlertHost& host, AlertMail& mail, SmsSender& sms,
                   qnd::Clock* clock)
    : my_location(location), host_(host), mail_(mail), sms_(sms), clock_(clock) {}

qnd::Clock& iceAlert::clock() const {
    return clock_ ? *clock_ : qnd::Clock::shared();
}

void iceAlert::check_temperature(float t) {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!locationMaskCovers(settings.get(qnd::setting::iceAlertLocationMenu), my_location)) return;
    const float p = old_temperature_in_C;

    if (no_ice_timer > kRearmTicks) {
        warning_.sent.fill(false);
        alert_.sent.fill(false);
    }

    deliver(Kind::Warning, t);
    deliver(Kind::Alert, t);

    if (t < p) {
        if (t < kWarning_C) {
            no_ice_timer = 0;
            if (p >= kWarning_C && !warning_.anySent()) makePending(Kind::Warning, warning_);
        }
        if (t < kAlert_C && p >= kAlert_C && !alert_.anySent()) makePending(Kind::Alert, alert_);
    } else if (t > kWarning_C && no_ice_timer <= kRearmTicks) {
        // Past the re-arm count the exact number no longer matters; it stays put
        // rather than run on for the life of the program.
        ++no_ice_timer;
    }
    old_temperature_in_C = t;
}

void iceAlert::makePending(Kind kind, Notice& notice) {
    notice.pending[FirstAddress] = mail_.is_email_address_valid(1);
    notice.pending[SecondAddress] = mail_.is_email_address_valid(2);
    // The SMS goes to its own number, whatever addresses are set.
    notice.pending[Sms] = true;
    // One launch per alert, not one per address.
    notice.pending[LaunchFile] = kind == Kind::Alert;
}

void iceAlert::deliver(Kind kind, float t) {
    Notice& notice = kind == Kind::Warning ? warning_ : alert_;
    if (!notice.anyPending()) return;
    if (t >= (kind == Kind::Warning ? kWarning_C : kAlert_C)) {
        notice.pending.fill(false);
        return;
    }
    if (kind == Kind::Alert) {
        if (notice.pending[LaunchFile]) {
            if (qnd::Defaults::standard().get(qnd::setting::iceAlertLaunch)) {
                launchItem();
                notice.sent[LaunchFile] = true;
            }
            notice.pending[LaunchFile] = false;
        }
        // An ice alert stands for the warning too.
        warning_.sent[FirstAddress] = true;
        warning_.sent[SecondAddress] = true;
    }
    deliverMail(kind, notice, FirstAddress);
    deliverSms(kind, notice);
    deliverMail(kind, notice, SecondAddress);
}

void iceAlert::deliverMail(Kind kind, Notice& notice, Channel channel) {
    if (!notice.pending[channel]) return;
    const qnd::Defaults& settings = qnd::Defaults::standard();
    bool done = true;
    if (settings.get(qnd::setting::iceAlertEmail)) {
        const QString address =
            settings.get(channel == FirstAddress ? qnd::setting::Email1 : qnd::setting::Email2);
        done = kind == Kind::Warning ? mail_.ice_email_warning(address, my_location)
                                     : mail_.ice_email_alert(address, my_location);
    }
    if (!done) return;  // tried again at the next tick
    notice.pending[channel] = false;
    notice.sent[channel] = true;
}

void iceAlert::deliverSms(Kind kind, Notice& notice) {
    if (!notice.pending[Sms]) return;
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (settings.get(qnd::setting::iceAlertSMS)) {
        const QString name = host_.getLocationString(my_location);
        const QString conditions = host_.get_current_str(my_location);
        const QString time = alerttext::localTime(clock().now(), "%H:%M:%S");
        const QString number = settings.get(qnd::setting::SMSTelNumber);
        if (kind == Kind::Warning) {
            sms_.sendSMS(
                alerttext::tr("Advisory from QND.  ***Ice Warning***  Ice Warning for %@ "
                              "triggered! Current conditions: %@. Posted at %@.",
                              {name, conditions, time}));
            host_.do_log_entry(alerttext::tr("Sending ***Ice Warning*** SMS to %@.", {number}));
        } else {
            sms_.sendSMS(
                alerttext::tr("Alert from QND.  ***Ice Alert***  Ice Alert for %@ "
                              "triggered! Current conditions: %@. Posted at %@.",
                              {name, conditions, time}));
            host_.do_log_entry(alerttext::tr("Sending ***Ice Alert*** SMS to %@.", {number}));
        }
        notice.sent[Sms] = true;
    }
    notice.pending[Sms] = false;
}

void iceAlert::launchItem() {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (settings.get(qnd::setting::iceAlertLaunch))
        host_.openUserItem(settings.get(qnd::setting::iceAlertLaunchPath));
}
