/*
 * Carries out the deliveries an alert asks for, looking up that alert's own switch before each
 * one. The return values let the caller keep its records: SMS and launch file report false when
 * switched off, while a mail reports true, so that a caller that retries failed mails stops
 * asking.
 */
#include "alerts/fixed/FixedAlertDelivery.h"

#include "alerts/AlertMail.h"
#include "alerts/AlertServices.h"
#include "alerts/SmsSender.h"
#include "alerts/fixed/AlertText.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

// The switches are references to setting keys, so the keys must outlive this object, as must the
// host, the mail service and the SMS sender.
FixedAlertDelivery::FixedAlertDelivery(int location, AlertHost& host, AlertMail& mail,
                                       SmsSender& sms, qnd::Clock* clock, const Switches& switches)
    : location_(location),
      host_(host),
      mail_(mail),
      sms_(sms),
      clock_(clock),
      switches_(switches) {}

qnd::Clock& FixedAlertDelivery::clock() const {
    return clock_ ? *clock_ : qnd::Clock::shared();
}

bool FixedAlertDelivery::sendSMS(const char* log_line, const char* text) {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!settings.get(switches_.sms)) return false;
    host_.do_log_entry(alerttext::tr(log_line, {settings.get(qnd::setting::SMSTelNumber)}));
    sms_.sendSMS(
        alerttext::tr(text, {host_.getLocationString(location_), host_.get_current_str(location_),
                             alerttext::localTime(clock().now(), "%H:%M:%S")}));
    return true;
}

void FixedAlertDelivery::mailEachAddress(Mail mail) {
    // Tested again in mailTo(); here it spares the address checks when mail is off.
    if (!qnd::Defaults::standard().get(switches_.email)) return;
    for (int address : {1, 2}) {
        if (mail_.is_email_address_valid(address)) (void)mailTo(address, mail);
    }
}

bool FixedAlertDelivery::mailTo(int address, Mail mail) {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!settings.get(switches_.email)) return true;
    // The alert picks the mail text through the member pointer; any address number other than 1
    // selects Email2.
    return (mail_.*mail)(settings.get(address == 1 ? qnd::setting::Email1 : qnd::setting::Email2),
                         location_);
}

bool FixedAlertDelivery::launchFile() {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!settings.get(switches_.launch)) return false;
    host_.openUserItem(settings.get(switches_.launch_path));
    return true;
}
