// Weather records: the check every three hours, the record mails, and the records
// lines at the head of each location's statistics.

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/LocalCalendar.h"
#include "store/LocaleFormat.h"
#include "store/QNDDataManager.h"
#include "store/QueryDates.h"
#include "store/StatsHost.h"
#include "store/StatsManager.h"
#include "store/StatsManagerThread.h"

namespace {

constexpr const char* kContext = "StatsManager";

QString tr(const char* key, std::initializer_list<textformat::Arg> args = {}) {
    return textformat::tr(kContext, key, args);
}

// The record check, the mail interval and the start of the year all read this one clock, in
// seconds, so their times can be compared.
double now() {
    return qnd::Clock::shared().now();
}

// One quantity to check: what is compared, in which direction, and the two message keys. The unit
// class is separate because a gust is compared as a gust but printed in the wind speed unit.
struct RecordRow {
    DataTypeCode code;
    bool highest;
    DataTypeCode unitClass;
    // Both keys receive the same arguments in the same order: location, old value, unit, old date,
    // new value, unit. A changed key must keep that order.
    const char* allTimeKey;
    const char* annualKey;
};

// The checks, in the order they run: the first record found is the one mailed.
const RecordRow kRows[] = {
    {DataType::Temperature, true, DataType::Temperature, "New High Temperature Record",
     "New Annual High Temperature Record"},
    {DataType::Temperature, false, DataType::Temperature, "New Low Temperature Record",
     "New Annual Low Temperature Record"},
    {DataType::Gust, true, DataType::WindSpeed, "New High Windspeed Record",
     "New Annual High Windspeed Record"},
    {DataType::Pressure, true, DataType::Pressure, "New High Pressure Record",
     "New Annual High Pressure Record"},
    {DataType::Pressure, false, DataType::Pressure, "New Low Pressure Record",
     "New Annual Low Pressure Record"},
    {DataType::SolarRadiation, true, DataType::SolarRadiation, "New High Solar Record",
     "New Annual High Solar Record"},
    {DataType::UVIndex, true, DataType::UVIndex, "New High U.V. Record",
     "New Annual High U.V. Record"},
};

}  // namespace

bool StatsManager::enoughDataToAnalyseForRecords(int location) {
    QNDDataManager* dm = host_.dataManager(location);
    // A missing data manager counts as too little data, and the test order keeps it from being
    // dereferenced.
    return dm && dm->countGoodSamples(3) >= 3;
}

// The older end of the "this year" ranges, as a sample index. The 0 for a missing data manager
// never reaches a range, since findExtreme checks for one before it calls this.
int StatsManager::startOfYearIndex(int location) {
    QNDDataManager* dm = host_.dataManager(location);
    if (!dm) return 0;
    // 00:01 on 1 January, local time.
    const storecal::LocalFields f = storecal::localFields(now());
    return dm->getIndexFromDate(storecal::localMidnight(f.year, 1, 1) + 60.0);
}

// The four public finders all end here and differ only in the range they name. Value and date are
// cleared first, so callers may reuse their variables and still see "none" when the location has
// no data manager or statistics.
void StatsManager::findExtreme(Range range, std::optional<float>* value,
                               std::optional<double>* date, int location, DataTypeCode code,
                               bool highest) {
    *value = std::nullopt;
    *date = std::nullopt;
    QNDDataManager* dm = host_.dataManager(location);
    const std::shared_ptr<StatsManagerThread> stats = host_.statsManagerThread(location);
    if (!dm || !stats) return;
    const bool minus3 = range == Range::AllMinus3Hours || range == Range::ThisYearMinus3Hours;
    const bool thisYear = range == Range::ThisYear || range == Range::ThisYearMinus3Hours;
    const int end = thisYear ? startOfYearIndex(location) : dm->getOldestIndex();
    // Index 0 is the newest sample and 180 lies three hours back, at one sample a minute. The
    // range runs from that newer end to the older one, so leaving out the last three hours means
    // raising the start, not the end.
    const ExtremeResult r =
        stats->findHighestOrLowestOverRange(minus3 ? 180 : 0, end, code, highest);
    *value = r.value;
    *date = r.date;
}

void StatsManager::findHighestOrLowest(std::optional<float>* value, std::optional<double>* date,
                                       int location, DataTypeCode code, bool highest) {
    findExtreme(Range::All, value, date, location, code, highest);
}

