#pragma once
// The controller's side of the history graphs: the locations' stored minutes from
// their data managers, the user's settings, the on-screen scroll position, and the
// axis ranges made from the records each drawing built for itself.
//
// Thread-safety: any thread (the main thread draws the windows, the web-page
// threads draw the pictures); the data managers lock per read and the collaborators
// it is given must be callable from any thread.

#include <array>
#include <functional>

#include "gauges/graphs/GraphHost.h"

class QNDDataManager;

class ControllerGraphHost final : public GraphHost {
public:
    struct Collaborators {
        /// Null before start-up made the location's data manager.
        std::function<QNDDataManager*(int location)> dataManager;
        /// The on-screen graphs' scroll position.
        std::function<unsigned()> scrollIndex;
        /// The user's unit choice of a quantity.
        std::function<int(DataTypeCode)> units;
    };

    explicit ControllerGraphHost(Collaborators with);

    GraphLocationData* location(int index) override;
    GraphSettings settings() override;
    unsigned scrollIndex() override { return with_.scrollIndex ? with_.scrollIndex() : 0; }
    AxisPair axisRange(DataTypeCode code, AxisScope scope, bool forWeb, int location,
                       const GraphExtremes& extremes) override;

private:
    /// A location's data manager as a graph reads it, looked up at each call.
    class StoredMinutes final : public GraphLocationData {
    public:
        StoredMinutes(const Collaborators& with, int location) : with_(with), location_(location) {}
        float valueAt(GraphQuantity quantity, int index) override;
        int isEntryValid(int index) override;
        void readMinutes(GraphQuantity quantity, int first, int count, int step, float* values,
                         int* validations) override;
        int indexModDay(int index) override;
        std::vector<raincounter::RepeatedRun> repeatedRuns(int oldest, int newest) override;
        std::optional<double> dateOfLastSample() override;
        std::optional<double> dateOfIndex(int index) override;
        int units(DataTypeCode code) override;
        MinMaxStruct buildGraphExtremes(float hours, int startIndex, bool adjustForGraphs) override;

    private:
        const Collaborators& with_;
        int location_;
    };

    Collaborators with_;
    std::array<StoredMinutes, 3> minutes_;
};
