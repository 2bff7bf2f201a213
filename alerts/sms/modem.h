#pragma once
// The SMS service: it dials an SMS centre through a dial-up modem and hands the
// message over with the Telocator Alphanumeric Protocol. One exchange runs at a time,
// as a state machine stepped once a second by the clock service's SMS poll timer, so
// no caller waits for the slow modem. An attempt that fails is repeated from the
// modem reset, up to 10 attempts; every step writes a line to the SMS log channel.
// The caller is never told whether the message went through: the log is the record.
//
// One step a poll, in modem::State: the reset and its reply, numeric codes and
// their reply, the dial, its quiet polls and the centre's answer, the sign-on
// carriage returns and their replies, the log-on and its reply (sent again when the
// centre prompts again, five times in all at most), the block and its
// acceptance, then the hang-up; a failure retries from the reset or gives up. Every
// wait is bounded.
//
// Thread-safety: sendSMS, startSMS and isSMSInProgress may be called from any thread;
// starting tests and sets the in-progress flag as one step, so only one caller starts
// an exchange. The exchange's poll timer runs on the thread that started it, and
// handleSMSPoll is called there. quit may be called from any thread. The exchange's
// state is guarded by one lock.

#include <QMutex>
#include <QString>
#include <atomic>

#include "alerts/SmsSender.h"
#include "alerts/sms/ModemFinder.h"
#include "platform/ModemPort.h"

class ModemHost;

namespace qnd {
class Defaults;
}

class modem final : public SmsSender {
public:
    /// `host` and `settings` must outlive the object; the program's settings are
    /// Defaults::standard() and its ports the system's serial ports.
    explicit modem(ModemHost& host);
    modem(ModemHost& host, const qnd::Defaults& settings, qnd::sms::PortLister ports);
    ~modem() override;  ///< closes the port when open
    modem(const modem&) = delete;
    modem& operator=(const modem&) = delete;

    /// The alerts' entry: checks the centre and recipient numbers of the settings and
    /// starts an exchange with the text for the recipient.
    void sendSMS(const QString& text) override;
    /// Starts an exchange dialling `centreLine` (the centre's number and CR) with
    /// `message` (recipient number, CR, text, CR); dropped with a log line while one runs.
    void startSMS(const QString& centreLine, const QString& message);
    bool isSMSInProgress() const { return sms_in_progress_.load(); }
    /// One step of the exchange: the poll timer's action.
    void handleSMSPoll();
    /// Closes the port when open, at program quit; the exchange then ends quietly at
    /// its next poll.
    void quit();

    /// The step the next poll runs, by its number in State (for tests and diagnostics).
    int SMSState() const;

private:
    // The steps, numbered as the diagnostics have always shown them.
    enum class State {
        ResetModem = 0,
        AwaitResetReply = 1,
        SetNumericCodes = 2,
        AwaitNumericCodesReply = 3,
        Dial = 4,
        DialDelay = 5,
        AwaitCentreAnswer = 6,
        Connected = 8,
        SendSignOnReturn = 9,
        AwaitSignOnReply = 10,
        AwaitLogOnReply = 11,
        LogOn = 12,
        SendBlock = 13,
        AwaitBlockAccepted = 14,
        Done = 15,
        HangUp = 17,
        Failed = 18,  ///< retries from the reset, or gives up
    };

    void step();
    // One function a state that does more than move on: each returns the next state.
    State resetModem();
    /// The reply to the reset or to the numeric codes; `next` once it is there.
    State awaitModemReply(State next, const char* timed_out_line, const char* error_line);
    State setNumericCodes();
    State dial();
    State awaitCentreAnswer();
    State sendSignOnReturn();
    State awaitSignOnReply();
    State logOn();
    State awaitLogOnReply();
    State sendBlock();
    State awaitBlockAccepted();
    State hangUp();
    State retryOrGiveUp();
    /// Builds and writes the block.
    void sendMessage();
    /// Poll timer stopped, not in progress, the test button enabled again.
    void endExchange();
    void closePort();
    void log(const QString& text);
    /// One wait for a reply: logs it when complete; logs a read error.
    qnd::ModemPort::Reply waitForReply();
    /// Counts a poll of waiting; true once the wait has run out.
    bool waitedTooLong(int limit);

    ModemHost& host_;
    const qnd::Defaults& settings_;
    qnd::sms::PortLister ports_;

    std::atomic<bool> sms_in_progress_{false};

    mutable QMutex mutex_;  // guards everything below
    qnd::ModemPort port_;
    QString SMSMessage_;
    QString SMSCentreNumber_;
    State SMSState_ = State::ResetModem;
    int sign_on_count_ = 0;
    int dial_delay_counter_ = 0;
    int id_count_ = 0;
    int logon_count_ = 0;  // log-ons sent again on a repeated prompt
    int message_retry_counter_ = 0;
    int sms_try_counter_ = 0;
    bool quitting_ = false;
};
