/*
 * Formats instants through ICU, after one change to the pattern. The DateFormatter constructor
 * rewrites the pattern, builds the ICU formatter and keeps it only on success, so the other
 * methods need to test no more than pointers. formatDate() builds a formatter for a single call;
 * code with many dates does better to keep one.
 */
#include "platform/DateFormat.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <ctime>

namespace qnd {

namespace {
icu::UnicodeString toIcu(const QString& s) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()),
                              static_cast<int32_t>(s.size()));
}
QString fromIcu(const icu::UnicodeString& s) {
    // ICU's buffer need not end in a NUL, so the length goes along.
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}
}  // namespace

QString calendarYearPattern(const QString& pattern) {
    QString out = pattern;
    bool quoted = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // "YYYY 'Y'" becomes "yyyy 'Y'": the last Y stands inside quotes and is literal text.
        if (c == u'\'') {
            quoted = !quoted;  // '' inside or outside quotes toggles twice: a literal quote
        } else if (!quoted && c == u'Y') {
            out[i] = u'y';
        }
    }
    return out;
}

struct DateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter(const QString& pattern, const QString& localeId,
                             const QString& timeZoneId)
    : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeId.isEmpty()
                                   ? icu::Locale::getDefault()
                                   : icu::Locale::createFromName(localeId.toUtf8().constData());
    auto fmt = std::make_unique<icu::SimpleDateFormat>(toIcu(calendarYearPattern(pattern)), locale,
                                                       status);
    // format stays null, which isValid() reports.
    if (U_FAILURE(status)) return;
    if (!timeZoneId.isEmpty()) {
        // adoptTimeZone() takes ownership of the new zone.
        fmt->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(timeZoneId)));
    }
    impl_->format = std::move(fmt);
}

DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

bool DateFormatter::isValid() const {
    // impl_ itself is null in a formatter that was moved from.
    return impl_ && impl_->format;
}

QString DateFormatter::format(double secondsSince1970) const {
    if (!isValid()) return {};
    icu::UnicodeString out;
    // UDate counts milliseconds: 1.5 seconds becomes 1500.
    impl_->format->format(static_cast<UDate>(secondsSince1970 * 1000.0), out);
    return fromIcu(out);
}

QString formatDate(double secondsSince1970, const QString& pattern, const QString& localeId,
                   const QString& timeZoneId) {
    return DateFormatter(pattern, localeId, timeZoneId).format(secondsSince1970);
}

int localUtcOffsetSeconds(double secondsSince1970) {
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(secondsSince1970 * 1000.0), Qt::LocalTime);
    return dt.offsetFromUtc();
}

void reloadLocalTimeZone() {
    tzset();
    // ICU keeps a default zone of its own, which tzset() does not touch. Formatters already built
    // keep their zone.
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
}

}  // namespace qnd
