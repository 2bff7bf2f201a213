#pragma once
// What the data store needs from its owner (the application controller): the log
// window, the console trace, the fatal stop, and the statistics re-initialisation
// of a location. The store calls it; the controller implements it; tests record.
//
// Thread-safety: called on the thread that runs the store operation (the main
// thread or the cache set-up's thread); implementations hand work to the main
// thread themselves.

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
};
