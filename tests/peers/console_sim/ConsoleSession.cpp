/*
 * Plays the console on one connection. Incoming bytes pass through onReadyRead to handleByte,
 * where the mode decides whether a byte is command text, part of a fixed-length binary block or an
 * answer during a dump. Replies pass through reply, which cuts them into pieces, and pump, which
 * writes the pieces in order and applies the silence and drop faults. LOOP packets after the first
 * come from a timer. Once closing_ is set, no further input is handled and no reply is queued.
 */
#include "ConsoleSession.h"

#include <QDate>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>

#include "Console.h"
#include "ConsoleFrames.h"
#include "Crc16.h"

namespace consolesim {

namespace {
constexpr char kAck = 0x06;
constexpr char kNak = 0x21;
constexpr char kEsc = 0x1B;
constexpr int kLongestLine = 128;
const QByteArray kOk = QByteArrayLiteral("\n\rOK\n\r");

// The base depends on the command: EERD and EEBRD arguments are hexadecimal, so "10" there means
// 16, while LOOP and SETPER take decimal.
bool parseNumber(const QByteArray& text, int base, int* value) {
    bool ok = false;
    *value = text.toInt(&ok, base);
    return ok;
}
}  // namespace

ConsoleSession::ConsoleSession(Console& console, QTcpSocket* socket, bool tracing, QObject* parent)
    : QObject(parent), console_(console), socket_(socket), trace_(tracing) {
    socket_->setParent(this);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Both timers fire once and are armed again by hand, so a changed loop interval takes effect
    // from the next packet. pump also reads the piece timer's active state as the sign that a
    // delay is running.
    loop_timer_.setSingleShot(true);
    piece_timer_.setSingleShot(true);
    connect(&loop_timer_, &QTimer::timeout, this, &ConsoleSession::sendNextLoop);
    connect(&piece_timer_, &QTimer::timeout, this, &ConsoleSession::pump);
    connect(socket_, &QTcpSocket::readyRead, this, &ConsoleSession::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        closing_ = true;
        trace(QStringLiteral("connection closed"));
        // The signal comes from the socket, a child of this session, so deletion has to wait until
        // the emission has returned.
        deleteLater();
    });
    ++console_.counters().connections;
    trace(QStringLiteral("connection from port %1").arg(socket_->peerPort()));
    // Bytes that arrived before readyRead was connected raise no signal here. The queued call
    // picks them up once the constructor has finished.
    if (!socket_->bytesAvailable()) return;
    QMetaObject::invokeMethod(this, &ConsoleSession::onReadyRead, Qt::QueuedConnection);
}

void ConsoleSession::trace(const QString& text) const {
    if (!trace_) return;
    std::fprintf(stderr, "console-sim: %s\n", qPrintable(text));
    std::fflush(stderr);
}

void ConsoleSession::onReadyRead() {
    // Reading comes before the checks, so that ignored bytes still leave the socket's buffer and
    // are counted.
    const QByteArray bytes = socket_->readAll();
    console_.counters().bytes_in += bytes.size();
    if (closing_) return;
    if (console_.faults().silent) {
        trace(QStringLiteral("silent: ignored %1 bytes").arg(bytes.size()));
        return;
    }
    for (const char c : bytes) {
        // A byte may complete a command that drops the connection; the rest of the batch is then
        // discarded.
        if (closing_) return;
        handleByte(c);
    }
}

