#pragma once
// The controller's side of the sampling cycle: answers what the cycle asks from
// the controller's own objects and the program's shared services. The services a
// sample is announced to that the program does not have yet (speech, the data
// server, the data viewer, the daily mails) and the windows it has no place for
// yet (the graph control panels' spinners, the first-run questions) take the call
// and do nothing.
//
// Thread-safety: the cycle calls it on the main thread.

#include <QString>

#include "core/sampling/SamplingCycleHost.h"

class QNDController;

class ControllerSamplingHost final : public SamplingCycleHost {
public:
    explicit ControllerSamplingHost(QNDController& controller);

    QNDDataManager* dataManager(int location) override;
    StationPlugInManager* stationHost() override;
    bool haveStation() override;
    ToolManagerDataLookup& decoderLookup() override;
    TimeBaseManager& timeBase() override;
    LogManager& log() override;
    bool sendEmail(const QString& subject, const QString& content, const QString& address) override;

    void set_current_conditions_str(int location, const QString& text) override;
    QString get_current_str(int location) override;

    QString getUnitsString(DataTypeCode code) override;
    QString getDirectionAsCompassMoreEnglish(float degrees, int units) override;

    void checkReadManual() override {}
    void checkLocationSet() override {}
    void setStatusBarText(const QString& text) override;
    void setLookupProgress(int, bool) override {}
    void force_redraw(bool all) override;
    void getWebVideoFrame() override {}

    void checkForNewRecord(float temperature, float dewpoint, float windchill, float pressure,
                           float windspeed, float precipitation, int location) override;
    void updateStatistics(int location) override;
    void speak_weather(int) override {}
    void updateDataServerMinMax() override {}
    void enableDataViewer() override {}
    void weatherSync() override;
    void check_email_test() override {}

private:
    QNDController& controller_;
};
