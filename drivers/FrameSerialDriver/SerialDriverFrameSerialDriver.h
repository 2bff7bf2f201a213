#pragma once
// Finding the console on its serial port and setting up the line. The system's
// serial ports are listed (a typed path naming a character device counts too:
// the list leaves pseudo-terminals out), only the port whose path is the wanted
// one is opened, and a console counts as found there when a sync pair and a frame
// type are heard. The line is raw 9600 baud 8N1, a read giving up after half a
// second without data; the attributes found at opening are put back at closing.
//
// Thread-safety: the probe runs on the caller's thread, the driver's reads on the
// driver thread, never both at once (the host's order of calls); the attributes
// kept for each open descriptor are guarded by their own lock.

#include <termios.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

class SerialDriverFrameSerialDriver {
public:
    /// The device paths of the system's serial ports.
    using PortLister = std::function<QStringList()>;

    /// How long the probe listens: a silent port is given up after the last try.
    struct ProbePacing {
        int tries = 100;
        double pause_s = 0.2;      ///< after each try
        double read_wait_s = 0.5;  ///< the longest wait for one byte
    };

    /// getWMRPath's answers.
    static constexpr int kConsoleFound = 0;
    static constexpr int kNoConsole = 5;
    static constexpr int kMaxPathSize = 1024;

    SerialDriverFrameSerialDriver();

    /// Replaces the system's port list (tests list the simulator's terminal).
    void setPortLister(PortLister lister);
    void setPacing(const ProbePacing& pacing) { pacing_ = pacing; }

    /// A new list of the system's serial ports to search: 0.
    int findRS232(QStringList* iterator) const;
    /// Goes through the listed ports until one whose path is `wanted` has a console
    /// on it; that path is left in `path`. kConsoleFound or kNoConsole.
    int getWMRPath(QStringList& iterator, QString* path, int maxPathSize, const QString& wanted);
    /// The descriptor, or -1 (cannot open), -2 (cannot read the line's settings),
    /// -3 (cannot set them).
    int openSerialPort(const QString& path);
    /// 1 when a console is heard on the open descriptor, 0 when not.
    int check_FrameSerialDriver(int fd) const;
    /// Drains output, puts the line's settings back and closes the descriptor.
    void close2300SerialPort(int fd);
    /// Drops what was received and not yet read.
    void flushSerial(int fd) const;

private:
    PortLister lister_;
    ProbePacing pacing_;
    std::mutex mutex_;
    std::map<int, termios> original_;  // the line's settings found at opening, by descriptor
};
