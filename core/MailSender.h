#pragma once
// Sending one mail: what the administrator alerts need of the mail service. The
// mail service implements it; tests give a recording stand-in.
//
// Thread-safety: sendEmail is synchronous on the caller's thread; implementations
// say which threads may call them.

#include <QString>

class MailSender {
public:
    virtual ~MailSender() = default;
    /// Sends one mail. An empty address sends nothing and answers false; otherwise
    /// true when the mail relay took the message.
    virtual bool sendEmail(const QString& subject, const QString& content,
                           const QString& toAddress) = 0;
};
