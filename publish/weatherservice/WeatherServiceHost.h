#pragma once
// What the weather-service upload needs of the program beyond every worker's needs:
// copies of the station reading, the stored history of the station's location, the
// sampling state, the web cam and the FTP queues. The controller implements it.
//
// Thread-safety: every function is called on the worker's own thread. The readers
// hand out copies; ftpThis() and closeWebcamWindow() hand their work to the main
// thread without waiting for it.

#include <QString>
#include <optional>

#include "drivers/api/WeatherReading.h"
#include "publish/worker/WorkerHost.h"

namespace qnd::publish::weatherservice {

class WeatherServiceHost : public WorkerHost {
public:
    /// A copy of the station's latest reading.
    virtual WeatherReading getImmediateHWWeather() = 0;
    /// True once the run's first complete sample has been stored.
    virtual bool hasFirstSampleBeenTaken() = 0;
    /// True while a sample is being stored.
    virtual bool isSamplingInProgress() = 0;
    /// The stored sample of the station's location (location 0) at the minute of
    /// `date_s`, as a reading; none when no valid sample is stored there. A rebuilt
    /// record measures no rain for the day: its daily-rain flag stays off.
    virtual std::optional<WeatherReading> getHistoricalHWWeather(double date_s) = 0;
    /// Makes sure the station's data folder exists (the last-upload file lives
    /// beside it).
    virtual void check_QND_data_directory() = 0;

    /// True when a station driver connected at start-up.
    virtual bool get_have_hw_wx() = 0;
    /// 0 no camera found, 1 web cam disabled, 2 camera running.
    virtual int getWebCamStatus() = 0;
    /// Hides the web cam preview unless the user opened it.
    virtual void closeWebcamWindow() = 0;
    /// Queues one FTP upload (a file's path and its request kind).
    virtual void ftpThis(const QString& path, int kind) = 0;
};

}  // namespace qnd::publish::weatherservice
