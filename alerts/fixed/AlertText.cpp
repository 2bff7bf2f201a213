/*
 * Builds the wording of the fixed alerts: tr() fills a translated template and the two time
 * functions both go through localParts().
 */
#include "alerts/fixed/AlertText.h"

#include <QCoreApplication>
#include <cmath>
#include <ctime>

namespace alerttext {

namespace {
// Floors, so a fraction before 1970 goes to the earlier second (-0.5 becomes -1). localtime_r
// fills the caller's own struct, which keeps concurrent calls apart.
std::tm localParts(double secondsSince1970) {
    const auto t = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}
}  // namespace

QString tr(const char* key, std::initializer_list<QString> args) {
    const QString format = QCoreApplication::translate("QND2", key);
    static const QString place = QStringLiteral("%@");
    QString out;
    out.reserve(format.size() + 64);
    qsizetype from = 0;
    auto arg = args.begin();
    for (;;) {
        const qsizetype at = format.indexOf(place, from);
        // Ends at the last place or the last argument; surplus arguments are ignored.
        if (at < 0 || arg == args.end()) break;
        out += QStringView(format).mid(from, at - from);
        out += *arg++;
        // The search goes on in the template, so a "%@" inside an inserted argument is never
        // filled.
        from = at + place.size();
    }
    out += QStringView(format).mid(from);
    return out;
}

QString localTime(double secondsSince1970, const char* pattern) {
    const std::tm local = localParts(secondsSince1970);
    char buffer[128];
    // strftime returns 0 when the result does not fit the buffer, which gives an empty string.
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(n));
}

int localHour(double secondsSince1970) {
    return localParts(secondsSince1970).tm_hour;
}

}  // namespace alerttext
