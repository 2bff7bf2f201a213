/*
 * Converts between QVariant trees and Apple's XML property lists, in memory or in files. Reading
 * goes through Reader, a recursive descent over QXmlStreamReader tokens in which a value is read
 * through its own end tag; resultOf() turns the outcome into a status with a position. Writing
 * goes through serialize(), which builds the whole document in memory with Writer before a byte
 * reaches a file. Both directions share the nesting limit kMaxPropertyListDepth and pass failures
 * up as false, with the reason kept in error_. Binary property lists are recognised in
 * readPropertyListFile() alone and handed to their own parser.
 */
#include "platform/PropertyList.h"

#include <QBuffer>
#include <QDateTime>
#include <QLoggingCategory>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/CFormat.h"
#include "platform/SafeFile.h"

namespace qnd {

namespace {

Q_LOGGING_CATEGORY(lcPlist, "qnd.plist")

constexpr char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
// Base64 lines end by column 76, counting an indenting tab as 8 columns.
int base64LineLength(int level) {
    // Level 0 gives 76 characters, level 1 gives 68 and level 7 gives 20. From level 8 on (76 - 64
    // = 12) the floor of 16 holds, so deep lines run past column 76 but the length never falls to
    // zero or below. The result is always a multiple of 4, so no base64 group is split across
    // lines.
    return std::max(16, 76 - 8 * level);
}

// ---------------------------------------------------------------------------
// Scalar texts, both ways.

bool isXmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Blank text gives an empty view, as the two loops stop where they meet. The result points into
// the caller's text and must not outlive it.
QStringView trimmed(QStringView text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isXmlSpace(text[begin])) ++begin;
    while (end > begin && isXmlSpace(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

// Gives -1 for anything that is no digit in `base`: 'f' is 15 in base 16, but 15 is not below 10,
// so base 10 gives -1. A character outside the three ranges keeps its -1, which passes the last
// test unchanged.
int digitValue(QChar c, int base) {
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c.unicode() - u'A' + 10;
    return v < base ? v : -1;
}

// Decimal, or hexadecimal after "0x"; an optional sign; within 64 bits signed.
bool parseInteger(QStringView text, qint64* out) {
    QStringView s = trimmed(text);
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        s = s.mid(1);
    }
    int base = 10;
    // A bare "0x" is too short to count as a prefix and then fails on the x as a decimal digit.
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty()) return false;
    // The negative range reaches one further than the positive: 9223372036854775808 is accepted
    // only after a minus sign.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    // Kept unsigned, because that extra value does not fit a qint64; the sign is applied at the
    // end by subtracting from 0 in unsigned arithmetic.
    quint64 magnitude = 0;
    for (QChar c : s) {
        const int d = digitValue(c, base);
        if (d < 0) return false;
        // Tests before multiplying, so that magnitude cannot overflow. Without a minus sign,
        // 922337203685477580 followed by 7 passes, since (limit - 7) / 10 is that same number;
        // followed by 8 the quotient is one less and the text is refused.
        if (magnitude > (limit - quint64(d)) / quint64(base)) return false;
        magnitude = magnitude * quint64(base) + quint64(d);
    }
    *out = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

bool parseReal(QStringView text, double* out) {
    const QStringView s = trimmed(text);
    // The sign is split off only to recognise the words for infinity and not-a-number; for an
    // ordinary number parseDouble() gets the text with its sign still on. A sign before nan is
    // accepted and has no effect.
    QStringView word = s;
    double sign = 1.0;
    if (!word.isEmpty() && (word[0] == u'+' || word[0] == u'-')) {
        sign = word[0] == u'-' ? -1.0 : 1.0;
        word = word.mid(1);
    }
    if (word.compare(u"nan", Qt::CaseInsensitive) == 0) {
        *out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (word.compare(u"inf", Qt::CaseInsensitive) == 0 ||
        word.compare(u"infinity", Qt::CaseInsensitive) == 0) {
        *out = sign * std::numeric_limits<double>::infinity();
        return true;
    }
    return parseDouble(s.toString(), out);
}

// YYYY[-MM[-DD[THH[:MM[:SS]]]]]Z, always UTC.
bool parseDate(QStringView text, QDateTime* out) {
    const QStringView s = trimmed(text);
    qsizetype pos = 0;
    // Takes exactly `digits` decimal digits; pos moves only on success.
    auto number = [&](int digits, int* value) {
        if (pos + digits > s.size()) return false;
        int v = 0;
        for (int i = 0; i < digits; ++i) {
            const int d = digitValue(s[pos + i], 10);
            if (d < 0) return false;
            v = v * 10 + d;
        }
        pos += digits;
        *value = v;
        return true;
    };
    // Steps over `c` if it comes next and otherwise leaves pos alone, so a missing separator just
    // ends the optional parts.
    auto separator = [&](char16_t c) {
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    };
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (!number(4, &year)) return false;
    // Once a separator has been read, its number must follow: "2024-05Z" is 1 May 2024 at
    // 00:00:00, but "2024-Z" fails. Whatever is left out keeps its default: the first month, the
    // first day, midnight.
    if (separator(u'-')) {
        if (!number(2, &month)) return false;
        if (separator(u'-')) {
            if (!number(2, &day)) return false;
            if (separator(u'T')) {
                if (!number(2, &hour)) return false;
                if (separator(u':')) {
                    if (!number(2, &minute)) return false;
                    if (separator(u':') && !number(2, &second)) return false;
                }
            }
        }
    }
    // Whichever part came last, the Z must follow it and end the text, so a fraction of a second
    // or a zone offset is refused.
    if (!separator(u'Z') || pos != s.size()) return false;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // The digits alone would let month 13 or 30 February through; QDate and QTime reject those,
    // and hour 24 and second 60 as well.
    if (!date.isValid() || !time.isValid()) return false;
    *out = QDateTime(date, time, Qt::UTC);
    return true;
}

// Standard base64; whitespace anywhere is ignored (writers wrap long data), any
// other stray character, misplaced padding or a dangling sixth of a byte is not.
bool parseData(QStringView text, QByteArray* out) {
    QByteArray compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (isXmlSpace(c)) continue;
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                              (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
        if (!alphabet && c != u'=') return false;
        compact.append(char(c.unicode()));
    }
    qsizetype padding = 0;
    while (padding < compact.size() && compact[compact.size() - 1 - padding] == '=') ++padding;
    const qsizetype symbols = compact.size() - padding;
    // Four symbols make 3 bytes. A rest of 2 or 3 symbols gives 1 or 2 bytes, while a rest of 1
    // holds only 6 bits and cannot make a byte. An equals sign with symbols after it, as in
    // "QQ==QQ==", is refused here too.
    if (compact.left(symbols).contains('=') || padding > 2 || symbols % 4 == 1) return false;
    // Padding may be left out altogether, but where present it must fill the last group: "QQ" and
    // "QQ==" pass this test, "QQ=" with its 3 characters does not.
    if (padding > 0 && compact.size() % 4 != 0) return false;
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return false;
    *out = std::move(decoded.decoded);
    return true;
}

QString realText(double value) {
    // "-nan" and friends differ between libraries; every reader knows these three.
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // such as 0.1, and takes no notice of the locale. Should it fail, the text is empty.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, ec == std::errc() ? end - buffer : 0);
}

// XML 1.0 cannot carry most control characters, U+FFFE/U+FFFF or a lone half of
// a surrogate pair, not even as a character reference.
bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The first character of `text` an XML document cannot carry, described for a message.
QString unwritableCharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper pair stands for a character from U+10000 up, all of which XML allows, so both
        // halves are skipped together. A surrogate that reaches the next test therefore has no
        // partner.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) return QStringLiteral("half of a surrogate pair");
        if (!isXmlChar(c.unicode())) {
            return QStringLiteral("the character U+%1")
                .arg(
                    QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        }
    }
    return {};
}

// ---------------------------------------------------------------------------
// Writing.

class Writer {
public:
    explicit Writer(QIODevice* device) : xml_(device) {}

    QXmlStreamWriter& xml() { return xml_; }
    const QString& error() const { return error_; }

    // Writes one value as a complete element, calling itself for the children of containers.
    // `level` sets both the indentation and the depth check; `where` is the path of keys and list
    // indexes, such as "/Stations/0/Name", and serves the error text only. On false the device may
    // hold part of a document, which the caller must discard.
    bool writeValue(const QVariant& value, int level, const QString& where) {
        switch (value.typeId()) {
            case QMetaType::QVariantMap: {
                const QVariantMap map = value.toMap();
                // Checked before the test for emptiness, so an empty dictionary beyond the depth
                // limit fails just as a full one does.
                if (!enterContainer(level, where)) return false;
                if (map.isEmpty()) return writeEmpty("dict", level);
                startContainer("dict", level);
                for (auto it = map.cbegin(); it != map.cend(); ++it) {
                    if (!writeEntry(it.key(), it.value(), level + 1, where)) return false;
                }
                return endContainer(level);
            }
            case QMetaType::QVariantHash: {
                const QVariantHash hash = value.toHash();
                if (!enterContainer(level, where)) return false;
                if (hash.isEmpty()) return writeEmpty("dict", level);
                QStringList keys = hash.keys();
                // A hash has no stable order; sorting gives equal values the same text each time,
                // in the order a QVariantMap would give.
                keys.sort();
                startContainer("dict", level);
                for (const QString& key : keys) {
                    if (!writeEntry(key, hash.value(key), level + 1, where)) return false;
                }
                return endContainer(level);
            }
            case QMetaType::QVariantList:
            case QMetaType::QStringList: {
                const QVariantList list = value.toList();
                if (!enterContainer(level, where)) return false;
                if (list.isEmpty()) return writeEmpty("array", level);
                startContainer("array", level);
                for (qsizetype i = 0; i < list.size(); ++i) {
                    if (!writeValue(list[i], level + 1,
                                    where + QLatin1Char('/') + QString::number(i))) {
                        return false;
                    }
                }
                return endContainer(level);
            }
            case QMetaType::QString:
                return writeString("string", value.toString(), level, where);
            case QMetaType::QByteArray:
                writeData(value.toByteArray(), level);
                return true;
            case QMetaType::Bool:
                return writeEmpty(value.toBool() ? "true" : "false", level);
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::Short:
            case QMetaType::Int:
            case QMetaType::Long:
            case QMetaType::LongLong:
                return writeScalar("integer", QString::number(value.toLongLong()), level);
            case QMetaType::UChar:
            case QMetaType::UShort:
            case QMetaType::UInt:
            case QMetaType::ULong:
            case QMetaType::ULongLong: {
                const qulonglong v = value.toULongLong();
                // Values up to 9223372036854775807 fit; parseInteger() would refuse a larger one
                // on the way back.
                if (v > qulonglong(std::numeric_limits<qint64>::max())) {
                    return fail(where, QStringLiteral("is the integer %1, beyond the 64-bit signed "
                                                      "range a property list holds")
                                           .arg(v));
                }
                return writeScalar("integer", QString::number(v), level);
            }
            case QMetaType::Double:
            case QMetaType::Float:
                return writeScalar("real", realText(value.toDouble()), level);
            case QMetaType::QDateTime:
                return writeDate(value.toDateTime(), level, where);
            default:
                break;
        }
        // An invalid QVariant has no useful type name to report, so it gets its own wording.
        if (!value.isValid()) return fail(where, QStringLiteral("is empty"));
        return fail(where, QStringLiteral("is a %1, which a property list cannot hold")
                               .arg(QString::fromLatin1(value.typeName())));
    }

private:
    // `what` must start with a verb, as it completes a sentence about the value; an empty path
    // means the root. The result is always false, so that callers can return it directly.
    bool fail(const QString& where, const QString& what) {
        error_ = (where.isEmpty() ? QStringLiteral("the top-level value")
                                  : QStringLiteral("the value at \"%1\"").arg(where)) +
                 QLatin1Char(' ') + what;
        return false;
    }

    void indent(int level) {
        // The layout is written by hand as ordinary characters. It may stand only between
        // elements, where nextTag() passes over it, or inside data, where parseData() drops it;
        // inside a string it would become part of the value.
        if (level > 0) xml_.writeCharacters(QString(level, QLatin1Char('\t')));
    }
    void newline() { xml_.writeCharacters(QStringLiteral("\n")); }

    bool enterContainer(int level, const QString& where) {
        // Levels count from 0: with a limit of 3, containers at levels 0, 1 and 2 pass and a
        // fourth inside them fails. Reader applies the same test, so a document written here is
        // not too deep to read back.
        if (level < kMaxPropertyListDepth) return true;
        return fail(
            where,
            QStringLiteral("is nested more than %1 containers deep").arg(kMaxPropertyListDepth));
    }
    void startContainer(const char* tag, int level) {
        indent(level);
        xml_.writeStartElement(QLatin1String(tag));
        newline();
    }
    bool endContainer(int level) {
        indent(level);
        xml_.writeEndElement();
        newline();
        return true;
    }
    bool writeEmpty(const char* tag, int level) {
        indent(level);
        xml_.writeEmptyElement(QLatin1String(tag));
        newline();
        return true;
    }
    bool writeScalar(const char* tag, const QString& text, int level) {
        indent(level);
        xml_.writeTextElement(QLatin1String(tag), text);
        newline();
        return true;
    }

    bool writeEntry(const QString& key, const QVariant& value, int level, const QString& where) {
        const QString path = where + QLatin1Char('/') + key;
        // The path already ends in the key, so a bad character in the key and a bad value are
        // reported at the same place. When the key fails, the value is not tried.
        return writeString("key", key, level, path) && writeValue(value, level, path);
    }

    bool writeString(const char* tag, const QString& text, int level, const QString& where) {
        if (const QString bad = unwritableCharacter(text); !bad.isEmpty()) {
            return fail(where,
                        QStringLiteral("holds %1, which a property list cannot hold").arg(bad));
        }
        indent(level);
        xml_.writeStartElement(QLatin1String(tag));
        xml_.writeCharacters(QString());  // closes the start tag, so "" gives <string></string>
        // A carriage return written as itself would read back as a line feed.
        const QStringList pieces = text.split(QLatin1Char('\r'));
        // The reference goes between pieces, so a text with one carriage return splits in two and
        // gets one reference. A text that is nothing but a carriage return gives two empty pieces
        // and still its one reference.
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0) xml_.writeEntityReference(QStringLiteral("#13"));
            if (!pieces[i].isEmpty()) xml_.writeCharacters(pieces[i]);
        }
        xml_.writeEndElement();
        newline();
        return true;
    }

