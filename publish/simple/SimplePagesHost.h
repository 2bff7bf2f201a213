#pragma once
// What the simple web pages need of the rest of the program: the log, whether a
// station is connected and the program ready, the pictures it draws (the built-in
// history graphs, the whole web gauge panel), the texts the page macros show (each
// location's key texts, the statistics text, the journal), the web cam's state,
// the preferences' busy state and the FTP queues.
//
// Publishing links neither the gauges nor the core: pictures arrive as encoded
// bytes. Location indexes run 0 to 2 (location 1 is index 0).
//
// Thread-safety: every operation is called on the simple web pages thread and must
// be safe there. Log lines, the busy state and upload requests are handed to the
// main thread by the host without waiting for it.

#include <QByteArray>
#include <QString>
#include <optional>

#include "store/DataTypeCode.h"

class SimplePagesHost {
public:
    virtual ~SimplePagesHost() = default;

    /// One line for the program's log window.
    virtual void do_log_entry(const QString& text) = 0;
    /// One line of the web and FTP log (the caller checks FTPLog).
    virtual void do_log_entry_web(const QString& text) = 0;
    /// A station was connected at start-up.
    virtual bool get_have_hw_wx() = 0;
    /// The program has processed its first sample.
    virtual bool IsQNDReady() = 0;

    /// The JPEG of the built-in history graph of `code` for a location; empty when
    /// there is no picture to give.
    virtual QByteArray webGraphViewDraw(DataTypeCode code, int location) = 0;
    /// The JPEG of the whole web gauge panel; empty when there is none.
    virtual QByteArray getDALL() = 0;

    /// The statistics text of every location in use; empty optional when there is
    /// no statistics store to ask.
    virtual std::optional<QString> statsString() = 0;
    /// Rebuilds a location's key texts from its newest sample (a location not in
    /// use keeps its old texts).
    virtual void generateWebKeyData(int location) = 0;
    /// Key text `k` of a location (0 temperature, 1 dew point, 2 wind speed, 3 wind
    /// direction, 4 pressure, 5 rain rate, 6 conditions, 7 time of the last sample,
    /// 8 wind chill); empty optional when it is missing.
    virtual std::optional<QString> keyText(int location, int k) = 0;
    /// HTML of every journal entry of a location (empty text when there are none).
    virtual QString journalHTML(int location) = 0;
    /// 0 no camera, 1 disabled in the preferences, 2 running.
    virtual int getWebCamStatus() = 0;
    /// The program clock (seconds since 1970), which may differ from the computer's
    /// while history is replayed.
    virtual double programNow() = 0;

    /// The preferences' busy state around one run.
    virtual void setGeneratingPages() = 0;
    virtual void clearGeneratingPages() = 0;
    /// Queues one file for upload through the FTP queues (kind 2: the simple pages'
    /// account).
    virtual void ftpThis(const QString& path, int kind) = 0;
};
