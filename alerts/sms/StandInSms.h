#pragma once
// The SMS service until the modem exchange is built: it checks the SMS centre and
// mobile numbers of the settings as the real service does, and then says in the log
// that this build cannot send the message. Nothing is sent or queued.
//
// Thread-safety: sendSMS() may be called from any thread; it reads the settings
// (which guard themselves) and hands its one line to the log callback, which must
// be callable from any thread.

#include <QString>
#include <functional>

#include "alerts/SmsSender.h"

namespace qnd {
class Defaults;
}

class StandInSms final : public SmsSender {
public:
    using LogLine = std::function<void(const QString& line)>;

    /// `settings` must outlive the object; the program's are Defaults::standard().
    explicit StandInSms(LogLine log);
    StandInSms(LogLine log, const qnd::Defaults& settings);

    void sendSMS(const QString& text) override;

private:
    LogLine log_;
    const qnd::Defaults& settings_;
};