    void writeData(const QByteArray& bytes, int level) {
        indent(level);
        xml_.writeStartElement(QStringLiteral("data"));
        newline();
        const QByteArray base64 = bytes.toBase64();
        const int lineLength = base64LineLength(level);
        // Empty bytes skip the loop and leave an element holding only white space, which
        // parseData() reads back as empty bytes.
        for (qsizetype at = 0; at < base64.size(); at += lineLength) {
            indent(level);
            xml_.writeCharacters(QString::fromLatin1(base64.mid(at, lineLength)));
            newline();
        }
        indent(level);
        xml_.writeEndElement();
        newline();
    }

    bool writeDate(const QDateTime& value, int level, const QString& where) {
        if (!value.isValid()) return fail(where, QStringLiteral("is an invalid date"));
        // The format keeps whole seconds; the time of day is cut to its second.
        const QDateTime utc = value.toUTC();
        const QDate d = utc.date();
        const QTime t = utc.time();
        // Tested after the change to UTC, which can carry a local time late on 31 December 9999
        // into the next year. parseDate() reads exactly four digits of year, so a fifth could not
        // be read back.
        if (d.year() < 1 || d.year() > 9999) {
            return fail(where, QStringLiteral("is a date in the year %1, outside the years "
                                              "1 to 9999 a property list holds")
                                   .arg(d.year()));
        }
        return writeScalar("date",
                           cformat("%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(),
                                   t.hour(), t.minute(), t.second()),
                           level);
    }

