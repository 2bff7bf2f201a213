/*
 * Drives a modem's serial line through plain system calls, from taking the device to handing it
 * back as it was. open() changes the object's fields only once the required set-up has succeeded,
 * so after a failure the port simply counts as closed. write() and waitForReply() then work on the
 * same descriptor, and the caller polls for replies, whose unfinished bytes gather in pending_
 * between calls. close() undoes the set-up and is also what open() and the destructor call.
 */
#include "platform/ModemPort.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/RawSerialLine.h"

namespace qnd {

namespace {

// Puts the number after the text, as in "No such file or directory(2)" for ENOENT.
QString systemError(int error) {
    return QStringLiteral("%1(%2)").arg(QString::fromLocal8Bit(std::strerror(error))).arg(error);
}

// Applied only to the last byte received: "\r\nOK" is still unfinished, "\r\nOK\r" is complete.
bool endsReply(char byte) {
    return byte == '\r' || byte == '\n' || byte == '=';
}

}  // namespace

ModemPort::ModemPort(Trace trace) : trace_(std::move(trace)) {}

ModemPort::~ModemPort() {
    close();
}

void ModemPort::trace(const QString& line) const {
    if (trace_) trace_(line);
}

Status ModemPort::open(const QString& path) {
    // Reopening starts from a closed port, so the earlier device gets its settings back and its
    // descriptor is not lost.
    close();
    const QByteArray name = path.toLocal8Bit();
    // Not our controlling terminal, and never blocking: the exchange is polled.
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const QString message =
            QStringLiteral("Error opening serial port %1 - %2.").arg(path, systemError(error));
        trace(message);
        return Status::ioError(message);
    }
    // Covers failures after the descriptor exists but before fd_ owns it, so it must close fd
    // itself. errno is copied first because building the message, tracing and closing may all
    // change it.
    const auto fail = [&](const char* what) {
        const int error = errno;
        const QString message =
            QStringLiteral("%1 %2 - %3.").arg(QLatin1String(what), path, systemError(error));
        trace(message);
        ::close(fd);
        return Status::ioError(message);
    };
    if (::ioctl(fd, TIOCEXCL) == -1) return fail("Error setting TIOCEXCL on");
    RawLineSettings line;
    line.speed = B1200;
    line.minBytes = 1;
    line.timeoutTenths = 10;
    line.keepHardwareFlow = true;
    const RawLineResult raw = setRawLine(fd, line);
    if (!raw.ok) {
        // setRawLine() reports its error in the result, while fail() reads errno, so the number is
        // put back there.
        errno = raw.error;
        return fail(raw.readFailed ? "Error getting tty attributes of"
                                   : "Error setting tty attributes of");
    }
    const termios saved = raw.original;

    // The modem lines: DTR up, down, then the usual set. A pseudo-terminal has none
    // of them, so a failure here is only noted.
    int dtr = TIOCM_DTR;
    if (::ioctl(fd, TIOCMBIS, &dtr) == -1)
        trace(QStringLiteral("Error asserting DTR - %1.").arg(systemError(errno)));
    if (::ioctl(fd, TIOCMBIC, &dtr) == -1)
        trace(QStringLiteral("Error clearing DTR - %1.").arg(systemError(errno)));
    int lines = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR;
    if (::ioctl(fd, TIOCMSET, &lines) == -1)
        trace(QStringLiteral("Error setting handshake lines - %1.").arg(systemError(errno)));
    if (::ioctl(fd, TIOCMGET, &lines) == -1)
        trace(QStringLiteral("Error getting handshake lines - %1.").arg(systemError(errno)));
    else
        trace(QStringLiteral("Handshake lines currently set to %1").arg(lines));

    // From here close() is responsible for the descriptor and for restoring the settings found.
    // Bytes from an earlier connection must not begin a new reply.
    fd_ = fd;
    original_ = saved;
    pending_.clear();
    return Status::success();
}

void ModemPort::close() {
    // Makes a second close harmless, including the destructor's after an explicit one.
    if (fd_ < 0) return;
    // Output still queued has to leave under the current settings, before the old ones are
    // restored. A failure here or in the restore is only traced, so the descriptor is closed
    // regardless.
    if (::tcdrain(fd_) == -1)
        trace(QStringLiteral("Error waiting for drain - %1.").arg(systemError(errno)));
    if (::tcsetattr(fd_, TCSANOW, &original_) == -1)
        trace(QStringLiteral("Error resetting tty attributes - %1.").arg(systemError(errno)));
    // Exclusive use ends with us, even where the device outlives this open.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    pending_.clear();
}

bool ModemPort::write(const QByteArray& bytes) {
    if (fd_ < 0 || bytes.isEmpty()) return false;
    ssize_t n;
    // A signal that interrupts the call before anything is written is no failure, so the write is
    // repeated.
    do {
        n = ::write(fd_, bytes.constData(), size_t(bytes.size()));
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

// Reads until the reply ends, the port has nothing more for now, or an error or end of file turns
// up. If "12" arrives first, the call returns NotYet and keeps it; when "34\r" follows, the next
// call returns Complete with "1234\r".
ModemPort::Reply ModemPort::waitForReply() {
    Reply reply;
    if (fd_ < 0) {
        reply.kind = Reply::Error;
        reply.error = EBADF;
        return reply;
    }
    char buffer[kMaxReply];
    for (;;) {
        // At least 1, because a reply reaching kMaxReply is handed over at once: with 254 bytes
        // pending, room is 255 - 254 = 1.
        const int room = kMaxReply - int(pending_.size());
        const ssize_t n = ::read(fd_, buffer, size_t(room));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return reply;  // NotYet; pending kept
            reply.kind = Reply::Error;
            reply.error = errno;
            pending_.clear();
            return reply;
        }
        // A read of zero bytes drops any partial reply, unlike EAGAIN above, which keeps it.
        if (n == 0) {
            reply.kind = Reply::Empty;
            pending_.clear();
            return reply;
        }
        pending_.append(buffer, n);
        if (endsReply(pending_.back()) || pending_.size() >= kMaxReply) {
            reply.kind = Reply::Complete;
            // Hands the bytes over and leaves pending_ empty for the next reply.
            reply.bytes = std::exchange(pending_, {});
            return reply;
        }
    }
}

}  // namespace qnd
