#pragma once
// The controller's side of the custom graphs: the station location's stored minutes,
// the axis ranges rounded from the record each drawing built for itself, the unit
// choices and texts; and the station's channels, from which the editors build their
// series lists.
//
// Thread-safety: any thread for the graph host (the main thread draws the editors'
// views, the custom web pages thread the web pictures); the data manager locks per
// read. The channel list is read on the main thread.

#include <atomic>
#include <functional>

#include "core/controller/ControllerWindows.h"
#include "customgraphs/SeriesLists.h"
#include "customgraphs/view/CustomGraphHost.h"
#include "publish/pages/PagesHost.h"

class QNDDataManager;
class StationPlugInManager;
class StatsManager;

class ControllerCustomGraphHost final : public CustomGraphHost {
public:
    struct Collaborators {
        /// The station location's data manager; null before start-up made it.
        std::function<QNDDataManager*()> station;
        /// The user's unit choice of a quantity.
        std::function<int(DataTypeCode)> units;
        /// The unit text of a quantity.
        std::function<QString(DataTypeCode)> unitsString;
        /// The statistics manager; null before start-up made it.
        std::function<StatsManager*()> stats;
        /// A line for the log window.
        std::function<void(const QString&)> log;
        /// A line for the console trace.
        std::function<void(const QString&)> trace;
        /// The program's clock (the calendar periods are read from it).
        qnd::Clock* clock = nullptr;
    };
    explicit ControllerCustomGraphHost(Collaborators with);

    CustomGraphData* stationData() override;
    CustomAxis axisForStation(DataTypeCode code, const MinMaxStruct& record) override;
    CustomAxis axisForLocation(DataTypeCode code, const MinMaxStruct& record) override;
    float statsAverage(DataTypeCode code, int startIndex, int endIndex) override;
    float statsExtreme(DataTypeCode code, bool highest, int startIndex, int endIndex) override;
    QString unitsString(DataTypeCode code) override;
    CustomGraphUnits units() override;
    QString localised(const QString& key) override;
    void log(const QString& line) override;
    qnd::Clock& clock() override;
    void consoleTrace(const QString& line) override;

private:
    /// The station's data manager, looked up at each call.
    class StationMinutes final : public CustomGraphData {
    public:
        explicit StationMinutes(const Collaborators& with) : with_(with) {}
        float valueAt(DataTypeCode code, int index) override;
        int validationAt(int index) override;
        int validationOf(DataTypeCode code, int index) override;
        std::optional<double> dateOfLastSample() override;
        std::optional<double> dateOfIndex(int index) override;
        int indexModDay(int index) override;
        float totalRainAt(int index) override;
        std::vector<raincounter::RepeatedRun> repeatedRuns(int oldest, int newest) override;
        MinMaxStruct initMinMaxRecords(float hours, int startIndex, bool useInvalid,
                                       bool adjustForGraphs) override;

    private:
        const Collaborators& with_;
    };

    CustomAxis axisOf(DataTypeCode code, const MinMaxStruct& record, bool stationOnly);

    Collaborators with_;
    StationMinutes minutes_;
};

/// The custom graphs' web pictures for the custom web pages, whose worker may start
/// before the graphs exist and asks from its own thread.
class ControllerCustomGraphSource final : public CustomGraphSource {
public:
    /// The graphs to ask (null: none yet, or no longer).
    void setGraphs(const CustomGraphsView* graphs) { graphs_.store(graphs); }
    QByteArray getAsJpeg(const QString& webTag) override {
        const CustomGraphsView* graphs = graphs_.load();
        return graphs ? graphs->getAsJpeg(webTag) : QByteArray();
    }

private:
    std::atomic<const CustomGraphsView*> graphs_{nullptr};
};

/// The station driver host's channels as the series lists read them.
class StationChannelList final : public customgraphs::ChannelList {
public:
    explicit StationChannelList(std::function<StationPlugInManager*()> station)
        : station_(std::move(station)) {}
    int channelCount() const override;
    int firstChannelOfType(std::int32_t type) const override;
    QString channelName(int index) const override;

private:
    std::function<StationPlugInManager*()> station_;
};
