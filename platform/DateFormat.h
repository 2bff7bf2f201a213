#pragma once
// Dates shown to the user and written into texts, formatted with Unicode (UTS #35)
// patterns through ICU.
//
// One decision for the whole program: the week-based year "YYYY" of a pattern is
// formatted as the calendar year "yyyy" (the week-based year shows the wrong year
// around New Year). Every other letter keeps its meaning ("kk" is 1 to 24).
//
// Thread-safety: a DateFormatter is used by one thread at a time; formatDate() may
// be called from any thread.

#include <QString>
#include <memory>

namespace qnd {

/// The pattern with every week-based year letter outside quotes turned into the
/// calendar year letter.
QString calendarYearPattern(const QString& pattern);

class DateFormatter {
public:
    /// `localeId` empty: the process's default locale. `timeZoneId` empty: the local
    /// time zone as it is now (TZ or the system's zone).
    explicit DateFormatter(const QString& pattern, const QString& localeId = {},
                           const QString& timeZoneId = {});
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    bool isValid() const;
    /// Formats an instant given in seconds since 1970 UTC; empty text on failure.
    QString format(double secondsSince1970) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// One-off formatting.
QString formatDate(double secondsSince1970, const QString& pattern, const QString& localeId = {},
                   const QString& timeZoneId = {});

/// The local time zone's offset from UTC, in seconds, at an instant.
int localUtcOffsetSeconds(double secondsSince1970);

/// Re-reads TZ and the system's zone (tests that change TZ call it).
void reloadLocalTimeZone();

}  // namespace qnd