void ConsoleSession::handleByte(char c) {
    // Anything the driver sends stops a run of LOOP packets, as on the console.
    if (loops_left_ > 0) {
        loops_left_ = 0;
        loop_timer_.stop();
        trace(QStringLiteral("LOOP run stopped by input"));
    }
    switch (mode_) {
        case Mode::SetTimeData:
            // Collected by length alone: a CR, LF or ESC value inside a binary block is data.
            binary_.append(c);
            if (binary_.size() == 8) finishSetTime();
            return;
        case Mode::DumpBlock:
            binary_.append(c);
            if (binary_.size() == 6) finishDumpBlock();
            return;
        case Mode::DumpHeaderAck:
        case Mode::DumpPages:
            if (c == kAck) {
                // The ACK for the header leaves page_ at 0, so the first page goes out next. With
                // two pages, the ACKs after them move page_ to 1 and then 2, which ends the dump.
                // An empty dump ends at the header's ACK, since 0 >= 0.
                if (mode_ == Mode::DumpPages) ++page_;
                if (page_ >= dump_.size()) {
                    trace(QStringLiteral("dump complete"));
                    mode_ = Mode::Command;
                    dump_.clear();
                    return;
                }
                mode_ = Mode::DumpPages;
                sendPage();
            } else if (c == kNak) {
                if (mode_ == Mode::DumpPages) {
                    ++console_.counters().page_naks;
                    trace(QStringLiteral("NAK: page %1 again").arg(page_ + 1));
                    sendPage();
                } else {
                    sendHeader();
                }
            } else if (c == kEsc) {
                trace(QStringLiteral("ESC: dump abandoned"));
                mode_ = Mode::Command;
                dump_.clear();
            } else {
                trace(QStringLiteral("dump abandoned by other input"));
                mode_ = Mode::Command;
                dump_.clear();
                // The mode is Command by now, so this recursion goes one level deep and the byte
                // counts as ordinary command input.
                handleByte(c);
            }
            return;
        case Mode::Command:
            break;
    }

    if (c == '\n' || c == '\r') {
        if (line_.isEmpty()) {
            // For "CLRLOG\r\n" the CR runs the command and this LF is dropped. The flag is cleared
            // with it, so another LF counts as a wake-up.
            if (c == '\n' && swallow_lf_) {
                swallow_lf_ = false;
                return;
            }
            wakeUp(c);
            return;
        }
        swallow_lf_ = c == '\r';
        const QByteArray line = line_;
        line_.clear();
        handleLine(line);
        return;
    }
    swallow_lf_ = false;
    line_.append(c);
    // 128 characters are kept; the 129th empties the buffer and collecting starts afresh.
    if (line_.size() > kLongestLine) {
        trace(QStringLiteral("overlong line discarded"));
        line_.clear();
    }
}

void ConsoleSession::wakeUp(char c) {
    Faults& faults = console_.faults();
    // Checked before cr_only, so a line feed uses up one ignored wake-up even when line feeds
    // would be refused anyway.
    if (faults.ignore_wakeups > 0) {
        --faults.ignore_wakeups;
        trace(QStringLiteral("wake-up ignored"));
        return;
    }
    if (faults.cr_only && c == '\n') {
        trace(QStringLiteral("wake-up by line feed ignored"));
        return;
    }
    ++console_.counters().wakeups;
    trace(c == '\n' ? QStringLiteral("wake-up (LF)") : QStringLiteral("wake-up (CR)"));
    reply(QByteArrayLiteral("\n\r"), true);
}

