#pragma once
// What the station driver host offers its drivers: the whole of it. A driver
// receives the host once, through initWithQND(), keeps it without owning it (the
// host outlives every driver) and reaches the rest of the program only through it.
//
// Thread-safety: logString(), performCriticalAlertWithQuit() and the
// history-progress panel hand their work to the main thread and may be called
// from any thread; off the main thread they return without waiting for it (the
// main thread may itself be waiting for the driver). sendAdminEmail() and the
// weather formulas run on the caller's thread (a mail holds the caller for the
// whole send). The store values are for the main thread and the history requests
// (asked during one, they tell the store as it stood when the gap fill asked for
// the archive). stopUpdateThread() /
// startUpdateThread() may be called from any thread; every stopUpdateThread()
// call, whatever it answered, is undone by exactly one startUpdateThread().
// Every text passed in is borrowed for the call.

#include <QDateTime>
#include <QString>
#include <cstdint>

/// The data manager of the station's location, as a driver sees it.
class QNDDataManagerAPI {
public:
    virtual ~QNDDataManagerAPI() = default;
    /// The location's rain since local midnight from its stored samples, in the
    /// user's rain unit; 0 in the first hour of the day.
    virtual float getDailyRain() = 0;
    /// The user's unit setting of a quantity's unit class (rain, code 7: 0 mm,
    /// 1 inches); -1 after a log line for a code outside the classes.
    virtual std::int32_t get_units(std::int32_t code) = 0;
};

class StationPlugInManagerAPI {
public:
    virtual ~StationPlugInManagerAPI() = default;

    /// A new entry of the program's log, made on the main thread without waiting.
    virtual void logString(const QString& text) = 0;
    /// Mails the administrator address (setting Email1); true when the mail
    /// service took the message, false otherwise (also when no address is set).
    virtual bool sendAdminEmail(const QString& body, const QString& subject) = 0;

    /// The history-download progress panel: opened for that many records,
    /// advanced (also a sign of life for the watchdog), closed.
    virtual void showHistoricalProgress(double total) = 0;
    virtual void updateHistoricalProgress(double done) = 0;
    virtual void closeHistoricalProgress() = 0;

    /// The date of the newest sample the station-history merge of the station's
    /// location reached.
    virtual QDateTime getLastKnownGoodDataDate() = 0;
    /// The raw rain total (mm) of the newest stored station sample; 0 when none.
    virtual float getLastKnownRawRainInMM() = 0;

    /// The shared weather formulas.
    virtual float calcWindChillInC(float temperature_C, float windspeed_kmh) = 0;
    virtual float calcDewpointInC(float humidity_percent, float temperature_in_C) = 0;
    /// The signed turn from the current to the wanted direction, in degrees;
    /// positive when the wanted direction lies clockwise of the current one.
    virtual float GetAngularDiff(float current_deg, float wanted_deg) = 0;

    /// The data manager of the station's location (not owned; lives as long as the
    /// host). Asked from inside one of the driver's own calls (a channel read), it
    /// answers today's rain as the host took it just before the call: the store may
    /// be waiting for the driver at that moment.
    virtual QNDDataManagerAPI* get_QNDdatamanager() = 0;

    /// Pauses the driver's update thread (nested). With wait, waits up to 8 s for
    /// the thread to finish its cycle and answers false when it did not; the pause
    /// counts either way. Asked from inside one of the driver's own calls (an
    /// update, a history request) it answers true at once: the driver is the
    /// caller's already, and no update follows until the pause is undone.
    virtual bool stopUpdateThread(bool wait) = 0;
    /// Undoes one pause; the thread updates again when none is left.
    virtual void startUpdateThread() = 0;

    /// Asked by a history download between two of its pages or records: true once
    /// it is to stop (the program quits, or the gap fill that asked is gone). The
    /// download then ends at once, as a failed one. Any thread.
    virtual bool isHistoryDownloadCancelled() { return false; }
    /// A history request could not read the station's archive (its download failed,
    /// or a failed one holds off the next until `retry_at`, seconds since 1970): the
    /// gap fill keeps the gap and asks for it again after that time. Any thread.
    virtual void historyUnreadUntil(double retry_at) { static_cast<void>(retry_at); }

    /// A critical alert with that title and message, then the program quits.
    virtual void performCriticalAlertWithQuit(const QString& title, const QString& message) = 0;
};
