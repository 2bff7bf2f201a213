/*
 * Compares each temperature with the previous one and keeps two records, one for the warning and
 * one for the alert. A downward crossing marks channels as pending, deliver() works them off on
 * later ticks, and what was sent blocks a new notice until no_ice_timer has run past its limit.
 * check_temperature() holds the order these steps depend on.
 */
#include "alerts/fixed/iceAlert.h"

#include <algorithm>

#include "alerts/AlertMail.h"
#include "alerts/rules/RuleDictionary.h"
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
    : my_location(location),
      mail_(mail),
      delivery_(location, host, mail, sms, clock,
                {qnd::setting::iceAlertSMS, qnd::setting::iceAlertEmail,
                 qnd::setting::iceAlertLaunch, qnd::setting::iceAlertLaunchPath}) {}

void iceAlert::check_temperature(float t) {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!locationMaskCovers(settings.get(qnd::setting::iceAlertLocationMenu), my_location)) return;
    const float p = old_temperature_in_C;

    // Must come before the timer is reset below. The count may reach 721 on one tick and the
    // temperature fall to 3.8 on the next; clearing first lets that crossing raise a new warning.
    if (no_ice_timer > kRearmTicks) {
        warning_.sent.fill(false);
        alert_.sent.fill(false);
    }

    // Delivering before looking for a crossing means a notice needs a second reading below the
    // threshold. With 5.0, 3.8, 3.7 the warning is marked at 3.8 and sent at 3.7; with 5.0, 3.8,
    // 4.0 it is dropped unsent.
    deliver(Kind::Warning, t);
    deliver(Kind::Alert, t);

    // The first reading is compared with -1000, so it never counts as a fall: a start in frost
    // raises nothing until the temperature has risen and crossed downwards again.
    if (t < p) {
        if (t < kWarning_C) {
            no_ice_timer = 0;
            if (p >= kWarning_C && !warning_.anySent()) makePending(Kind::Warning, warning_);
        }
        // A steep fall, say from 5.0 to 0.5, marks both notices on the same tick.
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
    // Marking the warning's addresses as sent makes anySent() true for it, so a later fall through
    // 4.0 raises no warning before the re-arm.
    if (kind == Kind::Alert) {
        if (notice.pending[LaunchFile]) {
            if (delivery_.launchFile()) notice.sent[LaunchFile] = true;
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
    const bool done = delivery_.mailTo(
        channel == FirstAddress ? 1 : 2,
        kind == Kind::Warning ? &AlertMail::ice_email_warning : &AlertMail::ice_email_alert);
    // The channel stays pending, so anyPending() brings deliver() back here.
    if (!done) return;  // tried again at the next tick
    notice.pending[channel] = false;
    notice.sent[channel] = true;
}

void iceAlert::deliverSms(Kind kind, Notice& notice) {
    if (!notice.pending[Sms]) return;
    const bool sent =
        kind == Kind::Warning
            ? delivery_.sendSMS("Sending ***Ice Warning*** SMS to %@.",
                                "Advisory from QND.  ***Ice Warning***  Ice Warning for %@ "
                                "triggered! Current conditions: %@. Posted at %@.")
            : delivery_.sendSMS("Sending ***Ice Alert*** SMS to %@.",
                                "Alert from QND.  ***Ice Alert***  Ice Alert for %@ "
                                "triggered! Current conditions: %@. Posted at %@.");
    if (sent) notice.sent[Sms] = true;
    // Cleared even when the SMS is switched off, so switching it on later does not send an old
    // notice. Only a real send is recorded in sent and holds back the next crossing.
    notice.pending[Sms] = false;
}

void iceAlert::launchItem() {
    (void)delivery_.launchFile();
}
