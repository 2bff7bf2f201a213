#pragma once
// One plain-text e-mail as the bytes a relay takes after DATA: the headers (To,
// From, Subject, Date, Message-ID, MIME-Version, Content-Type,
// Content-Transfer-Encoding) and the body with CR LF line ends.
//
// What reaches a mail program must read back as it was written, on any server:
// a body that is not plain short ASCII lines goes quoted-printable (UTF-8), and a
// subject or display name that is not plain ASCII goes as RFC 2047 encoded words.
// A line break (or NUL) inside a header value would let a text start headers of its
// own, or a new SMTP command in the envelope, so such a value is refused, never
// cleaned up and sent. Dot stuffing is the relay client's (libcurl does it), so a
// body line that starts with "." is written as it stands.
//
// Thread-safety: stateless functions; any thread.

#include <QByteArray>
#include <QString>

#include "platform/Status.h"

namespace qnd::mail {

struct MailMessage {
    QString to;           ///< "user@example.org" or "Name <user@example.org>"
    QString from;         ///< the same forms
    QString subject;      ///< any text without line breaks
    QString body;         ///< line breaks as LF, CR LF or CR
    double date_s = 0.0;  ///< seconds since 1970 UTC, written in local time
    QString messageId;    ///< without angle brackets; empty: a new unique one
};

/// The message's bytes, or why it cannot be sent (a header value holding a line
/// break, an address that is not ASCII outside its display name).
Result<QByteArray> composeMessage(const MailMessage& message);

/// The bare address an SMTP envelope names: the part inside "<...>" when there is
/// one, else the trimmed text. Refused: line breaks, NUL, non-ASCII.
Result<QByteArray> envelopeAddress(const QString& address, const char* what);

/// A new Message-ID (no brackets) at the domain of `from`.
QString newMessageId(const QString& from);

/// "Mon, 14 Dec 2009 14:05:33 +0100": the time in local time, English names.
QByteArray rfc5322Date(double date_s);

/// The time in local time with a strftime pattern, C locale (English names).
QString cTimeText(double date_s, const char* pattern);

/// A header value as RFC 2047 "B" encoded words of UTF-8, folded onto continuation
/// lines, when it is not short plain ASCII; else the value unchanged.
QByteArray encodeHeaderText(const QString& text);

/// Quoted-printable (RFC 2045) of bytes whose lines end in CR LF.
QByteArray quotedPrintable(const QByteArray& crlfText);

}  // namespace qnd::mail
