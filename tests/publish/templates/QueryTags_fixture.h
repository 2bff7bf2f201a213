#pragma once
// A scripted source for the query tags: values by quantity code, a statistics
// manager that records what it was asked and answers what the test set, and sample
// indexes that count whole minutes back from a pinned now. The fixture pins the
// time zone (Europe/London, which moves its clock on the last Sundays of March and
// October) and the dates' locale.

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "publish/templates/QueryTags.h"
#include "support/CaseNames.h"
#include "support/ScopedTimeZone.h"

namespace tagtest {

using qnd::test::PrintTo;

/// A local wall-clock time in the zone in force.
inline double local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return static_cast<double>(mktime(&tm));
}

class FakeTagSource final : public QueryTagSource {
public:
    double now() override { return now_s; }
    /// A code `current` has no value for is one the reading does not carry.
    std::optional<float> currentValue(DataTypeCode code) override {
        currentAsked.push_back(code);
        const auto it = current.find(code);
        if (it == current.end()) return std::nullopt;
        return it->second;
    }
    float hourDelta(DataTypeCode code) override {
        deltaAsked.push_back(code);
        return delta;
    }
    StatsQueryReply handleQuery(const StatsQuery& query) override {
        queries.push_back(query);
        StatsQueryReply r;
        r.query = query;
        r.value = statsValue;
        r.index = replyIndex;
        r.valid = 1;
        return r;
    }
    /// Whole minutes from the date back to now; 0 for a date not in the past.
    int indexFromDate(double date) override {
        const double minutes = std::floor((now_s - date) / 60.0);
        return minutes <= 0.0 ? 0 : static_cast<int>(minutes);
    }
    double dateFromIndex(int index) override { return now_s - 60.0 * index; }
    int oldestIndex() override { return oldest; }
    int units(DataTypeCode code) override {
        const auto it = unitChoices.find(code);
        return it == unitChoices.end() ? 0 : it->second;
    }
    Settings settings() override {
        ++settingsReads;
        return tagSettings;
    }
    QString dateLocale() override { return locale; }
    void log(const QString& line) override { logs << line; }

    /// Tuesday 17 March 2009, 14:05:30 local time.
    double now_s = local(2009, 3, 17, 14, 5, 30);
    std::map<DataTypeCode, float> current;
    float delta = 0.0f;
    float statsValue = 0.0f;
    int replyIndex = 0;
    int oldest = 500000;
    std::map<DataTypeCode, int> unitChoices;
    Settings tagSettings;
    QString locale = QStringLiteral("en_US");

    std::vector<DataTypeCode> currentAsked, deltaAsked;
    std::vector<StatsQuery> queries;
    int settingsReads = 0;
    QStringList logs;
};

class QueryTagsTest : public ::testing::Test {
protected:
    /// The page with its tags answered.
    QString processed(QString page) {
        tags.processQueryTags(page);
        return page;
    }
    /// The answer to one tag standing alone in a page.
    QString answer(const QString& request) {
        return processed(QStringLiteral("STAT$") + request + QStringLiteral("$"));
    }

    qnd::test::ScopedTimeZone zone{"Europe/London"};
    FakeTagSource source;
    QueryTags tags{source};
};

}  // namespace tagtest
