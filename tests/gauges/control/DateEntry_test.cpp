// Typed dates: every form the panel reads, checked against GNU date(1) where it
// reads the same text; the forms only we read (the journal's own stamps, the
// user's locale); and texts that name no date, which must fail with a message.

#include "gauges/graphs/control/DateEntry.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <vector>

#include "support/CaseNames.h"
#include "support/ScopedTimeZone.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::PrintTo;

// kNoon is noon only in this zone: it is 11:00 UTC, and kSpringNoon is 10:00 UTC. Another zone
// could shift the days that "today" and "yesterday" name, and would lose the clock change of 31
// March that two of the tables rely on.
constexpr const char* kZone = "Europe/Berlin";

/// 2024-03-05 12:00:00 in Berlin (UTC+1).
constexpr double kNoon = 1709636400.0;
/// 2024-03-31 12:00:00 in Berlin, the day summer time starts (UTC+2 by noon).
constexpr double kSpringNoon = 1711879200.0;

/// What GNU date makes of a text, in seconds; -1 when it refuses it.
long long gnuDate(const QString& text) {
    QByteArray out;
    const int rc = qnd::test::runProgram(
        QStringLiteral("date"), {QStringLiteral("-d"), text, QStringLiteral("+%s")}, {}, &out);
    // -1 is also a real instant, one second before 1970 UTC, so it can stand for a refusal only as
    // long as no case names that second. Output that is no number would come back as 0, which is
    // what toLongLong gives on failure.
    if (rc != 0) return -1;
    return out.trimmed().toLongLong();
}

