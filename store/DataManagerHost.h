#pragma once
// What the data store needs from its owner (the application controller): the log
// window, the console trace, the fatal stop, the alerts about damaged data files,
// the statistics re-initialisation of a location, the pause of the alert cycle
// while a month cache is laid out, and the few live values and texts of the
// controller that the data manager's texts and wind-run rose show. The store
// calls it; the controller implements it; tests record.
//
// Thread-safety: called on the thread that runs the store operation (the main
// thread, the cache set-up's thread, or a worker reading stored minutes); the
// implementations hand work to the main thread themselves.

#include <QString>

#include "store/DataTypeCode.h"

class DataManagerHost {
public:
    virtual ~DataManagerHost() = default;
    /// A line in the log window.
    virtual void logEntry(const QString& text) = 0;
    /// A line of the console trace (data-store diagnostics).
    virtual void consoleTrace(const QString& text) = 0;
    /// A critical alert titled `title` with `message` and "OK", then the end of the
    /// program. Tests observe it and go on.
    virtual void fatalStop(const QString& title, const QString& message) = 0;
    /// The month file of a location was just created: its hourly statistics in
    /// memory must be loaded afresh.
    virtual void reinitStats(int location) = 0;

    /// A critical alert titled `title` with `message` and "OK" that the program
    /// survives. The store may hold its lock when it calls: the alert is shown later,
    /// never waited for here. Without an implementation it becomes a log line.
    virtual void criticalAlert(const QString& title, const QString& message) {
        logEntry(title + QLatin1Char(' ') + message);
    }
    /// The alert of a month file that cannot be used. "Quit" ends the program at once
    /// (a fatal stop); with `offerInitialize` the user may choose "Initialize" instead,
    /// which is answered with true. Tests observe it and go on.
    virtual bool damagedFileAlert(const QString& title, const QString& message,
                                  bool offerInitialize) {
        static_cast<void>(offerInitialize);
        fatalStop(title, message);
        return false;
    }
    /// A critical alert titled `title` with `message` and the one button "Quit" about
    /// a damaged statistics file; then the relauncher is stopped and the program ends
    /// at once. Tests observe it and go on.
    virtual void corruptDataStop(const QString& title, const QString& message) {
        fatalStop(title, message);
    }
    /// Asked before a month kept in an older format is converted. The first time in
    /// a run (have_done_update_dialog) the user sees an informational alert titled
    /// `title` with `message` and "OK" (default) and "Quit"; later conversions go on
    /// without asking. True: go on. "Quit" stops the relauncher and ends the program
    /// at once; tests observe it and go on with false, as does a host that cannot ask
    /// the user now. On false nothing of the month may be touched.
    virtual bool confirmDataUpdate(const QString& title, const QString& message) {
        static_cast<void>(title);
        static_cast<void>(message);
        return true;
    }
    /// The alert cycle is stopped while a month cache is laid out, and started again.
    virtual void stopAllThreads() {}
    virtual void startAllThreads() {}
    /// True when the data folder was made at this start before any data manager
    /// looked for it (the home's lock keeps its file there), answered to the first
    /// caller only: that check counts the folder as one it made itself.
    virtual bool takeDataFolderMadeAtStart() { return false; }

    // ---- live values and texts of the controller (the web keys, trend texts and
    // the wind-run rose read them; called on the caller's thread) ----

    /// The controller's unit text of a quantity in the user's units ("°C", "mb" ...).
    virtual QString getUnitsString(DataTypeCode code) {
        static_cast<void>(code);
        return {};
    }
    /// The controller's current conditions text of a location; empty when it has none.
    virtual QString currentConditionsText(int location) {
        static_cast<void>(location);
        return {};
    }
    /// The real-time average wind direction, degrees.
    virtual float realTimeAverageWindDirection() { return 0.0f; }
    /// The three-hour pressure change in millibars.
    virtual float pressureDelta3Unconverted() { return 0.0f; }
    /// The station's present reading of wind speed (km/h) and direction (degrees);
    /// false when there is none.
    virtual bool liveWind(float* speed_kmh, float* direction) {
        static_cast<void>(speed_kmh);
        static_cast<void>(direction);
        return false;
    }
};

/// The host's alert cycle stopped for as long as the guard lives, started again when
/// it goes, however the work in between ends.
class [[nodiscard]] HostThreadsStopped {
public:
    explicit HostThreadsStopped(DataManagerHost& host) : host_(host) { host_.stopAllThreads(); }
    HostThreadsStopped(const HostThreadsStopped&) = delete;
    HostThreadsStopped& operator=(const HostThreadsStopped&) = delete;
    ~HostThreadsStopped() { host_.startAllThreads(); }

private:
    DataManagerHost& host_;
};