    QXmlStreamWriter xml_;
    QString error_;
};

// ---------------------------------------------------------------------------
// Reading.

struct ParseOutcome {
    QVariant value;
    QString error;  // empty on success
    qint64 line = 0;
    qint64 column = 0;
};

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : xml_(bytes) {}

    ParseOutcome read() {
        ParseOutcome outcome;
        if (readDocument(&outcome.value)) return outcome;
        // A value may already have been stored when something after it fails, such as a second
        // top-level element, so it is cleared: a failed outcome carries no value.
        outcome.value = QVariant();
        outcome.error = error_;
        outcome.line = line_;
        outcome.column = column_;
        return outcome;
    }

private:
    enum class Step { Tag, End, Error };

    bool readDocument(QVariant* root) {
        Step step = nextTag();
        if (step == Step::Error) return false;
        if (step == Step::End) return fail(QStringLiteral("the document holds no value"));
        // The plist wrapper is optional: a bare value element as the root is read too. The version
        // attribute is not looked at.
        if (xml_.qualifiedName() == u"plist") {
            step = nextTag();
            if (step == Step::Error) return false;
            if (xml_.isEndElement()) return fail(QStringLiteral("<plist> holds no value"));
            if (!readValue(0, root)) return false;
            // readValue() stopped on the value's own end tag, so the next tag has to be the end of
            // plist.
            step = nextTag();
            if (step == Step::Error) return false;
            if (!xml_.isEndElement()) {
                return fail(QStringLiteral("<plist> holds more than one value"));
            }
        } else if (!readValue(0, root)) {
            return false;
        }
        step = nextTag();
        if (step == Step::Error) return false;
        if (step == Step::Tag) return fail(QStringLiteral("more than one top-level element"));
        return true;
    }

