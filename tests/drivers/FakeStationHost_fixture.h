#pragma once
// Stand-ins for what a station driver meets outside itself in tests: a host that
// records every call a driver makes (StationPlugInManagerAPI), and a capture of
// the console lines drivers write through Qt's message handler.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cmath>

#include "drivers/api/StationPlugInManagerAPI.h"

namespace qnd::test {

class FakeStationHost final : public StationPlugInManagerAPI {
public:
    /// How GetAngularDiff answers: as the shared weather formulas compute it
    /// (quadrants; an angle of 360 keeps its value in the difference), or the raw
    /// difference wanted - current.
    enum class AngleMode { Formula, Raw };

    QStringList logs;
    QList<QPair<QString, QString>> mails;  // body, subject
    bool mail_result = true;
    AngleMode angle_mode = AngleMode::Formula;
    int stops = 0;
    int starts = 0;
    bool stop_result = true;
    QNDDataManagerAPI* data_manager = nullptr;  // the station location's data manager, if any

    void logString(const QString& text) override { logs.append(text); }
    bool sendAdminEmail(const QString& body, const QString& subject) override {
        mails.append({body, subject});
        return mail_result;
    }
    void showHistoricalProgress(double) override {}
    void updateHistoricalProgress(double) override {}
    void closeHistoricalProgress() override {}
    QDateTime getLastKnownGoodDataDate() override { return {}; }
    float getLastKnownRawRainInMM() override { return 0.0f; }
    float calcWindChillInC(float temperature_C, float) override { return temperature_C; }
    float calcDewpointInC(float, float temperature_in_C) override { return temperature_in_C; }
    QNDDataManagerAPI* get_QNDdatamanager() override { return data_manager; }
    bool stopUpdateThread(bool) override {
        ++stops;
        return stop_result;
    }
    void startUpdateThread() override { ++starts; }
    void performCriticalAlertWithQuit(const QString&, const QString&) override {}

    float GetAngularDiff(float current_deg, float wanted_deg) override {
        const float d = wanted_deg - current_deg;
        if (angle_mode == AngleMode::Raw) return d;
        const int qc = quadrant(static_cast<int>(current_deg));
        const int qw = quadrant(static_cast<int>(wanted_deg));
        if (qc == qw || std::abs(qc - qw) == 1) return d;
        if (qc == 0 && qw == 3) return d - 360.0f;
        if (qc == 3 && qw == 0) return d + 360.0f;
        if (qw == qc + 2) return std::fabs(d) < std::fabs(d - 360.0f) ? d : d - 360.0f;
        return std::fabs(d) <= std::fabs(d + 360.0f) ? d : d + 360.0f;
    }

private:
    static int quadrant(int deg) {
        if (deg < 0 || deg >= 360) return 0;
        return deg / 90;
    }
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
