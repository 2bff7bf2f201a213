/*
 * Reads stored date descriptions into QDateTime and writes them back, so a due date can be tested
 * against a day or moved on by months, and reduces RTF to its text. Testing and moving both start
 * with the strict parser, so text it refuses is never due and comes back from a move unchanged.
 * The RTF reader goes over the bytes once, with a stack holding one skip flag for each open group.
 * Nothing is kept between calls except constant tables.
 */
#include "core/controller/MaintenanceSchedule.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <cctype>

namespace MaintenanceSchedule {

std::optional<QDateTime> parseDateDescription(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) ([+-])(\d{2})(\d{2})\s*$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const auto n = [&m](int i) { return m.captured(i).toInt(); };
    const QDate date(n(1), n(2), n(3));
    const QTime time(n(4), n(5), n(6));
    // The pattern only counts digits. 2010-02-30 or 25:00:00 matches it and is refused here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const int sign = m.captured(7) == QLatin1String("-") ? -1 : 1;
    // Hours and minutes share the one sign: "-0530" gives -(5 * 3600 + 30 * 60) = -19800 seconds.
    const int offset_s = sign * (n(8) * 3600 + n(9) * 60);
    const QDateTime dt(date, time, QTimeZone(offset_s));
    // An offset beyond the range of QTimeZone, such as +9999, passes the pattern but makes the
    // date invalid.
    if (!dt.isValid()) return std::nullopt;
    return dt;
}

QString dateDescription(const QDateTime& date) {
    const QDateTime local = date.toLocalTime();
    const int offset_s = local.offsetFromUtc();
    // The sign is written separately, so the divisions work on a positive number: -19800 becomes
    // '-', 05 and 30.
    const int magnitude = offset_s < 0 ? -offset_s : offset_s;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
           QLatin1Char(offset_s < 0 ? '-' : '+') +
           QStringLiteral("%1%2")
               .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
               .arg((magnitude % 3600) / 60, 2, 10, QLatin1Char('0'));
}

bool isDueOn(const QString& description, const QDate& today) {
    const std::optional<QDateTime> date = parseDateDescription(description);
    // The day is compared after conversion to local time: 23:30 +0000 on 1 March is due on 2 March
    // where local time is +0100.
    return date && date->toLocalTime().date() == today;
}

QString advancedBy(const QString& description, int months) {
    const std::optional<QDateTime> date = parseDateDescription(description);
    if (!date) return description;
    // addMonths keeps the local clock time and cuts the day to the month's length: 31 January plus
    // one month is the last day of February. The offset is written anew for the new date.
    return dateDescription(date->toLocalTime().addMonths(months));
}

namespace {

// Groups whose text is not part of the document.
bool isIgnoredDestination(const QString& word) {
    static const QStringList ignored = {
        QStringLiteral("fonttbl"), QStringLiteral("colortbl"),  QStringLiteral("stylesheet"),
        QStringLiteral("info"),    QStringLiteral("pict"),      QStringLiteral("header"),
        QStringLiteral("footer"),  QStringLiteral("listtable"), QStringLiteral("expandedcolortbl")};
    return ignored.contains(word);
}

QString rtfToText(const QByteArray& rtf) {
    QString out;
    // Per group: whether its text is skipped.
    QList<bool> skipping{false};
    int unicodeSkip = 1;  // characters after \uN that stand in for it
    int pendingSkip = 0;
    bool groupStart = false;
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = rtf.at(i);
        if (c == '{') {
            // A nested group inherits the skip flag, so the groups inside a font table stay out of
            // the text too.
            skipping.append(skipping.last());
            groupStart = true;
            continue;
        }
        if (c == '}') {
            // The bottom entry is never removed, so a surplus '}' cannot empty the list that
            // last() reads.
            if (skipping.size() > 1) skipping.removeLast();
            groupStart = false;
            continue;
        }
        if (c == '\r' || c == '\n') continue;
        // The flag lasts for one token: a destination word counts only directly after its '{'.
        const bool atGroupStart = groupStart;
        groupStart = false;
        if (c != '\\') {
            if (pendingSkip > 0) {
                --pendingSkip;
            } else if (!skipping.last()) {
                out += QLatin1Char(c);
            }
            continue;
        }
        if (i + 1 >= n) break;
        const char next = rtf.at(i + 1);
        if (next == '\\' || next == '{' || next == '}') {
            if (!skipping.last()) out += QLatin1Char(next);
            ++i;
            continue;
        }
        if (next == '*') {
            // An optional destination: nothing of it is text.
            skipping.last() = true;
            ++i;
            continue;
        }
        if (next == '\'') {
            if (i + 3 < n) {
                bool ok = false;
                const int code = QByteArray(rtf.constData() + i + 2, 2).toInt(&ok, 16);
                if (ok && !skipping.last()) {
                    if (pendingSkip > 0) {
                        --pendingSkip;
                    } else {
                        out += QChar(code);
                    }
                }
            }
            // Together with the loop's own step this passes the backslash, the quote and both hex
            // digits, even when they were no valid number.
            i += 3;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(next))) {
            if (next == '~' && !skipping.last()) out += QChar(0x00A0);
            ++i;
            continue;
        }
        // A control word, an optional number, and one optional blank.
        qsizetype j = i + 1;
        while (j < n && std::isalpha(static_cast<unsigned char>(rtf.at(j)))) ++j;
        const QString word = QString::fromLatin1(rtf.constData() + i + 1, j - i - 1);
        qsizetype k = j;
        if (k < n && rtf.at(k) == '-') ++k;
        while (k < n && std::isdigit(static_cast<unsigned char>(rtf.at(k)))) ++k;
        // A minus sign without digits is no number.
        const bool hasNumber = k > j && !(k == j + 1 && rtf.at(j) == '-');
        const int number = hasNumber ? QByteArray(rtf.constData() + j, k - j).toInt() : 0;
        if (k < n && rtf.at(k) == ' ') ++k;
        // The loop's ++i then lands on k, the first character after the control word.
        i = k - 1;

        if (atGroupStart && isIgnoredDestination(word)) {
            skipping.last() = true;
        } else if (skipping.last()) {
            // nothing of a skipped group counts
        } else if (word == QLatin1String("par") || word == QLatin1String("line")) {
            out += QLatin1Char('\n');
        } else if (word == QLatin1String("tab")) {
            out += QLatin1Char('\t');
        } else if (word == QLatin1String("uc") && hasNumber) {
            unicodeSkip = number;
        } else if (word == QLatin1String("u") && hasNumber) {
            out += QChar(static_cast<char16_t>(number < 0 ? number + 65536 : number));
            pendingSkip = unicodeSkip;
        }
    }
    return out;
}

}  // namespace

QString plainText(const QByteArray& file) {
    if (file.trimmed().startsWith("{\\rtf")) return rtfToText(file);
    return QString::fromUtf8(file);
}

}  // namespace MaintenanceSchedule
