#pragma once
// The controller's side of the alerts and the mail service: what they ask of the
// station's reading, the locations and their stored data, the unit texts, the log
// and the desktop, answered from the collaborators the controller gives.
//
// Thread-safety: any thread (the alert cycle's, the mail sender's, the main
// thread); every collaborator it is given must be callable from any thread. The
// log lines and the opening of files are handed to the main thread.

#include <array>
#include <functional>

#include "alerts/AlertServices.h"

class QNDDataManager;

class ControllerAlertHost final : public AlertHost {
public:
    struct Collaborators {
        std::function<int()> haveStation;
        std::function<WeatherReading()> reading;
        std::function<double(DataTypeCode)> realTimeConverted;
        std::function<bool()> firstSampleTaken;
        std::function<bool(int location)> locationInUse;
        std::function<QString(int location)> conditions;
        std::function<QString(int location)> locationName;
        /// Null before start-up made the location's data manager.
        std::function<QNDDataManager*(int location)> dataManager;
        std::function<QString(DataTypeCode)> units;
        std::function<QString(DataTypeCode)> unitsDelta;
        /// Any thread; written on the main thread.
        std::function<void(const QString&)> log;
        /// Any thread; the opening itself runs on the main thread.
        std::function<void(const QString& path)> open;
        std::function<void(bool failed)> emailFail;
        std::function<void()> lockOut;
    };

    explicit ControllerAlertHost(Collaborators with);

    int get_have_hw_wx() override { return with_.haveStation(); }
    WeatherReading getImmediateHWWeather() override { return with_.reading(); }
    double getRealTimeDataConverted(DataTypeCode code) override {
        return with_.realTimeConverted(code);
    }
    bool hasFirstSampleBeenTaken() override { return with_.firstSampleTaken(); }
    bool isLocationInUse(int location) override { return with_.locationInUse(location); }
    QString get_current_str(int location) override { return with_.conditions(location); }
    QString getLocationString(int location) override { return with_.locationName(location); }
    AlertLocationData* locationData(int location) override;
    QString getUnitsString(DataTypeCode code) override { return with_.units(code); }
    QString getUnitsDeltaString(DataTypeCode code) override { return with_.unitsDelta(code); }
    void do_log_entry(const QString& text) override { with_.log(text); }
    void consoleTrace(const QString& line) override;
    void openUserItem(const QString& path) override { with_.open(path); }
    void setEmailFail(bool failed) override { with_.emailFail(failed); }
    void lockOutCustomAlertsProcessingTemporarily() override { with_.lockOut(); }

private:
    /// A location's data manager as the alerts read it, looked up at each call.
    class StoredData final : public AlertLocationData {
    public:
        StoredData(const Collaborators& with, int location) : with_(with), location_(location) {}
        bool hasMeasuredData() override;
        bool currentHoldsValue(DataTypeCode code) override;
        float get_current_temperature() override;
        float get_current_temperature_in_units(bool userUnits) override;
        float get_current_temperature_converted() override;
        float get_current_dewpoint_converted() override;
        float get_current_pressure_converted() override;
        float get_current_gust_converted() override;
        float get_current_internal_temperature_converted() override;
        float get_current_heat_index_converted() override;
        float get_current_rain_rate_converted() override;
        float get_current_rh() override;
        float get_current_winddirection() override;
        std::optional<float> measuredDailyRain() override;
        float getHourDelta(DataTypeCode code) override;
        double convert(float value, DataTypeCode code) override;
        int get_units(DataTypeCode code) override;
        std::optional<float> get_data_converted_at_index(DataTypeCode code, int index) override;

    private:
        QNDDataManager* dm() const { return with_.dataManager(location_); }
        const Collaborators& with_;
        int location_;
    };

    Collaborators with_;
    std::array<StoredData, 3> data_;
};
