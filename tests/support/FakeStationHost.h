#pragma once
// Stand-ins for what a station driver meets outside itself in tests: a host that
// records every call a driver makes (StationPlugInManagerAPI), and a capture of
// the console lines drivers write through Qt's message handler.

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cmath>
#include <thread>

#include "drivers/api/StationPlugInManagerAPI.h"

namespace qnd::test {

/// Records what a driver asks of its host. Logs, mails and alerts may come from the
/// driver's thread; the rest is set or read while the driver is idle.
class FakeStationHost : public StationPlugInManagerAPI {
public:
    /// How GetAngularDiff answers: as the shared weather formulas compute it
    /// (quadrants; an angle of 360 keeps its value in the difference), the raw
    /// difference wanted - current, or the nearest way round (-180 to 180).
    enum class AngleMode { Formula, Raw, Nearest };
    /// How the wind chill and dew point are made: the temperature passed through,
    /// or simple stand-ins whose values are easy to state (dew point = temperature -
    /// (100 - humidity) / 5; wind chill = temperature - speed / 10).
    enum class Formulas { PassThrough, Simple };

    QStringList logs;
    QList<QPair<QString, QString>> mails;   // body, subject
    QList<QPair<QString, QString>> alerts;  // title, message
    QList<std::thread::id> alert_threads;
    QStringList progress;  // "show:N", "update:N", "close"
    bool mail_result = true;
    AngleMode angle_mode = AngleMode::Formula;
    Formulas formulas = Formulas::PassThrough;
    int stops = 0;
    int starts = 0;
    bool stop_result = true;
    QDateTime last_good_date;
    float last_raw_rain_mm = 0.0f;
    QNDDataManagerAPI* data_manager = nullptr;  // the station location's data manager, if any

    void logString(const QString& text) override {
        QMutexLocker lock(&mutex_);
        logs.append(text);
    }
    bool sendAdminEmail(const QString& body, const QString& subject) override {
        QMutexLocker lock(&mutex_);
        mails.append({body, subject});
        return mail_result;
    }
    void showHistoricalProgress(double total) override {
        progress.append(QStringLiteral("show:%1").arg(total));
    }
    void updateHistoricalProgress(double done) override {
        progress.append(QStringLiteral("update:%1").arg(done));
    }
    void closeHistoricalProgress() override { progress.append(QStringLiteral("close")); }
    QDateTime getLastKnownGoodDataDate() override { return last_good_date; }
    float getLastKnownRawRainInMM() override { return last_raw_rain_mm; }
    float calcWindChillInC(float temperature_C, float windspeed_kmh) override {
        return formulas == Formulas::Simple ? temperature_C - windspeed_kmh / 10.0f : temperature_C;
    }
    float calcDewpointInC(float humidity_percent, float temperature_in_C) override {
        return formulas == Formulas::Simple ? temperature_in_C - (100.0f - humidity_percent) / 5.0f
                                            : temperature_in_C;
    }
    QNDDataManagerAPI* get_QNDdatamanager() override { return data_manager; }
    bool stopUpdateThread(bool) override {
        ++stops;
        return stop_result;
    }
    void startUpdateThread() override { ++starts; }
    void performCriticalAlertWithQuit(const QString& title, const QString& message) override {
        QMutexLocker lock(&mutex_);
        alerts.append({title, message});
        alert_threads.append(std::this_thread::get_id());
    }

    float GetAngularDiff(float current_deg, float wanted_deg) override {
        float d = wanted_deg - current_deg;
        if (angle_mode == AngleMode::Raw) return d;
        if (angle_mode == AngleMode::Nearest) {
            while (d > 180.0f) d -= 360.0f;
            while (d < -180.0f) d += 360.0f;
            return d;
        }
        const int qc = quadrant(static_cast<int>(current_deg));
        const int qw = quadrant(static_cast<int>(wanted_deg));
        if (qc == qw || std::abs(qc - qw) == 1) return d;
        if (qc == 0 && qw == 3) return d - 360.0f;
        if (qc == 3 && qw == 0) return d + 360.0f;
        if (qw == qc + 2) return std::fabs(d) < std::fabs(d - 360.0f) ? d : d - 360.0f;
        return std::fabs(d) <= std::fabs(d + 360.0f) ? d : d + 360.0f;
    }

    QStringList mailSubjects() const {
        QStringList subjects;
        for (const auto& m : mails) subjects.append(m.second);
        return subjects;
    }
    QStringList mailBodies() const {
        QStringList bodies;
        for (const auto& m : mails) bodies.append(m.first);
        return bodies;
    }

private:
    static int quadrant(int deg) {
        if (deg < 0 || deg >= 360) return 0;
        return deg / 90;
    }
    QMutex mutex_;
};

/// Collects the console lines written while it lives (one capture at a time).
class ConsoleCapture {
public:
    ConsoleCapture() {
        current() = this;
        previous_ = qInstallMessageHandler(&ConsoleCapture::handler);
    }
    ~ConsoleCapture() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    QStringList lines;

private:
    static ConsoleCapture*& current() {
        static ConsoleCapture* capture = nullptr;
        return capture;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (current()) current()->lines.append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace qnd::test