TEST(DateEntryTest, ReadsWhatGnuDateReads) {
    qnd::test::ScopedTimeZone zone(kZone);
    struct Case {
        const char* name;
        const char* text;
        const char* gnuText;  // the same instant written for date(1), which has no "now" of ours
        double now;
    };
    // A null gnuText means that date(1) gets the very text the panel gets. Words relative to now
    // need a reference of their own, because the program would take them from the machine's clock.
    // "yesterday" at kSpringNoon is written as noon of 31 March less one day. That gives noon of
    // 30 March, 1711796400, which is 23 hours earlier and not 24, so subtracting 86400 seconds
    // would fail this row.
    const std::vector<Case> cases = {
        {"panel, 24-hour", "5 Mar 2024 14:30", nullptr, kNoon},
        {"panel, 12-hour", "5 Mar 2024 2:30 PM", nullptr, kNoon},
        {"panel, small letters", "5 mar 2024 2:30 pm", nullptr, kNoon},
        {"panel, just after midnight", "1 Jan 2024 0:05", nullptr, kNoon},
        {"panel, 12 AM is midnight", "1 Jan 2024 12:05 AM", nullptr, kNoon},
        {"journal, 24-hour", "05-Mar-2024 14:30:00", nullptr, kNoon},
        {"journal, 12-hour", "05-Mar-2024 2:30 PM", nullptr, kNoon},
        {"journal, noon", "05-Mar-2024 12:05 PM", nullptr, kNoon},
        {"ISO day", "2024-03-05", nullptr, kNoon},
        {"ISO minute", "2024-03-05T14:30", nullptr, kNoon},
        {"ISO with a blank", "2024-03-05 14:30:00", nullptr, kNoon},
        {"ISO in UTC", "2024-03-05T14:30:00Z", nullptr, kNoon},
        {"ISO with an offset", "2024-03-05T14:30+05:00", nullptr, kNoon},
        {"ISO in summer time", "2024-07-01 08:00", nullptr, kNoon},
        {"now", "now", "2024-03-05 12:00:00", kNoon},
        {"today", "today", "2024-03-05 12:00:00", kNoon},
        {"TODAY", "TODAY", "2024-03-05 12:00:00", kNoon},
        {"today with a time", "today 9:15 pm", "2024-03-05 21:15", kNoon},
        {"yesterday", "yesterday", "2024-03-05 12:00 yesterday", kNoon},
        {"yesterday with a time", "yesterday 14:30", "2024-03-05 14:30 yesterday", kNoon},
        {"yesterday across the clock change", "yesterday", "2024-03-31 12:00 yesterday",
         kSpringNoon},
        {"yesterday at midnight", "yesterday 0:00", "2024-03-31 00:00 yesterday", kSpringNoon},
        {"blanks around", "  5 Mar 2024   14:30 ", nullptr, kNoon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        const long long gnu = gnuDate(QString::fromUtf8(c.gnuText ? c.gnuText : c.text));
        // A failed assertion ends the whole test here, so a refusal is not compared as if -1 were
        // the expected instant.
        ASSERT_NE(gnu, -1) << "date(1) refuses the reference text";
        // The locale is fixed so that month names and AM/PM do not depend on the machine's
        // settings.
        const auto read = dateentry::parse(text, c.now, QLocale(QStringLiteral("en_US")));
        ASSERT_TRUE(read.ok()) << read.status.message().toStdString();
        // Whole seconds of this size are exact in a double, so plain equality is enough.
        EXPECT_EQ(read.value, static_cast<double>(gnu));
    }
}

TEST(DateEntryTest, RefusesWhatNamesNoDate) {
    qnd::test::ScopedTimeZone zone(kZone);
    struct Case {
        const char* name;
        const char* text;
        bool gnuRefusesToo;
    };
    // 2:30 on 31 March does not exist in Berlin, where the clocks go from 2:00 to 3:00. A false
    // flag only leaves out the check against date(1), which takes an empty text as the start of
    // today; parse must refuse these rows all the same.
    const std::vector<Case> cases = {
        {"words", "garbage", true},
        {"no such month", "2024-13-05", true},
        {"no such day", "32 Mar 2024 14:30", true},
        {"no such hour", "yesterday 25:00", true},
        {"an hour skipped by summer time", "31 Mar 2024 2:30", true},
        {"a time after now", "now 14:30", false},
        {"nothing", "", false},
        {"blanks", "   ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        if (c.gnuRefusesToo) {
            EXPECT_EQ(gnuDate(text), -1);
        }
        const auto read = dateentry::parse(text, kNoon);
        ASSERT_FALSE(read.ok());
        // The message has to quote the text untrimmed: three blanks come back as three blanks
        // between the quotes, and an empty text as a bare pair of quotes.
        EXPECT_TRUE(read.status.message().contains(QLatin1Char('"') + text + QLatin1Char('"')))
            << read.status.message().toStdString();
    }
}

TEST(DateEntryTest, ReadsTheJournalsOwnStampsAndTheUsersLocale) {
    qnd::test::ScopedTimeZone zone(kZone);
    // The expected instants are built from local time, so the zone must already be set when the
    // table is filled.
    const auto at = [](int y, int mo, int d, int h, int mi) {
        return static_cast<double>(QDateTime(QDate(y, mo, d), QTime(h, mi)).toSecsSinceEpoch());
    };
    struct Case {
        const char* name;
        const char* locale;
        const char* text;
        double expected;
    };
    // Hour 24 wraps to hour 0 of the same date: 24:30 on 5 March is 0:30 on 5 March, not on the
    // 6th. A date without a time means its midnight, and the two-digit year 24 is 2024. The locale
    // settles the order: 05.03.24 is day first in German, 3/5/24 month first in US English.
    const std::vector<Case> cases = {
        {"journal's back-dated entry", "en_US", "05-Mar-2024, 14:30", at(2024, 3, 5, 14, 30)},
        {"journal's hour 24 is the first hour of that day", "en_US", "05-Mar-2024 24:30:00",
         at(2024, 3, 5, 0, 30)},
        {"panel in the user's language", "de_DE", "5 März 2024 14:30", at(2024, 3, 5, 14, 30)},
        {"German short date", "de_DE", "05.03.24", at(2024, 3, 5, 0, 0)},
        {"German short date and time", "de_DE", "05.03.24 14:30", at(2024, 3, 5, 14, 30)},
        {"German long date", "de_DE", "Dienstag, 5. März 2024", at(2024, 3, 5, 0, 0)},
        {"US short date and time", "en_US", "3/5/24 2:30 PM", at(2024, 3, 5, 14, 30)},
        {"US long date", "en_US", "Tuesday, March 5, 2024", at(2024, 3, 5, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = dateentry::parse(QString::fromUtf8(c.text), kNoon,
                                           QLocale(QString::fromUtf8(c.locale)));
        ASSERT_TRUE(read.ok()) << read.status.message().toStdString();
        EXPECT_EQ(read.value, c.expected);
    }
}

}  // namespace
