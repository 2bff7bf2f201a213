/*
 * Turns a mail's fields into the finished bytes of one message, refusing what cannot go safely
 * into a header. composeMessage checks the subject and both addresses first, so a refusal returns
 * before any output is built. It then brings the body to CR LF line ends, and that form decides
 * between 7bit and quoted-printable, since both the check and the encoder expect it. The address
 * check also serves on its own for the SMTP envelope and supplies the domain of a new Message-ID.
 */
#include "alerts/mail/MailMessage.h"

#include <locale.h>

#include <QList>
#include <QUuid>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <ctime>

namespace qnd::mail {

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");
// RFC 5321's limit of a line, without its CR LF.
constexpr qsizetype kMaxLine = 998;
// Encoded words of at most 42 bytes of UTF-8: 56 characters of base64, 68 with the
// markers, so a folded line stays within the 78 characters mail programs expect.
constexpr qsizetype kWordBytes = 42;

bool breaksHeader(const QString& value) {
    for (const QChar c : value)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0) return true;
    return false;
}

// Control characters and tabs count as ASCII here; only DEL (0x7f) and above fail. Line breaks and
// NUL need breaksHeader.
bool isAscii(const QString& value) {
    for (const QChar c : value)
        if (c.unicode() > 0x7e) return false;
    return true;
}

// Plain ASCII that needs no encoding as a header value: printable characters and
// tabs, nothing a reader could take for an encoded word, and short enough for a line.
bool isPlainHeaderText(const QString& value) {
    // The 900 leaves room for the header's name within the 998 limit. Text that already contains
    // "=?" is encoded as well, so a reader shows it as typed instead of decoding it.
    if (value.size() > 900 || value.contains(QLatin1String("=?"))) return false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u > 0x7e) return false;
    }
    return true;
}

locale_t cLocale() {
    // Created once, on first use, and kept for the process; initialisation of a function's static
    // is thread-safe, so concurrent senders share one locale.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

QByteArray strftimeC(double date_s, const char* pattern) {
    // Rounds down before the cast, which alone would truncate toward zero: -0.5 becomes -1, not 0.
    const auto t = static_cast<std::time_t>(std::floor(date_s));
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    char buffer[128];
    // strftime_l returns 0 when the text does not fit the buffer, so the result is then empty, as
    // it is for a time localtime_r cannot convert.
    const std::size_t n = strftime_l(buffer, sizeof buffer, pattern, &local, cLocale());
    return QByteArray(buffer, static_cast<qsizetype>(n));
}

// "Name <addr>" with the name encoded when it is not plain ASCII; the address part
// itself must be ASCII (an address of other characters needs a relay extension
// most relays lack).
Result<QByteArray> addressHeader(const QString& value, const char* what) {
    const Result<QByteArray> bare = envelopeAddress(value, what);
    if (!bare.ok()) return {bare.status, {}};
    const qsizetype open = value.lastIndexOf(QLatin1Char('<'));
    // Without a "<" the whole trimmed value has just passed the ASCII check, so it can go as
    // written. Beyond this line there is a "<" and some non-ASCII character outside the bare
    // address.
    if (open < 0 || isAscii(value)) return {Status::success(), value.trimmed().toUtf8()};
    QString name = value.left(open).trimmed();
    // The quotes are header syntax, not part of the name, and an encoded word is not decoded
    // inside a quoted string. The size test keeps a lone quote from counting as both the opening
    // and the closing one.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return {Status::success(), encodeHeaderText(name) + " <" + bare.value + '>'};
}

// Line ends as CR LF, and one at the end.
QByteArray crlfLines(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size() + in.size() / 32 + 2);
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\r') {
            out += kCrLf;
            // Skips the LF of a CR LF pair so that it gives one line end, not two: "a\r\nb\rc"
            // becomes three lines.
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += kCrLf;
        } else {
            out += c;
        }
    }
    // An empty text therefore becomes a single CR LF.
    if (!out.endsWith(kCrLf)) out += kCrLf;
    return out;
}

// True when every line is printable ASCII (or tabs) and within the line limit, so
// the body can go as it stands.
bool isSevenBitText(const QByteArray& crlfText) {
    qsizetype lineLength = 0;
    for (qsizetype i = 0; i < crlfText.size(); ++i) {
        const auto u = static_cast<unsigned char>(crlfText[i]);
        // Only a full CR LF pair ends a line; a lone CR or LF falls through to the control
        // character test and fails it.
        if (u == '\r' && i + 1 < crlfText.size() && crlfText[i + 1] == '\n') {
            ++i;
            lineLength = 0;
            continue;
        }
        if ((u < 0x20 && u != '\t') || u > 0x7e) return false;
        // A line of exactly 998 characters still passes; the 999th sends the whole body to
        // quoted-printable.
        if (++lineLength > kMaxLine) return false;
    }
    return true;
}

}  // namespace

QString cTimeText(double date_s, const char* pattern) {
    return QString::fromLatin1(strftimeC(date_s, pattern));
}

QByteArray rfc5322Date(double date_s) {
    return strftimeC(date_s, "%a, %d %b %Y %H:%M:%S %z");
}

