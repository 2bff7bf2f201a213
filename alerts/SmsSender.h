#pragma once
// The SMS service as the alerts use it: one text to the configured mobile number.
// The service logs what becomes of it; nothing is returned.
//
// Thread-safety: sendSMS() may be called from any thread and does not wait for the
// exchange.

#include <QString>

class SmsSender {
public:
    virtual ~SmsSender() = default;
    virtual void sendSMS(const QString& text) = 0;
};
