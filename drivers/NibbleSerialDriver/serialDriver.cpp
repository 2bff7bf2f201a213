#include "drivers/NibbleSerialDriver/serialDriver.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "drivers/NibbleSerialDriver/WS2300Console.h"
#include "drivers/NibbleSerialDriver/WS2300Protocol.h"
#include "platform/CFormat.h"
#include "platform/RawSerialLine.h"

namespace {

QStringList systemSerialPorts() {
    QStringList paths;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) paths.append(info.systemLocation());
    return paths;
}

// DTR off, RTS on. A line without modem signals (a pseudo-terminal, some adaptors)
// refuses them; the station does not need them to answer, so that is only noted.
void setModemLines(int fd) {
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIC, &dtr) == -1 || ::ioctl(fd, TIOCMBIS, &rts) == -1) {
        const int err = errno;
        ws2300Console(qnd::cformat(
            "NibbleSerialDriver driver: Modem lines not set (DTR off, RTS on) - %s(%d); going on "
            "without them.",
            std::strerror(err), err));
    }
}

bool isCharacterDevice(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

serialDriver::serialDriver() : lister_(&systemSerialPorts) {}

void serialDriver::setPortLister(PortLister lister) {
    lister_ = lister ? std::move(lister) : PortLister(&systemSerialPorts);
}

int serialDriver::findRS232(QStringList* iterator) const {
    *iterator = lister_();
    return 0;
}

int serialDriver::getWS2300Path(QStringList& iterator, QString* path, const QString& wanted) const {
    path->clear();
    // The system's list leaves out pseudo-terminals and names adaptors by their
    // /dev/tty name, while users often pick a /dev/serial/by-id link: a typed path
    // that names a character device counts, and links match what they point to.
    const QString wantedDevice = QFileInfo(wanted).canonicalFilePath();
    const auto sameDevice = [&](const QString& candidate) {
        if (candidate == wanted) return true;
        return !wantedDevice.isEmpty() && QFileInfo(candidate).canonicalFilePath() == wantedDevice;
    };
    if (!wanted.isEmpty() && std::none_of(iterator.cbegin(), iterator.cend(), sameDevice) &&
        isCharacterDevice(wanted)) {
        iterator.append(wanted);
    }
    bool found = false;
    while (!iterator.isEmpty() && !found) {
        *path = iterator.takeFirst();
        if (!path->isEmpty() && sameDevice(*path)) {
            ws2300Console(qnd::cformat("NibbleSerialDriver driver: Searching RS232 device: %s.",
                                       path->toLocal8Bit().constData()));
            const int fd = openSerialPort(*path);
            if (fd >= 0) {
                if (check_ws2300(fd)) {
                    ws2300Console(QStringLiteral(
                        "NibbleSerialDriver driver: Found operational NibbleSerialDriver weather "
                        "station."));
                    found = true;
                }
                close2300SerialPort(fd);
            }
        }
        ws2300Console(QString());
    }
    return found ? kStationFound : kNoStation;
}

int serialDriver::openSerialPort(const QString& path) const {
    const QByteArray device = path.toLocal8Bit();
    // Opened without waiting for a carrier the station never raises; reads block
    // again (up to the line's time-out) once the line ignores the modem lines.
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1) {
        ws2300Console(qnd::cformat("\nNibbleSerialDriver driver: Unable to open serial device %s",
                                   device.constData()));
        return -1;
    }
    qnd::RawLineSettings line;
    line.speed = B2400;
    line.timeoutTenths = 10;
    line.inputFlags = IGNBRK | IGNPAR;
    line.fromScratch = true;
    if (!qnd::setRawLine(fd, line).ok ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == -1) {
        ws2300Console(
            QStringLiteral("NibbleSerialDriver driver: Unable to initialize serial device"));
        ::close(fd);
        return -1;
    }
    ::tcflush(fd, TCIOFLUSH);
    setModemLines(fd);
    return fd;
}

bool serialDriver::check_ws2300(int fd) const {
    // A port of its own for the handshake, let go of again without closing the descriptor.
    WS2300Port probe;
    probe.adopt(fd);
    WS2300Link link(probe, timing_);
    const bool present = ::check_ws2300(link);
    probe.release();
    return present;
}

void serialDriver::close2300SerialPort(int fd) const {
    closeSerialDescriptor(fd);
}

void serialDriver::flushSerial(int fd) const {
    ::tcflush(fd, TCIFLUSH);
}
