#pragma once
// The controller's side of the sampling cycle: answers what the cycle asks from
// the controller's own objects and the program's shared services. The services a
// sample is announced to (statistics, records, speech, data server, data viewer,
// template pages, daily mails) and the windows (status bar, spinners, redraw,
// first-run questions) are reached here as they join the program; until then
// their calls do nothing.
//
// Thread-safety: the cycle calls it on the main thread. get_current_str() may be
// called from any thread (the conditions texts are kept under their own lock).

#include <QMutex>
#include <QString>
#include <array>

#include "core/SamplingCycleHost.h"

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
    void setStatusBarText(const QString&) override {}
    void setLookupProgress(int, bool) override {}
    void force_redraw(bool) override {}
    void getWebVideoFrame() override {}

    void checkForNewRecord(float, float, float, float, float, float, int) override {}
    void updateStatistics(int) override {}
    void speak_weather(int) override {}
    void updateDataServerMinMax() override {}
    void enableDataViewer() override {}
    void weatherSync() override {}
    void check_email_test() override {}

private:
    QNDController& controller_;
    mutable QMutex conditionsMutex_;
    std::array<QString, 3> conditions_;  // guarded by conditionsMutex_
};
