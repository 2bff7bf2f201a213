#pragma once
// The controller's side of the spoken weather: the locations' stored readings,
// their current-conditions texts, the spoken unit words and the program clock,
// answered from the collaborators the controller gives.
//
// Thread-safety: main thread only, as the speech service.

#include <functional>

#include "alerts/speech/SpeechHost.h"

class QNDDataManager;

class ControllerSpeechHost final : public SpeechHost {
public:
    struct Collaborators {
        std::function<bool(int location)> locationInUse;
        std::function<QString(int location)> conditions;
        std::function<QString(DataTypeCode)> unitsSpeech;
        std::function<QDateTime()> now;
        /// Null before start-up made the location's data manager.
        std::function<QNDDataManager*(int location)> dataManager;
    };

    explicit ControllerSpeechHost(Collaborators with) : with_(std::move(with)) {}

    bool isLocationInUse(int location) override { return with_.locationInUse(location); }
    QString get_current_str(int location) override { return with_.conditions(location); }
    QString getUnitsStringSpeech(DataTypeCode code) override { return with_.unitsSpeech(code); }
    QDateTime getCurrentTimeAsDate() override { return with_.now(); }
    std::optional<SpeechReadings> currentReadings(int location) override;
    std::optional<SpeechReadings> readingsAtIndex(int location, int index) override;
    std::optional<SpeechReadings> readingsHourAgo(int location) override;

private:
    Collaborators with_;
};
