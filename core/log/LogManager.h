#pragma once
// The program's log: every entry is a new line with a time stamp, appended to the
// log window (the one sink). During start-up each entry is mirrored into the boot
// window; on request entries are spoken and copied to the console trace (some always
// are: do_log_entry_and_trace). The view is trimmed from the front when it grows past
// 50000 characters. There is no file.
//
// Stamps: "\n kk:mm:ss dd-MMM-YYYY:  " when timeUnitsMenu is 1, else
// "\n h:mm:ss a dd-MMM-YYYY:  ", in the locale named by the string table's
// "ISO_639-1Language_code" (the system's default when it has none), in the local
// time zone; the year is the calendar year.
//
// Thread-safety: the sink, the boot mirror, the speaker and the formatters belong
// to the main thread. Entries written on any other thread (an upload or the modem,
// for instance) are handed to the main thread by a queued call and written there
// later; the caller never waits. init, setMyController and closeBootProgressWin
// run on the main thread.

#include <QString>
#include <atomic>
#include <memory>

#include "core/log/LogInterfaces.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"

class QObject;

class LogManager {
public:
    /// The one log of the program, created on first use; it lives until the process ends.
    static LogManager& sharedInstance();

    LogManager();
    ~LogManager();
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    /// Keeps the log view, the boot window and the speaker (each may be null) and
    /// starts mirroring into the boot window.
    void init(LogSink* logView, LogBootMirror* bootWin, LogSpeaker* synth);
    void setMyController(LogClient* controller);
    /// The clock of the stamps; null: the process's shared clock.
    void setClock(qnd::Clock* clock);

    /// Appends one entry.
    void do_log_entry(const QString& text);
    /// The same entry, never spoken (an entry being spoken goes on).
    void do_log_entry_no_speech(const QString& text);
    /// The entry only when FTPLog is set (upload messages).
    void do_log_entry_web(const QString& text);
    /// The entry only when SMSLog is set (modem and SMS messages).
    void doLogEntrySMS(const QString& text);
    /// The entry, and the same text on the console trace whether or not CopyLogCB
    /// copies entries there (once either way): for what a user who may never see the
    /// log window must be told.
    void do_log_entry_and_trace(const QString& text);

    /// Ends the start-up mirror for good and closes the boot window.
    void closeBootProgressWin();
    /// Scrolls the log view to the end of its text.
    void scrollToVisible();

    /// The stamp pattern for a timeUnitsMenu value.
    static QString stampPattern(int timeUnitsMenu);
    /// The locale of the stamps: the string table's "ISO_639-1Language_code", or
    /// empty (the system's default) when the table has no entry for it.
    static QString stampLocaleId();

private:
    struct EntryKind {
        bool speak = true;
        /// Copied to the console trace whatever CopyLogCB says.
        bool alwaysTraced = false;
    };
    /// Queues the entry to the main thread when called elsewhere; true when it did.
    bool handOverToMainThread(const QString& text, EntryKind kind);
    /// One entry, on the main thread.
    void writeEntry(const QString& text, EntryKind kind);
    QString makeStamp();
    qnd::Clock& clock() const;

    // Receives the queued entries; lives on the main thread.
    std::unique_ptr<QObject> mainThreadContext_;
    std::atomic<qnd::Clock*> clock_{nullptr};

    // Main thread only.
    LogClient* controller_ = nullptr;
    LogSink* logTextField_ = nullptr;
    LogBootMirror* bootWin_ = nullptr;
    LogSpeaker* synth_ = nullptr;
    bool boot_win_closed_ = false;
    std::unique_ptr<qnd::DateFormatter> TwelveHourFormatter_;
    std::unique_ptr<qnd::DateFormatter> TwentyFourHourFormatter_;
};
