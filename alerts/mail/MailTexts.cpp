#include "alerts/mail/MailTexts.h"

#include <QCoreApplication>
#include <cstring>

namespace qnd::mail {

namespace {

// The string table the program's own texts are in.
constexpr const char* kTable = "QND2";

struct FormatText {
    const char* key;
    const char* english;
};

// The English bodies behind the whole-format keys, with their arguments:
//   ice1..ice4: location name, temperature (a number; ice1/ice3 in °C, ice2/ice4 in
//               °F), the user's text. ice1/ice2 warn, ice3/ice4 alert.
//   rain1:      location name, rain rate with its unit, the user's text.
//   clear1:     location name, the time, the current conditions, the user's text.
//   mail1, test1: the names of locations 1, 2 and 3, the user's text.
//   test2:      the address the test mail was for.
constexpr FormatText kFormats[] = {
    {"ice1",
     "Advisory from QND.\n\n***Ice Warning for %@***\n\nThe temperature has fallen to %@ °C. "
     "Ice may form if it keeps falling.\n\nUser Text: %@\n<END MESSAGE>"},
    {"ice2",
     "Advisory from QND.\n\n***Ice Warning for %@***\n\nThe temperature has fallen to %@ °F. "
     "Ice may form if it keeps falling.\n\nUser Text: %@\n<END MESSAGE>"},
    {"ice3",
     "Alert from QND.\n\n***ICE ALERT for %@***\n\nThe temperature has fallen to %@ °C. "
     "Expect ice.\n\nUser Text: %@\n<END MESSAGE>"},
    {"ice4",
     "Alert from QND.\n\n***ICE ALERT for %@***\n\nThe temperature has fallen to %@ °F. "
     "Expect ice.\n\nUser Text: %@\n<END MESSAGE>"},
    {"rain1",
     "Alert from QND.\n\n***RAIN ALERT for %@***\n\nIt is raining: the rain rate is %@.\n\n"
     "User Text: %@\n<END MESSAGE>"},
    {"clear1",
     "Alert from QND.\n\n***CLEAR SKY ALERT for %@***\n\nThe sky is clear at %@.\n"
     "Current conditions: %@\n\nUser Text: %@\n<END MESSAGE>"},
    {"mail1",
     "Daily message from QND.\n\nQND is running and can send you mail.\n\n"
     "Location 1: %@\nLocation 2: %@\nLocation 3: %@\n\nUser Text: %@\n<END MESSAGE>"},
    {"test1",
     "Test message from QND.\n\nIf you can read this, QND can send you mail.\n\n"
     "Location 1: %@\nLocation 2: %@\nLocation 3: %@\n\nUser Text: %@\n<END TEST>"},
    {"test2", "QND could not send a test email to %@."},
};

}  // namespace

QString lookUp(const char* key) {
    return QCoreApplication::translate(kTable, key);
}

QString formatText(const char* key) {
    const QString table = lookUp(key);
    if (table != QLatin1String(key)) return table;
    for (const FormatText& f : kFormats)
        if (std::strcmp(f.key, key) == 0) return QString::fromUtf8(f.english);
    return table;
}

QString fill(const QString& format, const QStringList& args) {
    QString out;
    out.reserve(format.size() + 64);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar d = format[i + 1];
            if (d == QLatin1Char('@')) {
                if (next < args.size()) out += args[next];
                ++next;
                ++i;
                continue;
            }
            if (d == QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString tr(const char* key, const QStringList& args) {
    return fill(lookUp(key), args);
}

}  // namespace qnd::mail