void StatsManager::findHighestOrLowestMinus3Hours(std::optional<float>* value,
                                                  std::optional<double>* date, int location,
                                                  DataTypeCode code, bool highest) {
    findExtreme(Range::AllMinus3Hours, value, date, location, code, highest);
}

void StatsManager::findHighestOrLowestThisYear(std::optional<float>* value,
                                               std::optional<double>* date, int location,
                                               DataTypeCode code, bool highest) {
    findExtreme(Range::ThisYear, value, date, location, code, highest);
}

void StatsManager::findHighestOrLowestThisYearMinus3Hours(std::optional<float>* value,
                                                          std::optional<double>* date, int location,
                                                          DataTypeCode code, bool highest) {
    findExtreme(Range::ThisYearMinus3Hours, value, date, location, code, highest);
}

// Compares each extreme with the one that stood three hours ago. If the highest temperature is
// 31.5 now and was 30.8 without the last three hours, the difference arose within them and is a
// record. That window of 180 minutes equals kRecordCheckInterval_s (10800 / 60), so the two should
// be changed together.
void StatsManager::checkRows(int location, const QString& name, bool annual) {
    for (const RecordRow& row : kRows) {
        std::optional<float> newValue;
        std::optional<float> previous;
        std::optional<double> newDate;
        std::optional<double> previousDate;
        findExtreme(annual ? Range::ThisYear : Range::All, &newValue, &newDate, location, row.code,
                    row.highest);
        findExtreme(annual ? Range::ThisYearMinus3Hours : Range::AllMinus3Hours, &previous,
                    &previousDate, location, row.code, row.highest);
        // Without a reading before the last three hours there is no record to beat, and
        // a quantity the location never measured sets none.
        if (!previous || !newValue) continue;
        // The comparison is strict, so equalling a record is not one. An extreme older than three
        // hours is found by both searches, compares equal and is not told again.
        const bool record = row.highest ? *newValue > *previous : *newValue < *previous;
        if (!record) continue;
        const QString unit = host_.getUnitsString(row.unitClass);
        const QString message = tr(
            annual ? row.annualKey : row.allTimeKey,
            {name, *previous, unit,
             previousDate ? querydates::describeDate(*previousDate) : QString(), *newValue, unit});
        if (annual) {
            sendAnnualRecordEmail(message);
        } else {
            sendRecordEmail(message);
        }
    }
}

// Passes three gates before any comparison: enough samples, three hours since the last check, and,
// for the annual rows, not the first day of the year.
void StatsManager::checkForNewRecord(float temperature, float dewpoint, float windchill,
                                     float pressure, float windspeed, float precipitation,
                                     int location) {
    static_cast<void>(temperature);
    static_cast<void>(dewpoint);
    static_cast<void>(windchill);
    static_cast<void>(pressure);
    static_cast<void>(windspeed);
    static_cast<void>(precipitation);
    // Comes before the interval test, so a location with too few samples returns without using up
    // the three-hour slot.
    if (!enoughDataToAnalyseForRecords(location)) return;
    const double t = now();
    if (t - lastTimeCheckedRecords < kRecordCheckInterval_s) return;
    // Set whether or not a record turns up, so the next check waits the full interval either way.
    lastTimeCheckedRecords = t;
    const QString name = locationName(location);
    // All-time rows run before the annual ones. A value that breaks both records therefore reaches
    // sendMail as an all-time record first, and that message takes the hour's mail.
    checkRows(location, name, false);
    // Every extreme of the year is a record on its first day: none are told then.
    const storecal::LocalFields f = storecal::localFields(t);
    if (f.month == 1 && f.day <= 1) return;
    // From 2 January on, the start of the year lies more than 180 samples back, so the range
    // without the last three hours has its older end behind its newer one.
    checkRows(location, name, true);
}

void StatsManager::sendRecordEmail(const QString& message) {
    sendMail(message, false);
}

void StatsManager::sendAnnualRecordEmail(const QString& message) {
    sendMail(message, true);
}

