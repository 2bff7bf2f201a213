#pragma once
// Finding the station's serial port and setting up its line: the system's serial
// ports are listed, only the port whose device path equals the wanted path exactly
// is opened, and a station counts as found there when it answers the presence
// handshake. The port is opened raw at 2400 baud, 8N1, a read giving up after one
// second without data.
//
// Thread-safety: the object keeps only its settings (set before use); its
// operations may run on any thread, each on descriptors of its own.

#include <QString>
#include <QStringList>
#include <functional>

#include "drivers/NibbleSerialDriver/WS2300Port.h"

class serialDriver {
public:
    /// The device paths of the system's serial ports.
    using PortLister = std::function<QStringList()>;

    /// getWS2300Path's answers.
    static constexpr int kStationFound = 0;
    static constexpr int kNoStation = 5;

    serialDriver();

    /// Replaces the system's port list (tests list the simulator's terminal).
    void setPortLister(PortLister lister);
    void setTiming(const WS2300Timing& timing) { timing_ = timing; }

    /// A new list of the system's serial ports to search: 0.
    int findRS232(QStringList* iterator) const;
    /// Goes through the listed ports until one whose path equals `wanted` exactly
    /// answers as a station; that path is left in `path`. kStationFound or kNoStation.
    int getWS2300Path(QStringList& iterator, QString* path, const QString& wanted) const;
    /// Opens and sets up the line: the descriptor, -1 on failure.
    int openSerialPort(const QString& path) const;
    /// The presence handshake on an open descriptor (which stays open).
    bool check_ws2300(int fd) const;
    /// Waits for the output to drain and closes the descriptor.
    void close2300SerialPort(int fd) const;
    /// Drops what was received and not yet read.
    void flushSerial(int fd) const;

private:
    PortLister lister_;
    WS2300Timing timing_;
};
