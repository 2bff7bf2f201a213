#pragma once
// The program's mail service as its callers see it: one mail, sent synchronously.
// The service itself (the mail relay, the time stamp appended to the body, the
// controller's mail-failure flag) lives with the messaging code; the callers here
// only need the send.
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
