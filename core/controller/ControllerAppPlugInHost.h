#pragma once
// The controller's side of the application plug-in host: the log, the Tools menu, the
// upload queue and the quit from the controller; the channels from the station driver
// host; units, texts, the hour-ago values and the statistics from location 0.
//
// Thread-safety: as AppPlugInHostServices says; every call reads what the controller
// hands out to any thread (the station host, location 0's data manager), or is a
// main-thread call.

#include <functional>

#include "core/plughost/AppPlugInHostServices.h"

class QNDController;
class QNDDataManager;
class StationPlugInManager;

class ControllerAppPlugInHost final : public AppPlugInHostServices {
public:
    /// `addToolToMenu` puts an item in the Tools menu (empty: there is no menu).
    ControllerAppPlugInHost(QNDController& controller,
                            std::function<void(const QString&)> addToolToMenu);

    void do_log_entry(const QString& text) override;
    void addToolToMenu(const QString& name) override;
    void ftpThis(const QString& path, int kind) override;
    void quitQND() override;
    AppStatsReply processQuery(const AppStatsQuery& query) override;

    int getNumberOfChannels() override;
    std::int32_t getChannelType(int channel) override;
    QString getChannelName(int channel) override;
    float getCurrentChannelData(int channel) override;
    bool getCurrentChannelStatus(int channel) override;
    int getCurrentChannelSensorErrorCount(int channel) override;

    float convertToUserUnits(float value, DataTypeCode code) override;
    float convertFromUserUnits(float value, DataTypeCode code) override;
    QString getUnitsString(DataTypeCode code) override;
    int get_units(DataTypeCode code) override;
    QString getDirectionAsCompass(float degrees, int units) override;
    QString getBarometricTrendString() override;
    std::optional<float> valueOneHourAgo(ChannelType type) override;
    QString getCurrentDateAsString() override;
    QString getCurrentTimeAsString() override;

private:
    StationPlugInManager* station() const;
    QNDDataManager* location0() const;

    QNDController& controller_;
    std::function<void(const QString&)> addToolToMenu_;
};
