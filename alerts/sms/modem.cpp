/*
 * Sends one SMS at a time by stepping a dial-up exchange from a timer. startSMS() claims the
 * in-progress flag, stores the message and the dial command and starts the timer; each
 * handleSMSPoll() then runs one step, which sets the state for the next poll. Waits are counted in
 * sign_on_count_, which is cleared before a wait begins. Failed leads to a new attempt from the
 * reset until the attempts run out, while HangUp ends the exchange. Every way out must pass
 * through endExchange(), since it alone clears the flag that keeps further messages out.
 */
#include "alerts/sms/modem.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <cstring>
#include <utility>

#include "alerts/sms/ModemHost.h"
#include "alerts/sms/TapBlock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

using qnd::ModemPort;
using qnd::sms::MyLogString;

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("modem", text);
}

// Polls of waiting for the modem's replies, for the centre's answer, and for every
// reply of the centre once connected.
constexpr int kReplyPolls = 30;
constexpr int kAnswerPolls = 90;
// Polls after the dial before the centre is listened to.
constexpr int kDialDelayPolls = 8;
// Replies without the sign-on prompt that are tolerated; the next one ends the attempt.
// Also the log-ons sent again when the centre answers one with the prompt.
constexpr int kMaxIdReplies = 4;
// Blocks sent in all for one message; attempts of one exchange.
constexpr int kMaxBlockRetries = 2;
constexpr int kMaxTries = 10;

bool contains(const QByteArray& reply, const char* what) {
    return reply.contains(what);
}

}  // namespace

modem::modem(ModemHost& host)
    : modem(host, qnd::Defaults::standard(), &qnd::sms::systemSerialPorts) {}

modem::modem(ModemHost& host, const qnd::Defaults& settings, qnd::sms::PortLister ports)
    : host_(host),
      settings_(settings),
      ports_(std::move(ports)),
      port_([&host](const QString& line) { host.consoleTrace(line); }) {
    host_.do_log_entry(tr("SMS Manager loaded."));
}

modem::~modem() {
    QMutexLocker lock(&mutex_);
    port_.close();
}

void modem::log(const QString& text) {
    host_.doLogEntrySMS(text);
}

int modem::SMSState() const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(SMSState_);
}

void modem::sendSMS(const QString& text) {
    // A number of one character or none cannot be dialled; the message is dropped.
    const QString centre = settings_.get(qnd::setting::SMSCentreNumber);
    if (centre.size() <= 1) {
        host_.do_log_entry(tr("Could not send SMS alert as the SMS center number is not valid."));
        return;
    }
    const QString mobile = settings_.get(qnd::setting::SMSTelNumber);
    if (mobile.size() <= 1) {
        host_.do_log_entry(
            tr("Could not send SMS alert as the mobile telephone number is not valid."));
        return;
    }
    startSMS(centre + QLatin1Char('\r'), mobile + QLatin1Char('\r') + text + QLatin1Char('\r'));
}

void modem::startSMS(const QString& centreLine, const QString& message) {
    bool idle = false;
    // The flag is claimed before the lock is asked for, so a second caller is turned away at once
    // instead of waiting for a running step. The lock then holds a new exchange back until the
    // step that ended the last one has stored its state, which would otherwise overwrite
    // ResetModem.
    if (!sms_in_progress_.compare_exchange_strong(idle, true)) {
        log(tr("SMS: Couldn't send SMS as SMS is sending an SMS."));
        return;
    }
    QMutexLocker lock(&mutex_);
    sms_try_counter_ = 0;
    quitting_ = false;
    host_.clearCanDoSMSTest();
    SMSState_ = State::ResetModem;
    SMSMessage_ = message;
    SMSCentreNumber_ = QStringLiteral("ATDT") + centreLine;
    host_.startSMSPollTimer();
}

void modem::quit() {
    QMutexLocker lock(&mutex_);
    if (!port_.isOpen()) return;
    // Closing and marking happen under one lock, so no step can run on the closed port in between.
    // The timer is left to the next poll, which runs on the timer's own thread.
    closePort();
    quitting_ = true;
}

void modem::closePort() {
    port_.close();
    log(tr("MODEM: Modem port is closed."));
}