    // Moves to the next start or end tag, passing over whitespace, comments and
    // processing instructions. Text anywhere a value belongs is an error.
    Step nextTag() {
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
                // Start and end tags come back as the same step; callers tell them apart with
                // isEndElement().
                case QXmlStreamReader::StartElement:
                case QXmlStreamReader::EndElement:
                    return Step::Tag;
                case QXmlStreamReader::Characters:
                    if (xml_.isWhitespace()) break;
                    fail(QStringLiteral("unexpected text \"%1\"")
                             .arg(trimmed(xml_.text()).left(40)));
                    return Step::Error;
                case QXmlStreamReader::DTD:
                    // Entity declarations are how documents blow up in size when read;
                    // property lists never need them.
                    if (!xml_.entityDeclarations().isEmpty()) {
                        fail(QStringLiteral("the document declares entities"));
                        return Step::Error;
                    }
                    break;
                case QXmlStreamReader::EntityReference:
                    fail(QStringLiteral("unknown entity &%1;").arg(xml_.name()));
                    return Step::Error;
                case QXmlStreamReader::Invalid:
                    fail(xmlError());
                    return Step::Error;
                default:  // the document's start and end, comments, processing instructions
                    break;
            }
        }
        // atEnd() also turns true after an error, so the two ways out of the loop are told apart
        // here.
        if (xml_.hasError()) {
            fail(xmlError());
            return Step::Error;
        }
        return Step::End;
    }

    // The text of the current element, which may not hold other elements.
    bool readText(QString* text) {
        // Copied, since the view from qualifiedName() does not outlast the next readNext().
        const QString tag = xml_.qualifiedName().toString();
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
                // Text can arrive in several pieces, for instance around a comment, so it is
                // appended and not assigned.
                case QXmlStreamReader::Characters:
                    text->append(xml_.text());
                    break;
                case QXmlStreamReader::EndElement:
                    // A child element is refused below, so the first end tag met is the element's
                    // own.
                    return true;
                case QXmlStreamReader::StartElement:
                    return fail(QStringLiteral("unexpected <%1> inside <%2>")
                                    .arg(xml_.qualifiedName(), tag));
                case QXmlStreamReader::EntityReference:
                    return fail(QStringLiteral("unknown entity &%1;").arg(xml_.name()));
                case QXmlStreamReader::Invalid:
                    return fail(xmlError());
                default:  // comments, processing instructions
                    break;
            }
        }
        return fail(xml_.hasError() ? xmlError() : QStringLiteral("the document ends early"));
    }

    // Reads the value whose start tag is the current token, through its end tag.
    bool readValue(int level, QVariant* out) {
        const QString tag = xml_.qualifiedName().toString();
        // The position is taken before the text is read, so a bad scalar is reported at its start
        // tag and not where its text ends. QXmlStreamReader counts columns from 0, hence the + 1.
        const qint64 line = xml_.lineNumber();
        const qint64 column = xml_.columnNumber() + 1;
        auto badText = [&](const QString& what, const QString& text) {
            return failAt(QStringLiteral("<%1> holds %2 \"%3\"")
                              .arg(tag, what, trimmed(text).left(40).toString()),
                          line, column);
        };

        if (tag == u"dict") return readDict(level, out);
        if (tag == u"array") return readArray(level, out);
        if (tag == u"key") return fail(QStringLiteral("<key> outside a <dict>"));
        if (tag == u"plist") return fail(QStringLiteral("<plist> inside a value"));
        const bool known = tag == u"string" || tag == u"integer" || tag == u"real" ||
                           tag == u"true" || tag == u"false" || tag == u"date" || tag == u"data";
        // Refusing unknown tags here leaves data as the one tag that can reach the final else
        // below.
        if (!known) return fail(QStringLiteral("unknown element <%1>").arg(tag));

        QString text;
        if (!readText(&text)) return false;
        if (tag == u"string") {
            *out = text;
        } else if (tag == u"integer") {
            qint64 v = 0;
            if (!parseInteger(text, &v)) return badText(QStringLiteral("no 64-bit integer:"), text);
            *out = QVariant::fromValue<qint64>(v);
        } else if (tag == u"real") {
            double v = 0;
            if (!parseReal(text, &v)) return badText(QStringLiteral("no number:"), text);
            *out = v;
        } else if (tag == u"true" || tag == u"false") {
            // The self-closing form gives a start and an end token with no text between them and
            // so passes; blank text is let through as well.
            if (!trimmed(text).isEmpty()) return badText(QStringLiteral("text"), text);
            *out = tag == u"true";
        } else if (tag == u"date") {
            QDateTime v;
            if (!parseDate(text, &v)) return badText(QStringLiteral("no date:"), text);
            *out = v;
        } else {
            QByteArray v;
            if (!parseData(text, &v)) return badText(QStringLiteral("bad base64:"), text);
            *out = v;
        }
        return true;
    }

    bool readDict(int level, QVariant* out) {
        // Bounds the recursion through readValue(), readDict() and readArray(), however deep the
        // document goes.
        if (level >= kMaxPropertyListDepth) return nestedTooDeep();
        QVariantMap map;
        for (;;) {
            if (nextTag() == Step::Error) return false;
            // Keys and values are read through their own end tags, so an end tag met here closes
            // this dictionary.
            if (xml_.isEndElement()) break;
            if (xml_.qualifiedName() != u"key") {
                return fail(
                    QStringLiteral("<%1> where a <dict> needs a <key>").arg(xml_.qualifiedName()));
            }
            QString key;
            if (!readText(&key)) return false;
            if (nextTag() == Step::Error) return false;
            // An end tag means the dictionary closed right after the key; another key means the
            // value was left out.
            if (xml_.isEndElement() || xml_.qualifiedName() == u"key") {
                return fail(QStringLiteral("the key \"%1\" has no value").arg(key.left(40)));
            }
            QVariant value;
            if (!readValue(level + 1, &value)) return false;
            // insert() replaces, so of two entries with the same key the later one wins.
            map.insert(key, value);
        }
        *out = map;
        return true;
    }

    bool readArray(int level, QVariant* out) {
        // The same bound as in readDict(); dictionaries and arrays count towards one depth.
        if (level >= kMaxPropertyListDepth) return nestedTooDeep();
        QVariantList list;
        for (;;) {
            if (nextTag() == Step::Error) return false;
            if (xml_.isEndElement()) break;
            QVariant value;
            if (!readValue(level + 1, &value)) return false;
            list.append(value);
        }
        *out = list;
        return true;
    }

    // The XML reader's own words, without their full stop (ours follows the position).
    QString xmlError() const {
        QString text = xml_.errorString();
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
        return text;
    }

    bool nestedTooDeep() {
        return fail(
            QStringLiteral("containers are nested more than %1 deep").arg(kMaxPropertyListDepth));
    }

    bool fail(const QString& message) {
        return failAt(message, xml_.lineNumber(), xml_.columnNumber() + 1);
    }
    bool failAt(const QString& message, qint64 line, qint64 column) {
        // Only the first failure is kept, with its position, so a later call cannot hide the
        // cause.
        if (error_.isEmpty()) {
            error_ = message;
            line_ = line;
            column_ = column;
        }
        return false;
    }

    QXmlStreamReader xml_;
    QString error_;
    qint64 line_ = 0;
    qint64 column_ = 0;
};

