#pragma once
// What the SMS modem uses of the rest of the program: the SMS log channel, the
// console trace, the clock service's SMS poll timer, and the preferences' SMS test
// button. The controller implements it; tests give their own.
//
// Thread-safety: the log, trace and button operations may be called from any
// thread and never wait (the button change is handed to the main thread). The poll
// timer operations are called on the thread that runs the exchange; the timer they
// start fires handleSMSPoll of the modem on that same thread.

#include <QString>

class ModemHost {
public:
    virtual ~ModemHost() = default;
    /// One entry of the program's log.
    virtual void do_log_entry(const QString& text) = 0;
    /// One entry of the SMS log channel (written only while SMSLog is on).
    virtual void doLogEntrySMS(const QString& text) = 0;
    /// One line on the console trace.
    virtual void consoleTrace(const QString& line) = 0;
    /// A repeating 1-second timer on the calling thread, replacing any earlier one.
    virtual void startSMSPollTimer() = 0;
    virtual void stopSMSPollTimer() = 0;
    /// The preferences' SMS test button: disabled while an exchange runs.
    virtual void clearCanDoSMSTest() = 0;
    virtual void setCanDoSMSTest() = 0;
};
