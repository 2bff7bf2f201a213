#pragma once
// A custom graph host for tests: a station location of scripted minutes (values per
// code, validations, rain counter, minutes since midnight, last-sample date), axes
// set per code, statistics answered by a function with every query recorded, and the
// log lines and min/max builds it saw.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "customgraphs/view/CustomGraphHost.h"

class FakeCustomGraphData : public CustomGraphData {
public:
    /// Value of `code` at an index (default: `constant`).
    std::function<float(DataTypeCode, int)> value = [](DataTypeCode, int) { return 10.0f; };
    std::function<int(int)> validation = [](int) { return 4; };
    /// Whether a minute holds a quantity (default: every one).
    std::function<bool(DataTypeCode, int)> held = [](DataTypeCode, int) { return true; };
    std::function<float(int)> rainCounter = [](int) { return 0.0f; };
    std::function<int(int)> modDay = [](int) { return 0; };
    std::optional<double> lastSample = 0.0;
    int builds = 0;
    float lastHours = 0.0f;
    int lastStart = -1;
    bool lastAdjust = false;
    MinMaxStruct record{};  ///< returned by each build, its max_temp set to the build's number

    float valueAt(DataTypeCode code, int index) override { return value(code, index); }
    int validationAt(int index) override { return validation(index); }
    int validationOf(DataTypeCode code, int index) override {
        return held(code, index) ? validation(index) : 0;
    }
    std::optional<double> dateOfLastSample() override { return lastSample; }
    int indexModDay(int index) override { return modDay(index); }
    float totalRainAt(int index) override { return rainCounter(index); }
    MinMaxStruct initMinMaxRecords(float hours, int startIndex, bool, bool adjust) override {
        ++builds;
        lastHours = hours;
        lastStart = startIndex;
        lastAdjust = adjust;
        MinMaxStruct built = record;
        built.max_temp = static_cast<float>(builds);
        return built;
    }
};

class FakeCustomGraphHost : public CustomGraphHost {
public:
    FakeCustomGraphData station;
    bool hasStation = true;
    /// Axis per code; codes not listed get `defaultAxis`.
    std::map<DataTypeCode, CustomAxis> axes;
    CustomAxis defaultAxis{0.0f, 100.0f};
    /// The records the axis queries were asked about: the number of the build that made each.
    std::vector<float> axisRecordTags;
    CustomGraphUnits unitChoices;
    QStringList logLines;

    CustomGraphData* stationData() override { return hasStation ? &station : nullptr; }
    CustomAxis axisForStation(DataTypeCode code, const MinMaxStruct& record) override {
        axisRecordTags.push_back(record.max_temp);
        const auto it = axes.find(code);
        return it == axes.end() ? defaultAxis : it->second;
    }
    /// Axes the location's query gives per code; codes not listed get the station's.
    std::map<DataTypeCode, CustomAxis> locationAxes;
    CustomAxis axisForLocation(DataTypeCode code, const MinMaxStruct& record) override {
        const auto it = locationAxes.find(code);
        if (it == locationAxes.end()) return axisForStation(code, record);
        axisRecordTags.push_back(record.max_temp);
        return it->second;
    }
    /// One statistics query: the code, the range, and what was asked.
    struct StatsQuery {
        enum class Kind { Average, Highest, Lowest };
        Kind kind;
        DataTypeCode code;
        int startIndex;
        int endIndex;
    };
    std::vector<StatsQuery> statsQueries;
    /// The answer to each query (default: no data).
    std::function<float(const StatsQuery&)> statsAnswer = [](const StatsQuery&) {
        return CustomGraphHost::kNoStatistics;
    };
    float statsAverage(DataTypeCode code, int startIndex, int endIndex) override {
        statsQueries.push_back({StatsQuery::Kind::Average, code, startIndex, endIndex});
        return statsAnswer(statsQueries.back());
    }
    float statsExtreme(DataTypeCode code, bool highest, int startIndex, int endIndex) override {
        statsQueries.push_back({highest ? StatsQuery::Kind::Highest : StatsQuery::Kind::Lowest,
                                code, startIndex, endIndex});
        return statsAnswer(statsQueries.back());
    }
    QString unitsString(DataTypeCode) override { return QStringLiteral("u"); }
    CustomGraphUnits units() override { return unitChoices; }
    QString localised(const QString& key) override { return key; }
    void log(const QString& line) override { logLines << line; }
    /// The clock the drawings read; null: the process's.
    qnd::Clock* clockSource = nullptr;
    qnd::Clock& clock() override { return clockSource ? *clockSource : qnd::Clock::shared(); }
    QStringList traceLines;
    void consoleTrace(const QString& line) override { traceLines << line; }
};
