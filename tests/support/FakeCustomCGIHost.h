#pragma once
// The custom CGI upload's host for tests: hands out the station reading the test
// set, and keeps the status reports and console traces the upload makes.
//
// Thread-safety: every member may be called from any thread (the upload calls it on
// its own thread while the test reads it on its own).

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include "publish/cgi/CustomCGIHost.h"

namespace qnd::test {

class FakeCustomCGIHost final : public qnd::publish::CustomCGIHost {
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
    void getImmediateHWWeather(WeatherReading& place) override {
        QMutexLocker lock(&mutex_);
        place = reading_;
        ++readings_;
    }

    void setReading(const WeatherReading& reading) {
        QMutexLocker lock(&mutex_);
        reading_ = reading;
    }
    /// How many copies of the reading were taken.
    int readingsTaken() const {
        QMutexLocker lock(&mutex_);
        return readings_;
    }
    QStringList lines() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    QStringList traces() const {
        QMutexLocker lock(&mutex_);
        return traces_;
    }
    QList<qnd::publish::WorkerStatusReport> reports() const {
        QMutexLocker lock(&mutex_);
        return reports_;
    }
    /// The reports since the last call.
    QList<qnd::publish::WorkerStatusReport> takeReports() {
        QMutexLocker lock(&mutex_);
        const QList<qnd::publish::WorkerStatusReport> out = reports_.mid(seen_);
        seen_ = reports_.size();
        return out;
    }

private:
    mutable QMutex mutex_;
    WeatherReading reading_{};
    int readings_ = 0;
    QStringList lines_;
    QStringList traces_;
    QList<qnd::publish::WorkerStatusReport> reports_;
    qsizetype seen_ = 0;
};

}  // namespace qnd::test