// `what` opens the message: a quoted path or "The text". The outcome is taken by value so that a
// good value can be moved out of it.
PropertyListResult resultOf(ParseOutcome outcome, const QString& what) {
    if (outcome.error.isEmpty()) return {Status::success(), std::move(outcome.value), 0, 0};
    // One arg() call fills the four places in a single pass, so a "%2" that happens to stand in a
    // path or in quoted document text is left as it is.
    const QString message =
        QStringLiteral("%1 is not a valid property list: %2 (line %3, column %4).")
            .arg(what, outcome.error, QString::number(outcome.line),
                 QString::number(outcome.column));
    qCWarning(lcPlist).noquote() << message;
    return {Status::invalidData(message), QVariant(), outcome.line, outcome.column};
}

// The whole document, or empty bytes with the reason in `problem`.
QByteArray serialize(const QVariant& value, QString* problem) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Goes straight to the buffer before the XML writer produces anything, because the writer is
    // not asked for a declaration of its own. The - 1 leaves out the terminating zero.
    buffer.write(kHeader, sizeof kHeader - 1);
    Writer writer(&buffer);
    QXmlStreamWriter& xml = writer.xml();
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeCharacters(QStringLiteral("\n"));
    // The buffer may hold half a document at this point; returning empty bytes drops it.
    if (!writer.writeValue(value, 0, QString())) {
        *problem = writer.error();
        return {};
    }
    xml.writeEndElement();
    xml.writeCharacters(QStringLiteral("\n"));
    if (xml.hasError()) {
        *problem = QStringLiteral("the XML writer failed");
        return {};
    }
    buffer.close();
    return bytes;
}

}  // namespace