// Shared by both kinds of record, which differ only in subject and trace wording. With the setting
// off it returns at once, without a log entry and without starting the mail interval.
void StatsManager::sendMail(const QString& message, bool annual) {
    if (!defaults_.get(qnd::setting::sendRecordEmail)) return;
    const double t = now();
    // A message inside the hour is dropped, not queued, and is not logged either, because the log
    // entry comes after this test. All-time and annual messages share the one time.
    if (t - last_record_email_time < kRecordMailInterval_s) return;
    // Taken before the sending, so an attempt that fails also uses up the hour.
    last_record_email_time = t;
    const QString email1 = defaults_.get(qnd::setting::Email1);
    const QString email2 = defaults_.get(qnd::setting::Email2);
    const QString userText = defaults_.get(qnd::setting::UserText);
    host_.logEntry(message);
    const QString body = message + QStringLiteral("\n\n") + userText;
    const QString subject =
        annual ? tr("QND - New Annual Weather Record Set!") : tr("QND - New Weather Record Set!");
    // Goes only into the console trace and so is not looked up in the string table, unlike the
    // subject.
    const QString kind =
        annual ? QStringLiteral("New Annual Weather Record") : QStringLiteral("New Weather Record");
    if (host_.sendEmail(subject, body, email1)) {
        host_.consoleTrace(QStringLiteral("Stats: %1 email sent to email address 1").arg(kind));
    } else {
        host_.consoleTrace(
            QStringLiteral("Stats: Tried to send %1 email address 1 but failed.").arg(kind));
    }
    // The second address is tried whatever became of the first; each result is traced on its own.
    if (host_.sendEmail(subject, body, email2)) {
        host_.consoleTrace(QStringLiteral("Stats: %1 email sent to email address 2").arg(kind));
    } else {
        host_.consoleTrace(
            QStringLiteral("Stats: Tried to send %1 to email address 2 but failed.").arg(kind));
    }
}

// For callers outside a build: it takes a copy of the cached units. The variant below is handed
// its units instead, so one build can use the same ones throughout.
void StatsManager::showRecords(int location, StatsText& out) {
    showRecordsWith(location, out, unitTexts());
}

// Writes the temperature, pressure and wind lines in that order. Line breaks are part of the keys,
// so a key and its "N/A" twin must begin and end with the same ones to keep the layout.
void StatsManager::showRecordsWith(int location, StatsText& out, const UnitTexts& units) {
    const auto line = [&](const QString& text) {
        out.append(text, StatsText::Font::FixedPitch, 9);
    };
    // One extreme: its value, unit and time, or "N/A" alone when the location's
    // history holds no reading of the quantity.
    const auto extreme = [&](const char* key, const char* noneKey, DataTypeCode code, bool highest,
                             const QString& unit) {
        std::optional<float> value;
        std::optional<double> date;
        findHighestOrLowest(&value, &date, location, code, highest);
        line(value ? tr(key, {*value, unit, date ? dateText(*date) : QString()}) : tr(noneKey));
        // Handed back so that the range line can be worked out from the two extremes without
        // searching the history again.
        return value;
    };
    const auto range = [&](const char* key, const char* noneKey, std::optional<float> high,
                           std::optional<float> low, const QString& unit) {
        // Needs both ends: a high of 31.5 and a low of -4.5 give 36.0, and one missing end gives
        // "N/A".
        line(high && low ? tr(key, {*high - *low, unit}) : tr(noneKey));
    };
    std::optional<float> high =
        extreme("\n\nHighest recorded temperature: %.1f %@ on %@\n",
                "\n\nHighest recorded temperature: N/A\n", DataType::Temperature, true, units.temp);
    std::optional<float> low =
        extreme("Lowest recorded temperature: %.1f %@ on %@\n",
                "Lowest recorded temperature: N/A\n", DataType::Temperature, false, units.temp);
    range("Total recorded temperature range: %.1f %@\n", "Total recorded temperature range: N/A\n",
          high, low, units.temp);
    // Reuses the variables of the temperature block, so the temperature range has to be written
    // before this.
    high = extreme("\nHighest recorded pressure: %.1f %@ on %@\n",
                   "\nHighest recorded pressure: N/A\n", DataType::Pressure, true, units.pressure);
    low = extreme("Lowest recorded pressure: %.1f %@ on %@\n", "Lowest recorded pressure: N/A\n",
                  DataType::Pressure, false, units.pressure);
    range("Total recorded pressure range: %.1f %@\n", "Total recorded pressure range: N/A\n", high,
          low, units.pressure);
    // Searches gusts, the same quantity the record check compares, but prints the wind unit. No
    // lowest or range line follows, so the returned value is not kept.
    extreme("\nHighest recorded wind speed: %.1f %@ on %@\n",
            "\nHighest recorded wind speed: N/A\n", DataType::Gust, true, units.wind);
}
