#pragma once
// What the graph keys, the floating picture and the tray readings read of the
// program, over the locations' data managers and the controller's texts.
//
// Thread-safety: main thread (the keys, the floater and the tray draw there); the
// data managers lock per read.

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "gauges/extras/ExtrasHost.h"
#include "gauges/keys/KeyHost.h"

class QNDDataManager;
class DataManagerKeyReadings;

/// The program as the displays beside the graphs see it.
struct DisplayCollaborators {
    /// Null before start-up made the location's data manager.
    std::function<QNDDataManager*(int location)> dataManager;
    std::function<bool(int location)> isLocationInUse;
    /// The location's current-conditions text; nullopt when none was set.
    std::function<std::optional<QString>(int location)> conditions;
    std::function<QString(DataTypeCode code)> unitsText;
    std::function<bool()> shuttingDown;
    std::function<bool()> booted;
    std::function<void(const QString& line)> log;
};

/// The graph keys' view: the graphs' scroll position and each location's minutes.
class ControllerKeyHost final : public KeyHost {
public:
    ControllerKeyHost(DisplayCollaborators with, std::function<unsigned()> scrollIndex);
    ~ControllerKeyHost() override;

    int getGraphScollIndex() override;
    QString getUnitsString(DataTypeCode code) override;
    QString get_current_str(int location) override;
    KeyReadings* keyReadings(int location) override;

private:
    DisplayCollaborators with_;
    std::function<unsigned()> scrollIndex_;
    // One reader per location, made again if the location's manager is replaced.
    std::array<QNDDataManager*, 3> readManager_{};
    std::array<std::unique_ptr<DataManagerKeyReadings>, 3> readings_;
};

/// The floating picture's and the tray readings' view of the newest readings.
class ControllerExtrasHost final : public ExtrasHost {
public:
    explicit ControllerExtrasHost(DisplayCollaborators with) : with_(std::move(with)) {}

    bool shuttingDown() override { return with_.shuttingDown(); }
    bool areWeBooted() override { return with_.booted(); }
    bool isLocationInUse(int location) override { return with_.isLocationInUse(location); }
    void logString(const QString& line) override { with_.log(line); }
    std::optional<QString> currentConditions(int location) override;
    std::optional<float> currentValueConverted(int location, int code) override;
    float hourDelta(int location, int code) override;
    float currentRainRate_mm_h(int location) override;
    int currentEntryValidation(int location) override;
    QDateTime dateOfLastSample(int location) override;
    int directionUnits(int location) override;
    QString directionAsCompass(int location, float degrees, int units) override;
    QString getUnitsString(int code) override { return with_.unitsText(code); }

private:
    QNDDataManager* manager(int location) const;

    DisplayCollaborators with_;
};
