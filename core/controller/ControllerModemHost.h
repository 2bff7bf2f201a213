#pragma once
// The controller's side of the SMS modem: the log and its SMS channel, the clock
// service's SMS poll timer, and the preferences' SMS test button.
//
// Thread-safety: called on the thread that runs an exchange (the alert cycle's for
// an alert, the main thread for the preferences' test). The log hands its entries to
// the main thread itself; the button change is handed there by `testButton`. The
// poll timer's slot is used by one exchange, so by one thread, at a time.

#include <QString>
#include <functional>

#include "alerts/sms/ModemHost.h"

class LogManager;
class TimeBaseManager;

class ControllerModemHost final : public ModemHost {
public:
    struct Collaborators {
        LogManager& log;
        TimeBaseManager& timeBase;
        std::function<void(const QString& line)> consoleTrace;
        /// Sets the test button enabled or not; called from any thread, never waits.
        std::function<void(bool enabled)> testButton;
    };

    explicit ControllerModemHost(Collaborators with) : with_(std::move(with)) {}

    void do_log_entry(const QString& text) override;
    void doLogEntrySMS(const QString& text) override;
    void consoleTrace(const QString& line) override;
    void startSMSPollTimer() override;
    void stopSMSPollTimer() override;
    void clearCanDoSMSTest() override;
    void setCanDoSMSTest() override;

private:
    Collaborators with_;
};