Result<QByteArray> envelopeAddress(const QString& address, const char* what) {
    if (breaksHeader(address))
        return {Status::invalidData(QStringLiteral("The %1 address holds a line break; the mail "
                                                   "was not sent.")
                                        .arg(QLatin1String(what))),
                {}};
    QString bare = address.trimmed();
    const qsizetype open = bare.lastIndexOf(QLatin1Char('<'));
    if (open >= 0) {
        const qsizetype close = bare.indexOf(QLatin1Char('>'), open);
        bare = bare.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
    }
    if (!isAscii(bare))
        return {Status::invalidData(QStringLiteral("The %1 address \"%2\" holds characters other "
                                                   "than plain ASCII, which mail relays do not "
                                                   "take; the mail was not sent.")
                                        .arg(QLatin1String(what), bare)),
                {}};
    // An empty address is not refused here; it succeeds with empty bytes.
    return {Status::success(), bare.toLatin1()};
}

QString newMessageId(const QString& from) {
    const Result<QByteArray> bare = envelopeAddress(from, "sender");
    QString domain;
    if (bare.ok()) {
        const qsizetype at = bare.value.lastIndexOf('@');
        if (at >= 0) domain = QString::fromLatin1(bare.value.mid(at + 1));
    }
    // Reached with an empty domain when the sender was refused or has no "@". The reserved
    // .invalid domain still gives the ID a right-hand side, so a bad sender never fails this
    // function.
    if (domain.isEmpty() || domain.contains(QLatin1Char(' ')))
        domain = QStringLiteral("qnd.invalid");
    return QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('@') + domain;
}

QByteArray encodeHeaderText(const QString& text) {
    if (isPlainHeaderText(text)) return text.toLatin1();
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    qsizetype start = 0;
    while (start < utf8.size()) {
        // Example: after 41 ASCII letters comes a two-byte "é". The cut at 42 would land on its
        // second byte, so the loop moves it to 41 and the "é" opens the next word. The end > start
        // + 1 bound makes every pass consume at least one byte.
        qsizetype end = std::min(start + kWordBytes, utf8.size());
        // Never split a character: back up over continuation bytes (10xxxxxx).
        while (end < utf8.size() && end > start + 1 &&
               (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        // Readers drop the white space between neighbouring encoded words, so this fold adds no
        // gap to the decoded text.
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QByteArray quotedPrintable(const QByteArray& crlfText) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(crlfText.size() + crlfText.size() / 4);
    // Splitting at LF leaves a CR on each line, removed below, and gives an empty last element
    // when the text ends in CR LF.
    const QList<QByteArray> lines = crlfText.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        if (line.endsWith('\r')) line.chop(1);
        const bool last = n + 1 == lines.size();
        if (last && line.isEmpty()) break;  // the text ended with its line end
        qsizetype width = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto u = static_cast<unsigned char>(line[i]);
            const bool atEnd = i + 1 == line.size();
            QByteArray token;
            // A space or tab at the end of a line is encoded ("=20", "=09"), because mail systems
            // may strip trailing white space. "=" is encoded since it introduces the escapes.
            if ((u >= 33 && u <= 126 && u != '=') || ((u == ' ' || u == '\t') && !atEnd)) {
                token = QByteArray(1, static_cast<char>(u));
            } else {
                token = QByteArray("=") + hex[u >> 4] + hex[u & 0x0F];
            }
            // A soft break keeps each encoded line within 76 characters.
            if (width + token.size() > 75) {
                // The "=" of the soft break takes the 76th column. Tokens move whole: at width 73
                // an "=C3" would reach 76, so it starts the next line and no escape is split.
                out += "=\r\n";
                width = 0;
            }
            out += token;
            width += token.size();
        }
        if (!last) out += kCrLf;
    }
    return out;
}

Result<QByteArray> composeMessage(const MailMessage& message) {
    if (breaksHeader(message.subject))
        return {Status::invalidData(QStringLiteral(
                    "The mail's subject holds a line break; the mail was not sent.")),
                {}};
    const Result<QByteArray> to = addressHeader(message.to, "recipient");
    if (!to.ok()) return to;
    const Result<QByteArray> from = addressHeader(message.from, "sender");
    if (!from.ok()) return from;

    const QByteArray body = crlfLines(message.body);
    const bool sevenBit = isSevenBitText(body);
    // A given ID is used as it stands; a generated one takes its domain from the sender checked
    // above.
    const QString id = message.messageId.isEmpty() ? newMessageId(message.from) : message.messageId;

    QByteArray out;
    out.reserve(body.size() * (sevenBit ? 1 : 2) + 512);
    out += "Date: " + rfc5322Date(message.date_s) + kCrLf;
    out += "From: " + from.value + kCrLf;
    out += "To: " + to.value + kCrLf;
    out += "Subject: " + encodeHeaderText(message.subject) + kCrLf;
    out += "Message-ID: <" + id.toLatin1() + '>' + kCrLf;
    out += "MIME-Version: 1.0" + kCrLf;
    out += "Content-Type: text/plain; charset=UTF-8" + kCrLf;
    out += QByteArray("Content-Transfer-Encoding: ") + (sevenBit ? "7bit" : "quoted-printable") +
           kCrLf;
    // The empty line ends the headers; whatever follows it is body.
    out += kCrLf;
    out += sevenBit ? body : quotedPrintable(body);
    return {Status::success(), out};
}

}  // namespace qnd::mail
