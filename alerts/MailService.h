#pragma once
// The program's mail service as most of its callers see it: one mail, sent
// synchronously. The administrator, record and maintenance mails go through it;
// the alerts use the fuller AlertMail.h. The service itself (the mail relay, the
// time stamp appended to the body, the controller's mail-failure flag) is
// alerts/mail/MailManager.
//
// Thread-safety: sendEmail() runs on the caller's thread and holds it for the
// whole send; implementations accept calls from any thread.

#include <QString>

class MailService {
public:
    virtual ~MailService() = default;

    /// Sends one mail. An empty address answers false without sending; otherwise
    /// true when the mail relay took the message.
    virtual bool sendEmail(const QString& subject, const QString& content,
                           const QString& address) = 0;
};
