/*
 * Finds the console's serial port and opens, probes and closes serial lines. A search takes the
 * list of ports, keeps only the wanted path, opens it and listens for the start of a frame; the
 * port is closed again whatever the outcome, and the caller receives the path. Opening stores the
 * line's original settings by descriptor, and closing puts them back, so a descriptor opened here
 * should also be closed here. That table is shared between calls and guarded by a mutex.
 */
#include "drivers/FrameSerialDriver/SerialDriverFrameSerialDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "drivers/FrameSerialDriver/FrameSerialSettingKeys.h"
#include "platform/CFormat.h"
#include "platform/Defaults.h"
#include "platform/RawSerialLine.h"

namespace {

// After a sync pair the probe accepts 0 to 15 as a type byte.
constexpr int kHighestFrameType = 15;

void console(const QString& line) {
    qInfo().noquote() << line;
}

QStringList systemSerialPorts() {
    QStringList paths;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) paths.append(info.systemLocation());
    return paths;
}

bool isCharacterDevice(const QString& path) {
    struct stat st {};
    // stat() follows symbolic links, so a link to a serial device counts as one.
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

void pauseFor(double seconds) {
    if (seconds > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// One byte, waiting at most `wait_s`; false when none came.
bool readByte(int fd, double wait_s, std::uint8_t* byte) {
    pollfd p{fd, POLLIN, 0};
    const int wait_ms = static_cast<int>(std::lround(wait_s * 1000.0));
    int ready;
    do {
        // After a signal the wait starts again at its full length, so the call can last longer
        // than wait_s.
        ready = ::poll(&p, 1, wait_ms);
    } while (ready < 0 && errno == EINTR);
    // A time-out (0) and a poll error (negative) look the same to the caller.
    if (ready <= 0) return false;
    ssize_t n;
    do {
        n = ::read(fd, byte, 1);
    } while (n < 0 && errno == EINTR);
    // A read of 0 bytes, as at end of file, also counts as no byte.
    return n == 1;
}

}  // namespace

SerialDriverFrameSerialDriver::SerialDriverFrameSerialDriver() : lister_(&systemSerialPorts) {}

void SerialDriverFrameSerialDriver::setPortLister(PortLister lister) {
    // An empty function restores the system list, so findRS232() can call lister_ without a check.
    lister_ = lister ? std::move(lister) : PortLister(&systemSerialPorts);
}

int SerialDriverFrameSerialDriver::findRS232(QStringList* iterator) const {
    *iterator = lister_();
    return 0;
}

int SerialDriverFrameSerialDriver::getWMRPath(QStringList& iterator, QString* path, int maxPathSize,
                                              const QString& wanted) {
    path->clear();
    // A device the system does not list, such as a pseudo-terminal, can still be chosen as long as
    // it exists as a character device.
    if (!wanted.isEmpty() && !iterator.contains(wanted) && isCharacterDevice(wanted)) {
        iterator.append(wanted);
    }
    while (!iterator.isEmpty()) {
        const QString candidate = iterator.takeFirst();
        // Only the wanted path is probed: with ports A and B and B wanted, A is dropped unopened.
        // An empty wanted path matches nothing and ends in kNoConsole. The length is compared in
        // encoded bytes, and must stay below maxPathSize.
        if (candidate.isEmpty() || candidate != wanted ||
            candidate.toLocal8Bit().size() >= maxPathSize) {
            continue;
        }
        *path = candidate;
        console(qnd::cformat("FrameSerialDriver driver: Searching RS232 device: %s.",
                             candidate.toLocal8Bit().constData()));
        const int fd = openSerialPort(candidate);
        if (fd == -1) continue;  // not there at all: the next device
        // A line whose settings cannot be read or set is a port where no console spoke.
        if (fd < 0) {
            console(
                QStringLiteral("\nFrameSerialDriver driver: Could not talk to weather station!"));
        }
        // Codes -2 and -3 arrive here as a negative fd: nothing is probed or closed, but the port
        // setting is emptied as for a silent port. A port that could not be opened (-1) left the
        // loop pass earlier and keeps the setting.
        const bool heard = fd >= 0 && check_FrameSerialDriver(fd) == 1;
        if (heard) {
            console(QStringLiteral(
                "FrameSerialDriver driver: Found operational FrameSerialDriver weather station."));
        } else {
            qnd::Defaults::standard().set(wmr::settings::kCommsPort, QString());
        }
        // Closed even when the console was heard, so the caller has to open the path again to use
        // it.
        if (fd >= 0) close2300SerialPort(fd);
        if (heard) return kConsoleFound;
    }
    path->clear();
    return kNoConsole;
}

int SerialDriverFrameSerialDriver::openSerialPort(const QString& path) {
    const QByteArray device = path.toLocal8Bit();
    // Opened without waiting for a carrier the console never raises; reads block
    // again (up to the line's time-out) once the line ignores the modem lines.
    const int fd = ::open(device.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1) {
        console(qnd::cformat("can't open device %s", device.constData()));
        return -1;
    }
    // O_NONBLOCK was needed only for the open; the other status flags are read first and kept.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == -1) {
        console(qnd::cformat("can't open device %s", device.constData()));
        ::close(fd);
        return -1;
    }
    qnd::RawLineSettings line;
    line.speed = B9600;
    // Tenths of a second: 5 lets a read wait half a second.
    line.timeoutTenths = 5;
    const qnd::RawLineResult raw = qnd::setRawLine(fd, line);
    if (!raw.ok) {
        console(
            qnd::cformat(raw.readFailed ? "can't ioctl get device %s" : "can't ioctl set device %s",
                         device.constData()));
        ::close(fd);
        // The descriptor is closed directly here because nothing has been stored in original_ yet.
        // -2 means the settings could not be read, -3 that they could not be set.
        return raw.readFailed ? -2 : -3;
    }
    {
        std::lock_guard lock(mutex_);
        // Stored only once the raw settings are in force; close2300SerialPort() needs the entry to
        // restore the line.
        original_[fd] = raw.original;
    }
    // DTR low, RTS high powers the console's interface. A line without modem lines
    // (a pseudo-terminal, some adaptors) refuses them; the console sends regardless.
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    // TIOCMBIC clears the given bits and TIOCMBIS sets them. If clearing DTR fails, RTS is not
    // tried.
    if (::ioctl(fd, TIOCMBIC, &dtr) == -1 || ::ioctl(fd, TIOCMBIS, &rts) == -1) {
        // Saved first, since the calls that build the message may change errno.
        const int err = errno;
        console(qnd::cformat(
            "FrameSerialDriver driver: Modem lines not set (DTR low, RTS high) - %s(%d); going "
            "on without them.",
            std::strerror(err), err));
    }
    ::tcflush(fd, TCIOFLUSH);
    return fd;
}

int SerialDriverFrameSerialDriver::check_FrameSerialDriver(int fd) const {
    // Drops what was already waiting, so that only bytes arriving from now on count.
    flushSerial(fd);
    QString heard;  // the bytes heard, one console line at the end
    int state = 0;
    for (int attempt = 0; attempt < pacing_.tries; ++attempt) {
        std::uint8_t byte = 0;
        if (readByte(fd, pacing_.read_wait_s, &byte)) {
            heard += qnd::cformat("(%02x)", byte);
            // state counts the sync bytes seen. FF FF 03 goes 1, 2 and succeeds; FF FF 20 falls
            // back to 0, as 0x20 is above 15. An attempt without a byte leaves state alone, so a
            // gap inside the sync pair does no harm.
            if (byte == 0xFF && state < 2) {
                ++state;
            } else if (state == 2 && byte <= kHighestFrameType) {
                console(heard);
                flushSerial(fd);
                return 1;
            } else {
                state = 0;
            }
        }
        // Follows each unsuccessful attempt, so a silent port takes about tries times (read_wait_s
        // + pause_s).
        pauseFor(pacing_.pause_s);
    }
    console(heard +
            QStringLiteral("\nFrameSerialDriver driver: Could not talk to weather station!"));
    return 0;
}

void SerialDriverFrameSerialDriver::close2300SerialPort(int fd) {
    if (fd < 0) return;
    // Waits for pending output before the settings change; a failure is logged and the closing
    // goes on.
    if (::tcdrain(fd) == -1) {
        const int err = errno;
        console(qnd::cformat("FrameSerialDriver driver: Error waiting for drain - %s(%d).",
                             std::strerror(err), err));
    }
    std::optional<termios> original;
    {
        std::lock_guard lock(mutex_);
        if (auto it = original_.find(fd); it != original_.end()) {
            original = it->second;
            // Removed before the descriptor is closed, because the system may give the same number
            // to the next port opened.
            original_.erase(it);
        }
    }
    // Must come before the close, while the descriptor is still valid. Without a stored entry the
    // line is closed as it is.
    if (original && ::tcsetattr(fd, TCSANOW, &*original) == -1) {
        console(QStringLiteral("Error setting port attributes on close."));
    }
    ::close(fd);
    console(QStringLiteral("FrameSerialDriver driver: RS232 port is closed"));
}

// Discards only unread input; pending output is left alone, unlike the flush at the end of
// openSerialPort().
void SerialDriverFrameSerialDriver::flushSerial(int fd) const {
    ::tcflush(fd, TCIFLUSH);
}
