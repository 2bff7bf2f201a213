#pragma once
// What the weather-network uploads ask of the program: the custom CGI upload's and
// the weather-service upload's station reading, the weather service's stored
// history, web cam and FTP queue, and CWOP's readiness and stored rain. Each is
// built over functions the controller hands in, so that a worker reaches only what
// it uses; the log lines and status reports go through the worker log and the
// chain's status hand-off.
//
// Thread-safety: called on the workers' own threads. Every function handed in must
// be callable there (the controller's reading copy, flags and stores lock what they
// read; its queues and windows are reached by hand-off to the main thread).

#include <functional>
#include <optional>

#include "core/controller/ControllerPublishHosts.h"
#include "publish/cgi/CustomCGIHost.h"
#include "publish/cwop/CWOPHost.h"
#include "publish/weatherservice/WeatherServiceHost.h"

/// A worker's log lines and its status reports.
struct UploadReporting {
    WorkerLog log;
    std::function<void(const qnd::publish::WorkerStatusReport&)> report;
};

/// An upload's host: its log lines and status reports go where `reporting` says.
template <class Host>
class ReportingHost : public Host {
public:
    explicit ReportingHost(UploadReporting reporting) : reporting_(std::move(reporting)) {}

    void do_log_entry(const QString& line) override { reporting_.log.log(line); }
    void consoleTrace(const QString& line) override { reporting_.log.trace(line); }
    void reportStatus(const qnd::publish::WorkerStatusReport& report) override {
        reporting_.report(report);
    }

private:
    UploadReporting reporting_;
};

/// The custom CGI upload's log, status reports and station reading.
class ControllerCGIHost final : public ReportingHost<qnd::publish::CustomCGIHost> {
public:
    ControllerCGIHost(UploadReporting reporting, std::function<WeatherReading()> reading)
        : ReportingHost(std::move(reporting)), reading_(std::move(reading)) {}

    void getImmediateHWWeather(WeatherReading& place) override { place = reading_(); }

private:
    std::function<WeatherReading()> reading_;
};

/// The weather-service upload's reading, history, sampling state, web cam and FTP queue.
class ControllerWeatherServiceHost final
    : public ReportingHost<qnd::publish::weatherservice::WeatherServiceHost> {
public:
    struct Collaborators {
        std::function<WeatherReading()> reading;
        std::function<bool()> firstSampleTaken;
        std::function<bool()> sampling;
        std::function<std::optional<WeatherReading>(double date_s)> history;
        std::function<void()> checkDataFolder;
        std::function<bool()> haveStation;
        std::function<int()> webCamStatus;
        std::function<void(const QString& path, int kind)> ftpThis;
        /// Hides the live web cam window (queued to the main thread); empty: none.
        std::function<void()> closeWebcamWindow;
    };
    ControllerWeatherServiceHost(UploadReporting reporting, Collaborators with)
        : ReportingHost(std::move(reporting)), with_(std::move(with)) {}

    WeatherReading getImmediateHWWeather() override { return with_.reading(); }
    bool hasFirstSampleBeenTaken() override { return with_.firstSampleTaken(); }
    bool isSamplingInProgress() override { return with_.sampling(); }
    std::optional<WeatherReading> getHistoricalHWWeather(double date_s) override {
        return with_.history(date_s);
    }
    void check_QND_data_directory() override { with_.checkDataFolder(); }
    bool get_have_hw_wx() override { return with_.haveStation(); }
    int getWebCamStatus() override { return with_.webCamStatus(); }
    void closeWebcamWindow() override {
        if (with_.closeWebcamWindow) with_.closeWebcamWindow();
    }
    void ftpThis(const QString& path, int kind) override { with_.ftpThis(path, kind); }

private:
    Collaborators with_;
};

/// CWOP's reading, readiness, stored rain and the station's gust.
class ControllerCWOPHost final : public ReportingHost<qnd::publish::CWOPHost> {
public:
    struct Collaborators {
        std::function<WeatherReading()> reading;
        std::function<bool()> firstSampleTaken;
        std::function<bool()> historyDownload;
        std::function<std::optional<qnd::publish::cwop::StoredRain>()> storedRain;
        std::function<bool()> hasGust;
    };
    ControllerCWOPHost(UploadReporting reporting, Collaborators with)
        : ReportingHost(std::move(reporting)), with_(std::move(with)) {}

    WeatherReading getImmediateHWWeather() override { return with_.reading(); }
    bool hasFirstSampleBeenTaken() override { return with_.firstSampleTaken(); }
    bool isHistoricalDLInProgress() override { return with_.historyDownload(); }
    std::optional<qnd::publish::cwop::StoredRain> get24HrRain() override {
        return with_.storedRain();
    }
    bool stationHasGust() override { return with_.hasGust(); }

private:
    Collaborators with_;
};
