#pragma once
// The controller's live copy of the station reading, refreshed after every
// driver update and handed on to the data server, the two gauge panels and the
// adaptive-sampling check. Every other part of the program that wants a live
// value reads this copy: whole (getImmediateHWWeather) or one quantity in the
// user's units (getRealTimeDataConverted).
//
// While the station's data are stale the copy keeps the last fresh values: the
// host does not hand out its stale reading.
//
// Thread-safety: updateImmediateWeather() runs on the station driver thread (one
// writer); the readers may be called from any thread. The copy is guarded by a
// mutex and handed out whole, so a reader never sees two refreshes mixed. The
// wiring setters are for start-up, before the driver thread runs.

#include <QMutex>
#include <atomic>
#include <optional>

#include "drivers/api/WeatherReading.h"
#include "store/DataTypeCode.h"

class AdaptiveSampling;
class CurrentConditionsPanel;
class LiveDataServer;
class StationHostController;
class StationPlugInManager;

class RealTimeUpdates {
public:
    explicit RealTimeUpdates(StationHostController* controller);

    void setStationHost(StationPlugInManager* host) { host_ = host; }
    /// The on-screen panel and the web panel (either may be null).
    void setPanels(CurrentConditionsPanel* screen, CurrentConditionsPanel* web);
    /// May be called while the station driver thread pushes readings.
    void setDataServer(LiveDataServer* server) { server_.store(server); }
    void setAdaptiveSampling(AdaptiveSampling* sampling) { sampling_ = sampling; }

    /// After each driver update: refresh the copy from the host, then the data
    /// server, the on-screen and web panels and the adaptive-sampling check.
    void updateImmediateWeather();

    /// The whole live copy.
    void getImmediateHWWeather(WeatherReading& place) const;
    WeatherReading immediateWeather() const;
    /// One live quantity in the user's units (valid flags are not consulted);
    /// 0.0 for codes without a live value.
    float getRealTimeDataConverted(DataTypeCode code) const;
    /// The same, none when the live reading does not carry the quantity (its valid
    /// flag is clear, or a flag it is worked out from is) or the code has no live
    /// value. The gusts go with the wind speed's flag, the heat index with the
    /// temperature's and humidity's, the cloud base with the temperature's and dew
    /// point's. Today's rain is none without the reading's own daily total.
    std::optional<float> measuredRealTimeDataConverted(DataTypeCode code) const;

    /// Whether a reading carries a quantity code, as measuredRealTimeDataConverted()
    /// judges it.
    static bool carries(const WeatherReading& reading, DataTypeCode code);

private:
    double convert(float value, DataTypeCode code) const;
    float convertedOf(const WeatherReading& reading, DataTypeCode code) const;

    StationHostController* controller_;
    StationPlugInManager* host_ = nullptr;
    CurrentConditionsPanel* screen_ = nullptr;
    CurrentConditionsPanel* web_ = nullptr;
    std::atomic<LiveDataServer*> server_{nullptr};
    AdaptiveSampling* sampling_ = nullptr;

    mutable QMutex mutex_;
    WeatherReading controller_hw_weather;  // guarded by mutex_
};
