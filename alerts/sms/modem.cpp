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
    return SMSState_;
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
    if (!sms_in_progress_.compare_exchange_strong(idle, true)) {
        log(tr("SMS: Couldn't send SMS as SMS is sending an SMS."));
        return;
    }
    QMutexLocker lock(&mutex_);
    sms_try_counter_ = 0;
    quitting_ = false;
    host_.clearCanDoSMSTest();
    SMSState_ = 0;
    SMSMessage_ = message;
    SMSCentreNumber_ = QStringLiteral("ATDT") + centreLine;
    host_.startSMSPollTimer();
}

void modem::quit() {
    QMutexLocker lock(&mutex_);
    if (!port_.isOpen()) return;
    closePort();
    quitting_ = true;
}

void modem::closePort() {
    port_.close();
    log(tr("MODEM: Modem port is closed."));
}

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
    return ++sign_on_count_ > limit;
}

void modem::sendMessage() {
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
    using Reply = ModemPort::Reply;
    switch (SMSState_) {
        case 0: {
            log(tr("SMS: Starting call to message center."));
            const qnd::sms::ModemPath found = qnd::sms::MyGetModemPath(settings_, ports_);
            if (found.path.isEmpty()) {
                host_.consoleTrace(tr("No modem port found."));
                log(tr("No modem port found."));
                endExchange();
                return;
            }
            log(tr("SMS: Using the modem on %1.").arg(found.path));
            const qnd::Status opened = port_.open(found.path);
            if (!opened.ok()) {
                log(opened.message());
                endExchange();
                return;
            }
            if (!port_.write(QByteArrayLiteral("ATZ\r"))) {
                log(tr("MODEM: Couldn't talk to modem (1)."));
                SMSState_ = 17;
                return;
            }
            sign_on_count_ = 0;
            SMSState_ = 1;
            return;
        }
        case 1:
        case 3: {
            const bool reset = SMSState_ == 1;
            if (waitedTooLong(kReplyPolls)) {
                log(reset ? tr("Timed out waiting for modem to talk to me - hanging up")
                          : tr("Timed out waiting for modem to reply to v0e0 - hanging up"));
                SMSState_ = 18;
                return;
            }
            const Reply reply = waitForReply();
            if (reply.kind == Reply::Error) {
                log(reset ? tr("MODEM: Couldn't talk to modem (2).")
                          : tr("MODEM: Couldn't talk to modem (3)."));
                SMSState_ = 18;
            } else if (reply.kind != Reply::NotYet) {
                SMSState_ = reset ? 2 : 4;
            }
            return;
        }
        case 2:
            // Numeric result codes, no echo.
            if (!port_.write(QByteArrayLiteral("ATV0E0\r"))) {
                log(tr("MODEM: Couldn't set numeric error codes."));
                SMSState_ = 17;
                return;
            }
            sign_on_count_ = 0;
            SMSState_ = 3;
            return;
        case 4: {
            sign_on_count_ = 0;
            const QByteArray dial = SMSCentreNumber_.toUtf8();
            const bool written = port_.write(dial);
            log(tr("MODEM: Sent  \"%1\"").arg(MyLogString(dial)));
            if (!written) {
                SMSState_ = 18;
                return;
            }
            dial_delay_counter_ = kDialDelayPolls;
            SMSState_ = 5;
            return;
        }
        case 5:
            // The centre is not listened to while the modems are still negotiating.
            if (--dial_delay_counter_ <= 0) SMSState_ = 6;
            return;
        case 6: {
            if (waitedTooLong(kAnswerPolls)) {
                log(tr("MODEM: Timed out waiting for SMS center to answer - hanging up"));
                SMSState_ = 18;
                return;
            }
            const Reply reply = waitForReply();
            if (reply.kind == Reply::NotYet) return;
            if (reply.kind == Reply::Error) {
                SMSState_ = 18;
            } else if (reply.bytes.startsWith("10\r") || contains(reply.bytes, "12\r") ||
                       contains(reply.bytes, "5\r")) {
                SMSState_ = 8;
            } else {
                log(tr("SMS: Couldn't contact SMS center number."));
                SMSState_ = 18;
            }
            return;
        }
        case 8:
            log(tr("Modem: Connected."));
            id_count_ = 0;
            logon_count_ = 0;
            sign_on_count_ = 0;
            SMSState_ = 9;
            return;
        case 9:
            if (waitedTooLong(kReplyPolls)) {
                log(
                    tr("SMS: Timed out waiting for SMS center to send me a sign-on message - "
                       "hanging up"));
                SMSState_ = 18;
                return;
            }
            (void)port_.write(QByteArrayLiteral("\r"));
            log(tr("TAP: Sent <CR>."));
            SMSState_ = 10;
            return;
        case 10: {
            const Reply reply = waitForReply();
            if (reply.kind == Reply::Error) {
                SMSState_ = 18;
            } else if (reply.kind == Reply::NotYet) {
                SMSState_ = 9;
            } else if (contains(reply.bytes, "ID=")) {
                SMSState_ = 12;
            } else if (id_count_ > kMaxIdReplies) {
                log(tr("TAP: Didn't get 'ID=' response."));
                SMSState_ = 18;
            } else {
                ++id_count_;
                SMSState_ = 9;
            }
            return;
        }
        case 11: {
            if (waitedTooLong(kReplyPolls)) {
                log(tr("TAP: Timed out waiting for reply from <ESC>PG1<CR> - hanging up"));
                SMSState_ = 18;
                return;
            }
            const Reply reply = waitForReply();
            if (reply.kind == Reply::NotYet) return;
            if (reply.kind == Reply::Error) {
                log(tr("TAP: Got error whilst waiting for reply from <ESC>PG1<CR>."));
                SMSState_ = 18;
            } else if (contains(reply.bytes, "\x06\r")) {
                message_retry_counter_ = 0;
                SMSState_ = 13;
            } else if (contains(reply.bytes, "ID=") && logon_count_ < kMaxIdReplies) {
                // Prompted again: log on again, but not for as long as the centre prompts.
                ++logon_count_;
                SMSState_ = 12;
            } else {
                log(tr("TAP: Didn't get 'ACK response to <ESC>PG1<CR>."));
                SMSState_ = 18;
            }
            return;
        }
        case 12:
            // The automatic-mode log-on.
            (void)port_.write(QByteArrayLiteral("\x1bPG1\r"));
            log(tr("SMS: TAP: Sent <ESC>PG1<CR>"));
            sign_on_count_ = 0;
            SMSState_ = 11;
            return;
        case 13:
            sendMessage();
            log(tr("TAP: Message sent. Waiting to see if it was accepted."));
            sign_on_count_ = 0;
            SMSState_ = 14;
            return;
        case 14: {
            if (waitedTooLong(kReplyPolls)) {
                log(tr("TAP: Timed out waiting to see if our message was accepted - hanging up"));
                SMSState_ = 18;
                return;
            }
            const Reply reply = waitForReply();
            if (reply.kind == Reply::NotYet) return;
            if (reply.kind == Reply::Error) {
                log(tr("TAP: Got error whilst waiting to see if our message was accepted."));
                SMSState_ = 18;
            } else if (contains(reply.bytes, "\r\x06\r") || contains(reply.bytes, "accepted")) {
                log(tr("TAP: Message accepted."));
                SMSState_ = 15;
            } else if (++message_retry_counter_ <= kMaxBlockRetries) {
                log(tr("TAP: Retrying message"));
                SMSState_ = 13;
            } else {
                log(tr("TAP: Tried to send message 3 times. Failed."));
                SMSState_ = 15;
            }
            return;
        }
        case 15:
            SMSState_ = 17;
            return;
        case 17:
            // Closing the port is the hang-up; the modem gets no command for it.
            log(tr("SMS: Hanging up."));
            closePort();
            endExchange();
            return;
        case 18:
            if (++sms_try_counter_ >= kMaxTries) {
                log(tr("SMS: ***Giving up sending SMS after trying 10 times***"));
                SMSState_ = 17;
                return;
            }
            log(tr("SMS: Hanging up."));
            closePort();
            log(tr("SMS: Retrying."));
            SMSState_ = 0;
            return;
        default:
            // 7 and 16 are never entered; anything else would be a fault: end cleanly.
            SMSState_ = 17;
            return;
    }
}
