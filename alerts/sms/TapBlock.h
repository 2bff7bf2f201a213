#pragma once
// The paging block of the Telocator Alphanumeric Protocol as the modem exchange sends
// it, and the printable form of wire bytes for the SMS log.
//
// TAP carries 7-bit characters and its checksum is summed over them, so the message
// part is reduced to 7-bit ASCII before the block is built: letters lose their
// accents, a few signs become their usual ASCII spelling, anything else becomes "?".
//
// Thread-safety: pure functions.

#include <QByteArray>
#include <QString>

namespace qnd::sms {

/// STX, CR and ETX of the block; ESC starts the log-on, ACK and NAK answer it.
inline constexpr char kSTX = '\x02';
inline constexpr char kETX = '\x03';
inline constexpr char kCR = '\r';
inline constexpr char kESC = '\x1b';
inline constexpr char kACK = '\x06';

/// The most bytes of message part one block holds (256 less STX, ETX, checksum, CR, NUL).
inline constexpr int kMaxMessagePart = 249;

/// The text in 7-bit ASCII: accents dropped, known signs spelt out, else "?".
QByteArray sevenBitText(const QString& text);

/// The three checksum characters of the bytes from STX through ETX: the low 12 bits
/// of their sum, four bits a character, each added to "0", most significant first.
QByteArray tapChecksum(const QByteArray& stxThroughEtx);

struct TAPMessageBlock {
    QByteArray bytes;
    /// The message part was longer than kMaxMessagePart and was cut.
    bool cut = false;
};

/// STX, the message part (recipient number, CR, text, CR) in 7-bit ASCII, ETX, the
/// checksum and CR. A part too long for one block is cut to kMaxMessagePart bytes,
/// still ending with its CR.
TAPMessageBlock buildTAPMessageBlock(const QString& messagePart);

/// Bytes as the log shows them: printable characters as they are; TAB, LF, CR and
/// ESC as \t, \n, \r and \e; any other byte as a backslash and three octal digits.
QString MyLogString(const QByteArray& bytes);

}  // namespace qnd::sms