void ConsoleSession::handleLine(const QByteArray& line) {
    ++console_.counters().commands;
    trace(QStringLiteral("> %1").arg(QString::fromLatin1(line)));
    if (console_.faults().drop_at_command) {
        // The switch works once: it is cleared before the drop, so commands on the next connection
        // are answered.
        console_.faults().drop_at_command = false;
        drop("at a command");
        return;
    }
    // A line of blanks simplifies to nothing but still splits into one empty part, so first() is
    // valid and the line ends in a NAK.
    const QList<QByteArray> parts = line.simplified().split(' ');
    const QByteArray& command = parts.first();
    int a = 0;
    int b = 0;

    if (command == "LOOP") {
        if (parts.size() != 2 || !parseNumber(parts.at(1), 10, &a) || a < 1) return nak();
        reply(QByteArray(1, kAck) + console_.nextLoopPacket());
        // The first packet has gone out with the ACK, so "LOOP 3" leaves two for the timer.
        loops_left_ = a - 1;
        if (loops_left_ > 0) loop_timer_.start(console_.settings().loop_interval_ms);
    } else if (command == "EERD" || command == "EEBRD") {
        if (parts.size() != 3 || !parseNumber(parts.at(1), 16, &a) ||
            !parseNumber(parts.at(2), 16, &b))
            return nak();
        const QByteArray bytes = console_.readMemory(a, b);
        if (bytes.isEmpty()) return nak();
        if (command == "EERD") {
            QByteArray text = kOk;
            // Each byte becomes two upper-case hex digits on a line of its own: 0x0F is sent as
            // "0F".
            for (const char value : bytes) text += QByteArray(1, value).toHex().toUpper() + "\n\r";
            reply(text);
        } else {
            QByteArray block = bytes;
            // The CRC is added before the ACK is put in front, so it covers the memory bytes only.
            appendCrc(block);
            reply(QByteArray(1, kAck) + block);
        }
    } else if (command == "SETTIME" && parts.size() == 1) {
        mode_ = Mode::SetTimeData;
        binary_.clear();
        reply(QByteArray(1, kAck));
    } else if (command == "DMPAFT" && parts.size() == 1) {
        mode_ = Mode::DumpBlock;
        binary_.clear();
        reply(QByteArray(1, kAck));
    } else if (command == "CLRLOG" && parts.size() == 1) {
        console_.clearLog();
        ++console_.counters().clrlog;
        reply(QByteArray(1, kAck));
    } else if (command == "SETPER") {
        if (parts.size() != 2 || !parseNumber(parts.at(1), 10, &a) || !console_.setArchivePeriod(a))
            return nak();
        ++console_.counters().setper;
        reply(kOk);
    } else {
        nak();
    }
}

void ConsoleSession::nak() {
    ++console_.counters().naks_sent;
    reply(QByteArray(1, kNak));
}

void ConsoleSession::finishSetTime() {
    // Left before the data is checked, so a refused block also returns the session to command
    // input.
    mode_ = Mode::Command;
    const QByteArray data = binary_;
    binary_.clear();
    auto at = [&](int i) { return static_cast<int>(static_cast<quint8>(data.at(i))); };
    // The bytes run from seconds up to years since 1900, followed by the CRC: 0, 30, 14, 5, 3, 124
    // is 2024-03-05 14:30:00.
    const QDate date(1900 + at(5), at(4), at(3));
    const QTime time(at(2), at(1), at(0));
    if (crc16(data) != 0 || !date.isValid() || !time.isValid()) {
        trace(QStringLiteral("SETTIME data refused"));
        return nak();
    }
    console_.setClock(toConsoleSeconds(QDateTime(date, time)));
    ++console_.counters().settime;
    trace(QStringLiteral("clock set to %1")
              .arg(date.toString(Qt::ISODate) + QLatin1Char('T') + time.toString(Qt::ISODate)));
    reply(QByteArray(1, kAck));
}

void ConsoleSession::finishDumpBlock() {
    const QByteArray block = binary_;
    binary_.clear();
    // Running the CRC over a block together with its own CRC gives 0 when nothing was altered.
    if (crc16(block) != 0) {
        mode_ = Mode::Command;
        trace(QStringLiteral("dump date block refused"));
        return nak();
    }
    auto u16 = [&](int i) {
        return static_cast<quint16>(static_cast<quint8>(block.at(i)) |
                                    (static_cast<quint8>(block.at(i + 1)) << 8));
    };
    const quint16 date = u16(0);
    const quint16 time = u16(2);
    // A stamp that names no time asks for everything, like the all-zero one.
    const qint64 after = (date == 0 && time == 0) ? -1 : fromStamps(date, time);
    // The pages are held for the whole dump, so a page repeated after a NAK carries the same
    // records.
    dump_ = console_.dumpPages(after);
    page_ = 0;
    mode_ = Mode::DumpHeaderAck;
    ++console_.counters().dumps;
    trace(QStringLiteral("dump of %1 pages").arg(dump_.size()));
    sendHeader();
}

void ConsoleSession::sendHeader() {
    QByteArray header;
    // Page count, low byte first: 300 pages are sent as 0x2C, 0x01.
    header.append(static_cast<char>(dump_.size() & 0xFF));
    header.append(static_cast<char>((dump_.size() >> 8) & 0xFF));
    header.append('\0');  // the first record sits at the start of the first page
    header.append('\0');
    appendCrc(header);
    reply(QByteArray(1, kAck) + header);
}

