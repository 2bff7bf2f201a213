#pragma once
// A CWOP worker's host whose reading, readiness and stored rain the test sets, and
// which keeps what the worker hands the program: log lines, console traces and
// status reports.
//
// Thread-safety: every member may be called from any thread (the worker calls it on
// its own thread while the test reads it on its own).

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include "platform/Clock.h"
#include "publish/cwop/CWOPHost.h"

namespace qnd::test {

class FakeCWOPHost final : public qnd::publish::CWOPHost {
public:
    void do_log_entry(const QString& line) override {
        QMutexLocker lock(&mutex_);
        lines_ << line;
    }
    void consoleTrace(const QString& line) override {
        QMutexLocker lock(&mutex_);
        traces_ << line;
    }
    void reportStatus(const qnd::publish::WorkerStatusReport& report) override {
        QMutexLocker lock(&mutex_);
        reports_ << report;
    }
    WeatherReading getImmediateHWWeather() override {
        QMutexLocker lock(&mutex_);
        WeatherReading copy = reading_;
        if (freshOn_) copy.time_of_last_write = freshOn_->now();
        return copy;
    }
    bool hasFirstSampleBeenTaken() override {
        QMutexLocker lock(&mutex_);
        return firstSample_;
    }
    bool isHistoricalDLInProgress() override {
        QMutexLocker lock(&mutex_);
        return historical_;
    }
    std::optional<qnd::publish::cwop::StoredRain> get24HrRain() override {
        QMutexLocker lock(&mutex_);
        return rain_;
    }
    bool stationHasGust() override {
        QMutexLocker lock(&mutex_);
        return gust_;
    }

    void setReading(const WeatherReading& reading) {
        QMutexLocker lock(&mutex_);
        reading_ = reading;
    }
    /// Every copy is stamped with `clock`'s now, as if the station had just been read.
    void keepFreshOn(const qnd::Clock* clock) {
        QMutexLocker lock(&mutex_);
        freshOn_ = clock;
    }
    void setFirstSampleTaken(bool taken) {
        QMutexLocker lock(&mutex_);
        firstSample_ = taken;
    }
    void setHistoricalDownload(bool on) {
        QMutexLocker lock(&mutex_);
        historical_ = on;
    }
    void setStoredRain(std::optional<qnd::publish::cwop::StoredRain> rain) {
        QMutexLocker lock(&mutex_);
        rain_ = rain;
    }
    void setStationHasGust(bool gust) {
        QMutexLocker lock(&mutex_);
        gust_ = gust;
    }

    QStringList lines() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    /// The lines since the last call.
    QStringList takeLines() {
        QMutexLocker lock(&mutex_);
        const QStringList out = lines_.mid(seenLines_);
        seenLines_ = lines_.size();
        return out;
    }
    QStringList traces() const {
        QMutexLocker lock(&mutex_);
        return traces_;
    }
    QList<qnd::publish::WorkerStatusReport> reports() const {
        QMutexLocker lock(&mutex_);
        return reports_;
    }
    /// The states reported since the last call.
    QList<int> takeStates() {
        QMutexLocker lock(&mutex_);
        QList<int> out;
        for (qsizetype i = seenReports_; i < reports_.size(); ++i) out << reports_[i].state;
        seenReports_ = reports_.size();
        return out;
    }

private:
    mutable QMutex mutex_;
    WeatherReading reading_;
    const qnd::Clock* freshOn_ = nullptr;
    bool firstSample_ = true;
    bool historical_ = false;
    std::optional<qnd::publish::cwop::StoredRain> rain_;
    bool gust_ = true;
    QStringList lines_;
    qsizetype seenLines_ = 0;
    QStringList traces_;
    QList<qnd::publish::WorkerStatusReport> reports_;
    qsizetype seenReports_ = 0;
};

}  // namespace qnd::test
