#pragma once
// The SMS service: it dials an SMS centre through a dial-up modem and hands the
// message over with the Telocator Alphanumeric Protocol. One exchange runs at a time,
// as a state machine stepped once a second by the clock service's SMS poll timer, so
// no caller waits for the slow modem. An attempt that fails is repeated from the
// modem reset, up to 10 attempts; every step writes a line to the SMS log channel.
// The caller is never told whether the message went through: the log is the record.
//
// States (one step a poll): 0 reset, 1 its reply, 2 numeric codes, 3 their reply,
// 4 dial, 5 the dial's quiet polls, 6 the centre's answer, 8 connected, 9/10 the
// sign-on carriage returns and their replies, 12/11 the log-on and its reply (the
// log-on is sent again when the centre prompts again, five times in all at most),
// 13/14 the block and its acceptance, 15 done, 17 hang up, 18 error (retry or give
// up); 7 and 16 are never entered. Every wait is bounded.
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

    /// The step the next poll runs (for tests and diagnostics).
    int SMSState() const;

private:
    void step();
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
    int SMSState_ = 0;
    int sign_on_count_ = 0;
    int dial_delay_counter_ = 0;
    int id_count_ = 0;
    int logon_count_ = 0;  // log-ons sent again on a repeated prompt
    int message_retry_counter_ = 0;
    int sms_try_counter_ = 0;
    bool quitting_ = false;
};