// Called with mutex_ held. The flag is cleared last, so the old timer is stopped before another
// message can claim the exchange. The port is not touched here: a caller that has it open closes
// it first.
void modem::endExchange() {
    host_.stopSMSPollTimer();
    host_.setCanDoSMSTest();
    sms_in_progress_.store(false);
}

ModemPort::Reply modem::waitForReply() {
    ModemPort::Reply reply = port_.waitForReply();
    if (reply.kind == ModemPort::Reply::Complete) {
        log(tr("SMS: Received  \"%1\" from modem.").arg(MyLogString(reply.bytes)));
    } else if (reply.kind == ModemPort::Reply::Error) {
        log(tr("Error reading from modem - %1(%2).")
                .arg(QString::fromLocal8Bit(std::strerror(reply.error)))
                .arg(reply.error));
    }
    return reply;
}

bool modem::waitedTooLong(int limit) {
    // The count is raised before the test: with a limit of 30, calls 1 to 30 return false and call
    // 31 ends the wait.
    return ++sign_on_count_ > limit;
}

void modem::sendMessage() {
    // The block is built anew from SMSMessage_ for each try, so a repeat sends the same bytes. A
    // 12-digit recipient and the two CRs leave 249 - 14 = 235 bytes for the text.
    const qnd::sms::TAPMessageBlock block = qnd::sms::buildTAPMessageBlock(SMSMessage_);
    if (block.cut) {
        log(tr("TAP: Message too long for one block; cut to %1 characters.")
                .arg(qnd::sms::kMaxMessagePart));
    }
    if (!port_.write(block.bytes)) log(tr("TAP: Couldn't write the message to the modem."));
    log(tr("TAP: Sent %1").arg(MyLogString(block.bytes)));
}

void modem::handleSMSPoll() {
    if (!sms_in_progress_.load()) return;
    QMutexLocker lock(&mutex_);
    if (quitting_) {
        // The program is quitting and the port is closed: end without a word.
        endExchange();
        return;
    }
    step();
}

void modem::step() {
    switch (SMSState_) {
        case State::ResetModem:
            SMSState_ = resetModem();
            return;
        case State::AwaitResetReply:
            SMSState_ = awaitModemReply(State::SetNumericCodes,
                                        "Timed out waiting for modem to talk to me - hanging up",
                                        "MODEM: Couldn't talk to modem (2).");
            return;
        case State::SetNumericCodes:
            SMSState_ = setNumericCodes();
            return;
        case State::AwaitNumericCodesReply:
            SMSState_ = awaitModemReply(State::Dial,
                                        "Timed out waiting for modem to reply to v0e0 - hanging up",
                                        "MODEM: Couldn't talk to modem (3).");
            return;
        case State::Dial:
            SMSState_ = dial();
            return;
        case State::DialDelay:
            // The centre is not listened to while the modems are still negotiating.
            if (--dial_delay_counter_ <= 0) SMSState_ = State::AwaitCentreAnswer;
            return;
        case State::AwaitCentreAnswer:
            SMSState_ = awaitCentreAnswer();
            return;
        case State::Connected:
            log(tr("Modem: Connected."));
            id_count_ = 0;
            logon_count_ = 0;
            // Cleared here and not in sendSignOnReturn(), which is entered again for each round of
            // the same wait.
            sign_on_count_ = 0;
            SMSState_ = State::SendSignOnReturn;
            return;
        case State::SendSignOnReturn:
            SMSState_ = sendSignOnReturn();
            return;
        case State::AwaitSignOnReply:
            SMSState_ = awaitSignOnReply();
            return;
        case State::LogOn:
            SMSState_ = logOn();
            return;
        case State::AwaitLogOnReply:
            SMSState_ = awaitLogOnReply();
            return;
        case State::SendBlock:
            SMSState_ = sendBlock();
            return;
        case State::AwaitBlockAccepted:
            SMSState_ = awaitBlockAccepted();
            return;
        case State::Done:
            SMSState_ = State::HangUp;
            return;
        case State::HangUp:
            SMSState_ = hangUp();
            return;
        case State::Failed:
            SMSState_ = retryOrGiveUp();
            return;
    }
}

