#include "importer/EnhancedShell.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QTimer>
#include <csignal>
#include <cstring>

#include "importer/ImporterHost.h"

namespace qnd::importer {

EnhancedShell::EnhancedShell(ImporterHost& host, int kill_grace_ms)
    : host_(host), kill_grace_ms_(kill_grace_ms) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    connect(&process_, &QProcess::finished, this, [this] { exited_ = true; });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        start_failure_ = QStringLiteral("ERROR: could not start %1: %2\n")
                             .arg(program_, process_.errorString())
                             .toUtf8();
        exited_ = true;
    });
}

EnhancedShell::~EnhancedShell() {
    if (isRunning() || kill_pending_) {
        signalGroup(SIGTERM);
        if (isRunning()) process_.waitForFinished(kill_grace_ms_);
        // Whatever of the group outlived the terminate, the script's own children too.
        signalGroup(SIGKILL);
        if (isRunning()) process_.waitForFinished(5000);
    }
    closePipe();
}

void EnhancedShell::setHandlers(ChunkHandler data_available, ChunkHandler completed) {
    data_available_ = std::move(data_available);
    completed_ = std::move(completed);
}

bool EnhancedShell::Execute(const QString& program, const QStringList& arguments) {
    if (command_in_progress_) {
        refuse(host_, QStringLiteral("Two commands executed at the same time!"), 3);
        return false;
    }
    if (isRunning()) {
        // A closed child still on its way out: a new one would share nothing with it,
        // but the process object can hold one child only.
        refuse(host_, QStringLiteral("Scripts already running?!"), 2);
        return false;
    }
    command_in_progress_ = true;
    terminated_ = false;
    exited_ = false;
    start_failure_.clear();
    program_ = program;
    closePipe();

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        start_failure_ = QStringLiteral("ERROR: could not start %1: no pipe for its output: %2\n")
                             .arg(program_, QString::fromLocal8Bit(std::strerror(errno)))
                             .toUtf8();
        exited_ = true;
        return true;
    }
    read_fd_ = fds[0];
    child_write_fd_ = fds[1];
    ::fcntl(read_fd_, F_SETFL, ::fcntl(read_fd_, F_GETFL) | O_NONBLOCK);
    // A larger pipe lets a script write a whole poll's worth without waiting; where the
    // system refuses, the default size only makes it wait sooner.
    ::fcntl(read_fd_, F_SETPIPE_SZ, static_cast<int>(kMaxChunkBytes));
    const int write_fd = child_write_fd_;
    process_.setChildProcessModifier([write_fd] {
        // In the child, between fork and exec: only async-signal-safe calls.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(write_fd, STDOUT_FILENO);
        ::dup2(write_fd, STDERR_FILENO);
    });
    process_.start(program, arguments, QIODevice::ReadWrite);
    group_ = static_cast<pid_t>(process_.processId());
    // The child has its own copy now; ours would keep the pipe open after it ended.
    ::close(child_write_fd_);
    child_write_fd_ = -1;
    // The script is never written to; an end of input lets one that reads it go on.
    process_.closeWriteChannel();
    return true;
}

void EnhancedShell::Close() {
    if (isRunning()) {
        signalGroup(SIGTERM);
        kill_pending_ = true;
        QTimer::singleShot(kill_grace_ms_, this, [this] {
            signalGroup(SIGKILL);
            kill_pending_ = false;
        });
    }
    // Output after the close is never read; a script still writing gets a broken pipe.
    closePipe();
    command_in_progress_ = false;
    terminated_ = true;
}

void EnhancedShell::poll() {
    if (!command_in_progress_) return;
    if (exited_) {
        // Once the child has ended, the pipe holds no more than one chunk of its
        // output; anything its own children still write is not waited for.
        const QByteArray rest = process_.readAll() + readPipe(kMaxChunkBytes) + start_failure_;
        closePipe();
        if (completed_) completed_(rest);
        command_in_progress_ = false;
        return;
    }
    const QByteArray chunk = readPipe(kMaxChunkBytes);
    if (!chunk.isEmpty() && data_available_) data_available_(chunk);
}

QByteArray EnhancedShell::readPipe(qint64 limit) {
    QByteArray bytes;
    if (read_fd_ < 0) return bytes;
    bytes.resize(limit);
    qint64 got = 0;
    while (got < limit) {
        const ssize_t n = ::read(read_fd_, bytes.data() + got, static_cast<size_t>(limit - got));
        if (n > 0) {
            got += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // nothing waiting, or the end of the output
        }
    }
    bytes.resize(got);
    return bytes;
}

void EnhancedShell::closePipe() {
    if (read_fd_ >= 0) ::close(read_fd_);
    if (child_write_fd_ >= 0) ::close(child_write_fd_);
    read_fd_ = -1;
    child_write_fd_ = -1;
}

void EnhancedShell::signalGroup(int signal) {
    if (group_ <= 0) return;
    // Only while the script runs or has just been ended: the group then still has a
    // member, so its id names no one else's. Should the child not have made the group,
    // the child alone.
    if (::kill(-group_, signal) != 0 && isRunning()) ::kill(group_, signal);
}

}  // namespace qnd::importer
