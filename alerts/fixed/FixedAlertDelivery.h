#pragma once
// How the rain, clear-sky and ice alerts reach the user: an SMS with its log line,
// a mail to each address, and the alert's launch file, each behind the alert's own
// switch in the settings. The alerts differ only in their switches and texts; when
// to deliver, and what to do when a mail fails, stays with each alert.
//
// Thread-safety: none; used by the alert cycle's thread only. Settings are read
// afresh at every call.

#include <QString>

#include "platform/SettingsCatalogue.h"

class AlertHost;
class AlertMail;
class SmsSender;

namespace qnd {
class Clock;
}

class FixedAlertDelivery {
public:
    /// The alert's settings.
    struct Switches {
        const qnd::setting::Key<bool>& sms;
        const qnd::setting::Key<bool>& email;
        const qnd::setting::Key<bool>& launch;
        const qnd::setting::Key<QString>& launch_path;
    };
    /// One of the fixed alerts' mails (address, location).
    using Mail = bool (AlertMail::*)(const QString& address, int location);

    /// `clock` (the time quoted in the SMS): the process's clock when null.
    FixedAlertDelivery(int location, AlertHost& host, AlertMail& mail, SmsSender& sms,
                       qnd::Clock* clock, const Switches& switches);

    /// With the SMS switched on: logs `log_line` (its "%@" the SMS number) and sends
    /// `text` (its three "%@" the location's name, its current conditions and the
    /// local time). True when sent.
    bool sendSMS(const char* log_line, const char* text);
    /// With mail switched on: `mail` once to each address in use, not retried (the
    /// mail service logs what became of each).
    void mailEachAddress(Mail mail);
    /// `mail` to address 1 or 2, with mail switched on. True when sent, and when mail
    /// is switched off (nothing is left to send).
    bool mailTo(int address, Mail mail);
    /// With the launch file switched on: opens it. True when opened.
    bool launchFile();

    qnd::Clock& clock() const;

private:
    int location_;
    AlertHost& host_;
    AlertMail& mail_;
    SmsSender& sms_;
    qnd::Clock* clock_;
    Switches switches_;
};