// Takes the XML form only; the test for the binary form belongs to readPropertyListFile().
PropertyListResult parsePropertyList(const QByteArray& xml) {
    return resultOf(Reader(xml).read(), QStringLiteral("The text"));
}

Result<QByteArray> serializePropertyList(const QVariant& value) {
    QString problem;
    QByteArray bytes = serialize(value, &problem);
    // Success is judged by the reason text and not by the bytes, so serialize() must set a reason
    // on each path that fails.
    if (!problem.isEmpty()) {
        const QString message = QStringLiteral("Can't write a property list: %1.").arg(problem);
        qCWarning(lcPlist).noquote() << message;
        return {Status::invalidData(message), {}};
    }
    return {Status::success(), std::move(bytes)};
}

PropertyListResult readPropertyListFile(const QString& path) {
    Result<QByteArray> file = safefile::readWhole(path);
    // The status of a failed read is passed on unchanged, with no position.
    if (!file.ok()) return {file.status, QVariant(), 0, 0};
    const QString what = QLatin1Char('"') + path + QLatin1Char('"');
    // The content decides the format, whatever the file is called.
    if (isBinaryPropertyList(file.value)) return parseBinaryPropertyList(file.value, what);
    return resultOf(Reader(file.value).read(), what);
}

Status writePropertyListFile(const QString& path, const QVariant& value) {
    QString problem;
    // Built in full before the file is touched, so a value that cannot be written leaves an
    // existing file as it was.
    const QByteArray bytes = serialize(value, &problem);
    if (!problem.isEmpty()) {
        const QString message =
            QStringLiteral("Couldn't write \"%1\" as a property list: %2.").arg(path, problem);
        qCWarning(lcPlist).noquote() << message;
        return Status::invalidData(message);
    }
    return safefile::writeWhole(path, bytes);
}

}  // namespace qnd