// Each attempt looks for the device again, so a retry can end up on another port. No device, or
// one that does not open, ends the exchange at once with no retry. A failed first write goes to
// HangUp because the port is open by then and must be closed.
modem::State modem::resetModem() {
    log(tr("SMS: Starting call to message center."));
    const qnd::sms::ModemPath found = qnd::sms::MyGetModemPath(settings_, ports_);
    if (found.path.isEmpty()) {
        host_.consoleTrace(tr("No modem port found."));
        log(tr("No modem port found."));
        endExchange();
        return State::ResetModem;
    }
    log(tr("SMS: Using the modem on %1.").arg(found.path));
    const qnd::Status opened = port_.open(found.path);
    if (!opened.ok()) {
        log(opened.message());
        endExchange();
        return State::ResetModem;
    }
    if (!port_.write(QByteArrayLiteral("ATZ\r"))) {
        log(tr("MODEM: Couldn't talk to modem (1)."));
        return State::HangUp;
    }
    sign_on_count_ = 0;
    return State::AwaitResetReply;
}

// Serves both AwaitResetReply and AwaitNumericCodesReply, which is why NotYet returns SMSState_:
// the wait stays in whichever state it was called for. A complete reply moves on whatever it says.
modem::State modem::awaitModemReply(State next, const char* timed_out_line,
                                    const char* error_line) {
    if (waitedTooLong(kReplyPolls)) {
        log(tr(timed_out_line));
        return State::Failed;
    }
    const ModemPort::Reply reply = waitForReply();
    if (reply.kind == ModemPort::Reply::Error) {
        log(tr(error_line));
        return State::Failed;
    }
    return reply.kind == ModemPort::Reply::NotYet ? SMSState_ : next;
}

// awaitCentreAnswer() looks for result codes as digits, so this has to come before the dial.
modem::State modem::setNumericCodes() {
    // Numeric result codes, no echo.
    if (!port_.write(QByteArrayLiteral("ATV0E0\r"))) {
        log(tr("MODEM: Couldn't set numeric error codes."));
        return State::HangUp;
    }
    sign_on_count_ = 0;
    return State::AwaitNumericCodesReply;
}

modem::State modem::dial() {
    sign_on_count_ = 0;
    const QByteArray dial = SMSCentreNumber_.toUtf8();
    const bool written = port_.write(dial);
    log(tr("MODEM: Sent  \"%1\"").arg(MyLogString(dial)));
    // Unlike a failed write of the reset or the numeric codes, a failed dial counts as a failed
    // attempt and can be retried.
    if (!written) return State::Failed;
    dial_delay_counter_ = kDialDelayPolls;
    return State::DialDelay;
}

modem::State modem::awaitCentreAnswer() {
    if (waitedTooLong(kAnswerPolls)) {
        log(tr("MODEM: Timed out waiting for SMS center to answer - hanging up"));
        return State::Failed;
    }
    const ModemPort::Reply reply = waitForReply();
    if (reply.kind == ModemPort::Reply::NotYet) return State::AwaitCentreAnswer;
    if (reply.kind == ModemPort::Reply::Error) return State::Failed;
    // The CR is part of the match, so a reply of 50 and CR is not taken for the code 5. A complete
    // reply with none of the codes fails the attempt.
    if (reply.bytes.startsWith("10\r") || contains(reply.bytes, "12\r") ||
        contains(reply.bytes, "5\r")) {
        return State::Connected;
    }
    log(tr("SMS: Couldn't contact SMS center number."));
    return State::Failed;
}

// Sending and listening alternate, so one round takes two polls. Only the sending side counts,
// which allows 30 carriage returns before the 31st visit gives up.
modem::State modem::sendSignOnReturn() {
    if (waitedTooLong(kReplyPolls)) {
        log(
            tr("SMS: Timed out waiting for SMS center to send me a sign-on message - "
               "hanging up"));
        return State::Failed;
    }
    (void)port_.write(QByteArrayLiteral("\r"));
    log(tr("TAP: Sent <CR>."));
    return State::AwaitSignOnReply;
}

