#pragma once
// The mail service as the alerts use it. The program's MailManager implements it;
// tests record the calls (tests/support/RecordingAlertMail.h).
//
// Thread-safety: every operation sends synchronously on the caller's thread and
// may be called from any thread; at most one message is in transit at a time.

#include <QString>

#include "alerts/MailService.h"

class AlertMail : public MailService {
public:
    /// 1 or 2: true when Email1 or Email2 is not empty; any other number false.
    virtual bool is_email_address_valid(int which) = 0;
    /// The fixed alerts' mails (address, location index 0-2): true when sent.
    virtual bool ice_email_warning(const QString& address, int location) = 0;
    virtual bool ice_email_alert(const QString& address, int location) = 0;
    virtual bool rain_email_alert(const QString& address, int location) = 0;
    virtual bool clear_sky_email_alert(const QString& address, int location) = 0;
    /// A custom alert's mail (filled-in text, rule name) to each address in use.
    virtual void mailCustomAlerts(int location, const QString& text, const QString& alertName,
                                  bool test) = 0;
    virtual void mailCustomAlertsClear(int location, const QString& text, const QString& alertName,
                                       bool test) = 0;
};
