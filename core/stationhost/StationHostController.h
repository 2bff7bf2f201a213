#pragma once
// What the station driver host, its driver thread and the real-time updates need
// of the application controller. QNDController implements it; tests give a stand-in.
//
// Thread-safety, per group below. The host hands every "main thread" call over to
// the main thread itself (MainThreadHandOff), so an implementation never sees
// those on another thread. The "station driver thread" calls come on that thread
// while the driver runs (and on the caller's thread when a test drives a refresh
// by hand); an implementation guards whatever they share with the main thread.
// The "any thread" calls may come from any thread at once.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "store/DataTypeCode.h"

class QNDDataManagerAPI;

namespace qnd {
class MessagePort;
}

class StationHostController {
public:
    virtual ~StationHostController() = default;

    // ---- Main thread ----
    /// One entry of the program's log.
    virtual void do_log_entry(const QString& text) = 0;
    /// A critical alert titled with the first text, saying the second, then the
    /// program quits.
    virtual void performCriticalAlertWithQuit(const QStringList& title_and_message) = 0;
    /// The history-download progress panel: opened for that many records,
    /// advanced, closed.
    virtual void showHistoricalProgress(double total) = 0;
    virtual void updateHistoricalProgress(double done) = 0;
    virtual void closeHistoricalProgress() = 0;
    /// The date of the station location's newest sample from the station history.
    virtual QDateTime getLastKnownGoodDataDate() = 0;
    /// The station location's last stored raw rain total, mm.
    virtual float getLastKnownRawRainInMM() = 0;
    /// Where the driver thread says hello (message 200); null when nobody listens.
    virtual qnd::MessagePort* mainThreadPort() = 0;

    // ---- Any thread ----
    /// The station location's data manager (not owned; lives as long as the controller).
    virtual QNDDataManagerAPI* stationDataManager() = 0;
    /// A stored value in the user's display unit: the station location's data
    /// manager's conversion.
    virtual double convert(float value, DataTypeCode code) = 0;
    /// The station location's rain today including a station rain total not yet
    /// stored, in the user's rain unit.
    virtual float getDailyRainWithCurrent(float total_rain_mm) = 0;
    /// The station location's rain today from its stored samples, in the user's rain
    /// unit; none when nothing measured the rain today (no rain gauge).
    virtual std::optional<float> measuredDailyRain() = 0;

    // ---- Station driver thread ----
    /// After every driver update: refresh and publish the live reading.
    virtual void updateImmediateWeather() = 0;
    /// The station's data are stale; told at every stale refresh.
    virtual void setHWCommsFail() = 0;
    /// The station's data are fresh (or none came yet); told at every such refresh.
    virtual void clearHWCommsFail() = 0;
    /// The conditions text set through the scripting interface, while it is recent.
    virtual std::optional<QString> getASCurrentConditions() = 0;
    /// The conditions plug-in's text, when that plug-in is loaded.
    virtual std::optional<QString> getPlugInCurrentConditions() = 0;
};
