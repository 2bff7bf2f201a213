#pragma once
// What the data store needs from its owner (the application controller): the log
// window, the console trace, the fatal stop, the alerts about damaged data files,
// the statistics re-initialisation of a location, and the pause of the alert cycle
// while a month cache is laid out. The store calls it; the controller implements
// it; tests record.
//
// Thread-safety: called on the thread that runs the store operation (the main
// thread, the cache set-up's thread, or a worker reading stored minutes); the
// implementations hand work to the main thread themselves.

#include <QString>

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
    /// survives. Without an implementation it becomes a log line.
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
    /// The alert cycle is stopped while a month cache is laid out, and started again.
    virtual void stopAllThreads() {}
    virtual void startAllThreads() {}
};
