#pragma once
// The program as the weather-service upload sees it, played by a test: the live
// reading, the stored history of the station's location by minute, the sampling
// state, the web cam; and a record of what the worker handed the program (log lines,
// traces and status reports, kept by a recording host, and the FTP requests).
//
// Thread-safety: every member may be called from any thread (the worker calls it on
// its own thread while the test sets and reads it on its own).

#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>
#include <cmath>
#include <optional>

#include "platform/Clock.h"
#include "publish/weatherservice/WeatherServiceHost.h"
#include "support/RecordingPublishHost.h"

namespace qnd::test {

class FakeWeatherServiceHost final : public qnd::publish::weatherservice::WeatherServiceHost {
public:
    // ---- what the worker hands the program ----
    void do_log_entry(const QString& line) override { recorded.do_log_entry(line); }
    void consoleTrace(const QString& line) override { recorded.consoleTrace(line); }
    void reportStatus(const qnd::publish::WorkerStatusReport& report) override {
        recorded.reportStatus(report);
    }
    void ftpThis(const QString& path, int kind) override {
        QMutexLocker lock(&mutex_);
        ftpRequests_.append({path, kind});
    }
    void closeWebcamWindow() override {
        QMutexLocker lock(&mutex_);
        ++windowCloses_;
    }
    void check_QND_data_directory() override {}

    // ---- what the worker reads ----
    WeatherReading getImmediateHWWeather() override {
        QMutexLocker lock(&mutex_);
        WeatherReading copy = reading_;
        if (clock_) copy.time_of_last_write = clock_->now() - readingAge_s_;
        return copy;
    }
    bool hasFirstSampleBeenTaken() override {
        QMutexLocker lock(&mutex_);
        return firstSampleTaken_;
    }
    bool isSamplingInProgress() override {
        QMutexLocker lock(&mutex_);
        return sampling_;
    }
    std::optional<WeatherReading> getHistoricalHWWeather(double date_s) override {
        QMutexLocker lock(&mutex_);
        const qint64 minute = minuteOf(date_s);
        historyAsked_ << minute * 60;
        if (!history_.contains(minute)) return std::nullopt;
        return history_.value(minute);
    }
    bool get_have_hw_wx() override {
        QMutexLocker lock(&mutex_);
        return haveStation_;
    }
    int getWebCamStatus() override {
        QMutexLocker lock(&mutex_);
        return webCamStatus_;
    }

    // ---- the test's side ----
    void setReading(const WeatherReading& reading) {
        QMutexLocker lock(&mutex_);
        reading_ = reading;
    }
    /// The reading's time of last write follows `clock`, `age_s` behind it.
    void followClock(const qnd::Clock* clock, double age_s) {
        QMutexLocker lock(&mutex_);
        clock_ = clock;
        readingAge_s_ = age_s;
    }
    void setFirstSampleTaken(bool taken) {
        QMutexLocker lock(&mutex_);
        firstSampleTaken_ = taken;
    }
    void setSampling(bool sampling) {
        QMutexLocker lock(&mutex_);
        sampling_ = sampling;
    }
    /// A stored sample at the minute of `date_s`.
    void storeSample(double date_s, const WeatherReading& reading) {
        QMutexLocker lock(&mutex_);
        history_[minuteOf(date_s)] = reading;
    }
    void setStation(bool present) {
        QMutexLocker lock(&mutex_);
        haveStation_ = present;
    }
    void setWebCamStatus(int status) {
        QMutexLocker lock(&mutex_);
        webCamStatus_ = status;
    }
    /// The minutes (as seconds since 1970) the worker asked the history for.
    QList<qint64> historyAsked() const {
        QMutexLocker lock(&mutex_);
        return historyAsked_;
    }
    QList<QPair<QString, int>> ftpRequests() const {
        QMutexLocker lock(&mutex_);
        return ftpRequests_;
    }
    int windowCloses() const {
        QMutexLocker lock(&mutex_);
        return windowCloses_;
    }

    /// The log lines, traces and reports.
    RecordingPublishHost recorded;

private:
    static qint64 minuteOf(double date_s) { return static_cast<qint64>(std::floor(date_s / 60.0)); }

    mutable QMutex mutex_;
    WeatherReading reading_{};
    const qnd::Clock* clock_ = nullptr;
    double readingAge_s_ = 0.0;
    bool firstSampleTaken_ = true;
    bool sampling_ = false;
    QMap<qint64, WeatherReading> history_;
    QList<qint64> historyAsked_;
    bool haveStation_ = true;
    int webCamStatus_ = 2;
    QList<QPair<QString, int>> ftpRequests_;
    int windowCloses_ = 0;
};

}  // namespace qnd::test