void ConsoleSession::sendPage() {
    QByteArray page = archivePage(page_, dump_.at(page_));
    Faults& faults = console_.faults();
    // bad_page_number counts from 1, page_ from 0. The page is built anew on each call, so the
    // damage stays in this copy, and a repeat is intact once bad_page_times has run out.
    if (faults.bad_page_times > 0 && faults.bad_page_number == page_ + 1) {
        --faults.bad_page_times;
        page[kPageSize - 1] = static_cast<char>(page.at(kPageSize - 1) ^ 0x5A);
        trace(QStringLiteral("page %1 sent corrupted").arg(page_ + 1));
    }
    ++console_.counters().pages;
    reply(page);
}

void ConsoleSession::sendNextLoop() {
    // reply can drop the connection and its caller may still start the timer afterwards; the
    // closing check ends such a run.
    if (closing_ || loops_left_ <= 0) return;
    --loops_left_;
    reply(console_.nextLoopPacket());
    if (loops_left_ > 0) loop_timer_.start(console_.settings().loop_interval_ms);
}

void ConsoleSession::reply(QByteArray bytes, bool wake_up) {
    if (closing_) return;
    Faults& faults = console_.faults();
    if (!wake_up && faults.short_replies > 0) {
        --faults.short_replies;
        // A LOOP reply of 100 bytes is cut to 50. A lone ACK is cut to 0 bytes, so nothing is
        // sent, yet it uses up one short reply.
        bytes.truncate(bytes.size() / 2);
        trace(QStringLiteral("reply cut to %1 bytes").arg(bytes.size()));
    }
    if (bytes.isEmpty()) return;
    const int pieces =
        std::max(1, std::min<int>(faults.split_pieces, static_cast<int>(bytes.size())));
    const qsizetype size = bytes.size();
    qsizetype from = 0;
    for (int i = 0; i < pieces; ++i) {
        // Computing each end from the total leaves no byte out: 100 bytes in 3 pieces end at 33,
        // 66 and 100.
        const qsizetype to = size * (i + 1) / pieces;
        pending_.push_back({bytes.mid(from, to - from), i == 0 ? 0 : faults.split_delay_ms});
        from = to;
    }
    pump();
}

void ConsoleSession::pump() {
    while (!closing_ && !pending_.empty()) {
        // The front piece is still waiting. Later replies only queue behind it, which keeps the
        // bytes in order.
        if (piece_timer_.isActive()) return;
        Piece& next = pending_.front();
        if (next.delay_ms > 0) {
            piece_timer_.start(next.delay_ms);
            // Cleared so that the piece is written, not delayed again, when the timer calls pump.
            next.delay_ms = 0;
            return;
        }
        // Copied first, because next refers to the queue element that pop_front destroys.
        QByteArray bytes = next.bytes;
        pending_.pop_front();
        if (console_.faults().silent) continue;
        qint64& budget = console_.faults().drop_after_bytes;
        // A negative budget means no limit. With 10 left and two pieces of 6 bytes, the first
        // leaves 4 and the second is cut to 4 before the drop. A piece that exactly uses up the
        // budget also drops, and the budget returns to -1.
        const bool dropping = budget >= 0 && budget <= bytes.size();
        if (budget >= 0) {
            if (dropping) bytes.truncate(budget);
            budget = dropping ? -1 : budget - bytes.size();
        }
        if (!bytes.isEmpty()) {
            socket_->write(bytes);
            socket_->flush();
            console_.counters().bytes_out += bytes.size();
            ++console_.counters().writes;
            if (trace_) trace(QStringLiteral("< %1 bytes").arg(bytes.size()));
        }
        if (dropping) return drop("after the byte budget");
    }
}

void ConsoleSession::drop(const char* why) {
    trace(QStringLiteral("dropping the connection %1").arg(QLatin1String(why)));
    // Set before disconnecting, because the disconnected signal may come at once. Bytes already
    // written are still sent, as disconnectFromHost waits for them.
    closing_ = true;
    pending_.clear();
    loop_timer_.stop();
    piece_timer_.stop();
    socket_->disconnectFromHost();
}

}  // namespace consolesim
