#pragma once
// A dial-up modem's serial port, driven with termios so that it works the same on
// a real port and on a pseudo-terminal. The port is opened non-blocking and for
// exclusive use, set to raw 1200 baud 8N1, and its settings as found are put back
// when it closes; closing the port is what hangs the line up.
//
// Replies are read without waiting: each call takes what the port holds and says
// whether a reply is complete (its last byte a CR, LF or "="). Bytes of a reply
// not yet complete are kept for the next call, so a reply that arrives in pieces
// over several calls still reads as one.
//
// Thread-safety: none; one thread at a time uses an object (its owner serialises).

#include <termios.h>

#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/Status.h"

namespace qnd {

class ModemPort {
public:
    /// Where the console trace lines of opening and closing go.
    using Trace = std::function<void(const QString& line)>;

    /// What one read of the port found.
    struct Reply {
        enum Kind { Complete = 1, Empty = 0, NotYet = -2, Error = -1 };
        Kind kind = NotYet;
        /// The whole reply when Complete.
        QByteArray bytes;
        /// The system's error number when Error.
        int error = 0;
    };

    /// The longest reply kept; a reply that fills it without ending counts as complete.
    static constexpr int kMaxReply = 255;

    explicit ModemPort(Trace trace = {});
    ~ModemPort();  ///< closes the port when open
    ModemPort(const ModemPort&) = delete;
    ModemPort& operator=(const ModemPort&) = delete;

    /// Opens and sets up `path`. The modem-line changes after the set-up are best
    /// effort (a pseudo-terminal has no lines): their failures are only traced.
    Status open(const QString& path);
    bool isOpen() const { return fd_ >= 0; }
    /// Waits for the output to leave, puts the settings back, gives up exclusive use
    /// and closes. Nothing when not open.
    void close();

    /// One write; false when it failed or wrote nothing.
    bool write(const QByteArray& bytes);
    /// Reads what is waiting (see the header's note on pieces).
    Reply waitForReply();

private:
    void trace(const QString& line) const;

    Trace trace_;
    int fd_ = -1;
    termios original_{};
    QByteArray pending_;
};

}  // namespace qnd
