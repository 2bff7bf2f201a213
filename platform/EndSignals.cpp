#include "platform/EndSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <thread>

namespace qnd {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The socket pair the handler writes into: [0] is read by the notifier, [1]
// written by the handler. -1 while no notifier is started.
int signalSockets[2] = {-1, -1};

extern "C" void writeSignalNumber(int signal) {
    // Nothing but a write here (errno kept for the code the signal interrupted). The
    // socket does not block: should it ever be full, the signal is already on its way.
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[1], &number, 1);
    errno = savedErrno;
}

QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

EndSignals::EndSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {}

EndSignals::~EndSignals() {
    if (!started_) return;
    restoreDefaultActions();
    notifier_.reset();
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

Status EndSignals::start() {
    if (started_) return Status::success();
    if (signalSockets[0] >= 0) {
        return Status::ioError(
            QStringLiteral("The end signals are already handled by another notifier."));
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return Status::ioError(
            systemError("Couldn't make the socket pair that hands signals to the program"));
    }
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    signalSockets[0] = fds[0];
    signalSockets[1] = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });

    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    // Not reset after the first: the system's action on a repeat would end the
    // program in the middle of its quit.
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndSignals) ::sigaction(signal, &action, nullptr);
    started_ = true;
    return Status::success();
}

bool EndSignals::waitForAnother(std::chrono::milliseconds limit) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point until = Steady::now() + limit;
    if (repeatsRead_ > 0) {
        --repeatsRead_;
        return true;
    }
    if (!started_) {
        std::this_thread::sleep_until(until);
        return false;
    }
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Steady::now());
        pollfd watched{signalSockets[0], POLLIN, 0};
        const int ready =
            ::poll(&watched, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX)));
        if (ready > 0) {
            unsigned char number = 0;
            if (::read(signalSockets[0], &number, 1) == 1) {
                called_ = true;
                return true;
            }
        } else if (ready == 0) {
            return false;
        } else if (errno != EINTR) {
            // The wait is kept, though no signal can cut it short now.
            std::this_thread::sleep_until(until);
            return false;
        }
        if (Steady::now() >= until) return false;
    }
}

void EndSignals::readSignal() {
    unsigned char number = 0;
    if (::read(signalSockets[0], &number, 1) != 1) return;
    // The owner has been quitting since the first: a repeat read here (events run
    // while the quit shows its window) is kept for the quit's wait.
    if (called_) {
        ++repeatsRead_;
        return;
    }
    called_ = true;
    if (onSignal_) onSignal_(number);
}

void EndSignals::restoreDefaultActions() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace qnd
