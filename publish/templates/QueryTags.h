#pragma once
// The statistics query tags of the custom web page templates. A template asks for
// a live or statistical value of the station's location by writing
// "STAT$" VARIABLE ":" FUNCTION [":" RANGE [":" OPTION]] "$", for example
// "STAT$TEMPERATURE:MAX:TODAY:TIME$" (the time of today's highest temperature) or
// "STAT$RAIN:TOTAL:THISSEASON$". One pass over a page replaces every tag by its
// answer: a number formatted for the quantity, the time of an extreme, "N/A", or an
// error text that tells the template's author what is wrong.
//
// Tag text is data. A request is only ever compared with the fixed keywords and read
// for numbers; nothing in it reaches a file, a command or a query language, and an
// answer is never searched for tags again.
//
// Time: "now" is the source's (the program clock); days, weeks, months, years and
// rain seasons are local calendar periods in the time zone now in force, their starts
// found on the calendar, so a period that spans a clock change is neither an hour
// too long nor too short.
//
// Thread-safety: a QueryTags and its source are used by one thread at a time (the
// custom web pages thread). A pass keeps no state between calls.

#include <QString>
#include <optional>

#include "store/DataTypeCode.h"
#include "store/StatsQuery.h"

/// What the query tags read of the program: the station's location (location index
/// 0), the statistics manager, the controller's current reading and a few settings.
/// The program's is StoreQueryTagSource; tests give their own.
class QueryTagSource {
public:
    virtual ~QueryTagSource() = default;

    /// The program clock's now, in seconds since 1970.
    virtual double now() = 0;
    /// The current value of a quantity from the station reading, in display units
    /// (getRealTimeDataConverted; code 14 is today's rain); none when the reading does
    /// not carry it (the station has no such sensor, or its value is not valid).
    virtual std::optional<float> currentValue(DataTypeCode code) = 0;
    /// The change of a quantity over the last hour in display units (getHourDelta):
    /// 10000000 when there is no valid sample an hour ago, -10000000 for the wind
    /// direction.
    virtual float hourDelta(DataTypeCode code) = 0;
    /// The statistics manager's answer to a query (handleQuery).
    virtual StatsQueryReply handleQuery(const StatsQuery& query) = 0;
    /// The sample index of a date (getIndexFromDate); 0 for a date not in the past.
    virtual int indexFromDate(double date) = 0;
    /// The date of a sample index (getDateFromIndex).
    virtual double dateFromIndex(int index) = 0;
    /// The sample index of the oldest stored minute (getOldestIndex).
    virtual int oldestIndex() = 0;
    /// The unit setting of a quantity (get_units): 1 and 2 say Fahrenheit.
    virtual int units(DataTypeCode code) = 0;

    /// The settings a pass reads, read once at its start.
    struct Settings {
        int timeUnitsMenu = 0;         ///< 1 the 24-hour clock, anything else 12 hours
        int rainSeasonStartMonth = 0;  ///< 0 January ... 11 December
        float rainSeasonOffset = 0.0f;
        float rainAnnualOffset = 0.0f;
    };
    virtual Settings settings() = 0;
    /// The locale dates are written in (an ICU locale id); empty for the user's.
    virtual QString dateLocale() = 0;

    /// One line of the pages thread's log.
    virtual void log(const QString& line) = 0;
};

class QueryTags {
public:
    explicit QueryTags(QueryTagSource& source);

    /// Replaces the page's tags by their answers, in place. A tag whose fourth field
    /// lacks "TIME", or one without a closing "$" (or closed at character 4,000,000 or
    /// beyond), ends the pass: it and every tag after it stay as written. Identical
    /// tags are answered once.
    void processQueryTags(QString& page);

    /// The answer to one request (a tag without "STAT$" and its closing "$"); none
    /// when the fourth field lacks "TIME". Every call stands alone.
    std::optional<QString> getQueryResult(const QString& request);

private:
    QueryTagSource& source_;
};