modem::State modem::awaitSignOnReply() {
    const ModemPort::Reply reply = waitForReply();
    if (reply.kind == ModemPort::Reply::Error) return State::Failed;
    if (reply.kind == ModemPort::Reply::NotYet) return State::SendSignOnReturn;
    if (contains(reply.bytes, "ID=")) return State::LogOn;
    // The count is tested before it is raised: the first five replies without the prompt bring
    // another CR and the sixth ends the attempt. Silence is not counted here; sendSignOnReturn()
    // bounds it.
    if (id_count_ > kMaxIdReplies) {
        log(tr("TAP: Didn't get 'ID=' response."));
        return State::Failed;
    }
    ++id_count_;
    return State::SendSignOnReturn;
}

modem::State modem::logOn() {
    // The automatic-mode log-on.
    (void)port_.write(QByteArrayLiteral("\x1bPG1\r"));
    log(tr("SMS: TAP: Sent <ESC>PG1<CR>"));
    // Each log-on starts the wait afresh, so the wait limit alone cannot stop a centre that keeps
    // prompting; logon_count_ does that.
    sign_on_count_ = 0;
    return State::AwaitLogOnReply;
}

modem::State modem::awaitLogOnReply() {
    if (waitedTooLong(kReplyPolls)) {
        log(tr("TAP: Timed out waiting for reply from <ESC>PG1<CR> - hanging up"));
        return State::Failed;
    }
    const ModemPort::Reply reply = waitForReply();
    if (reply.kind == ModemPort::Reply::NotYet) return State::AwaitLogOnReply;
    if (reply.kind == ModemPort::Reply::Error) {
        log(tr("TAP: Got error whilst waiting for reply from <ESC>PG1<CR>."));
        return State::Failed;
    }
    if (contains(reply.bytes, "\x06\r")) {
        // Cleared here and not in sendBlock(), which also runs for the repeats.
        message_retry_counter_ = 0;
        return State::SendBlock;
    }
    if (contains(reply.bytes, "ID=") && logon_count_ < kMaxIdReplies) {
        // Prompted again: log on again, but not for as long as the centre prompts.
        ++logon_count_;
        return State::LogOn;
    }
    log(tr("TAP: Didn't get 'ACK response to <ESC>PG1<CR>."));
    return State::Failed;
}

modem::State modem::sendBlock() {
    sendMessage();
    log(tr("TAP: Message sent. Waiting to see if it was accepted."));
    sign_on_count_ = 0;
    return State::AwaitBlockAccepted;
}

modem::State modem::awaitBlockAccepted() {
    if (waitedTooLong(kReplyPolls)) {
        log(tr("TAP: Timed out waiting to see if our message was accepted - hanging up"));
        return State::Failed;
    }
    const ModemPort::Reply reply = waitForReply();
    if (reply.kind == ModemPort::Reply::NotYet) return State::AwaitBlockAccepted;
    if (reply.kind == ModemPort::Reply::Error) {
        log(tr("TAP: Got error whilst waiting to see if our message was accepted."));
        return State::Failed;
    }
    if (contains(reply.bytes, "\r\x06\r") || contains(reply.bytes, "accepted")) {
        log(tr("TAP: Message accepted."));
        return State::Done;
    }
    // The first and second refusals raise the count to 1 and 2 and send the block again; the third
    // makes it 3, so three blocks go out in all.
    if (++message_retry_counter_ <= kMaxBlockRetries) {
        log(tr("TAP: Retrying message"));
        return State::SendBlock;
    }
    log(tr("TAP: Tried to send message 3 times. Failed."));
    // Done rather than Failed: a message refused three times is not dialled again.
    return State::Done;
}

// The state stays at HangUp until startSMS() sets ResetModem; with the flag cleared, no poll runs
// this step again.
modem::State modem::hangUp() {
    // Closing the port is the hang-up; the modem gets no command for it.
    log(tr("SMS: Hanging up."));
    closePort();
    endExchange();
    return State::HangUp;
}

modem::State modem::retryOrGiveUp() {
    // Failures 1 to 9 retry and the tenth gives up, leaving the port open for hangUp() to close.
    if (++sms_try_counter_ >= kMaxTries) {
        log(tr("SMS: ***Giving up sending SMS after trying 10 times***"));
        return State::HangUp;
    }
    log(tr("SMS: Hanging up."));
    // The port is closed before resetModem() opens it again. The flag stays set and the timer runs
    // on, so no other message gets in between attempts.
    closePort();
    log(tr("SMS: Retrying."));
    return State::ResetModem;
}
