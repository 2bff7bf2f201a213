/*
 * Stands in for a camera and for the receiver of its frames. ffmpeg runs as a child process that
 * writes into a named pipe, and signals freeze, continue or end it, so a test can make the stream
 * stall or finish at will. The sink's lists are used under one mutex and its getters return
 * copies, so a test can read them while a source on another thread delivers. A frame's time passes
 * from monotonic() through lastReading_ to the next acceptsFrames().
 */
#include "platform/capture/fifo_camera_fixture.h"

#include <signal.h>
#include <sys/stat.h>

#include <QFile>
#include <QMutexLocker>
#include <chrono>

namespace qnd::test::capture {

FifoCamera::FifoCamera(const QString& folder) : path_(folder + QStringLiteral("/camera")) {
    // Fails if the path already exists, which leaves made_ false for the test to check.
    made_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
    writer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

FifoCamera::~FifoCamera() {
    stop();
}

bool FifoCamera::start() {
    // The time limit ends a writer that a crashed test left behind.
    writer_.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                   QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                   QStringLiteral("-i"), QStringLiteral("testsrc=size=640x480:rate=10"),
                   QStringLiteral("-t"), QStringLiteral("300"), QStringLiteral("-f"),
                   QStringLiteral("mjpeg"), QStringLiteral("-y"), path_});
    return writer_.waitForStarted(30000);
}

void FifoCamera::stop() {
    if (writer_.state() == QProcess::NotRunning) return;
    resume();
    writer_.kill();
    writer_.waitForFinished(30000);
}

void FifoCamera::stall() {
    // processId() is 0 when nothing runs, and kill() with 0 would signal the test's own process
    // group.
    if (writer_.processId() > 0) ::kill(static_cast<pid_t>(writer_.processId()), SIGSTOP);
}

void FifoCamera::resume() {
    if (writer_.processId() > 0) ::kill(static_cast<pid_t>(writer_.processId()), SIGCONT);
}

double RecordingSink::monotonic() {
    using namespace std::chrono;
    const double now = duration<double>(steady_clock::now().time_since_epoch()).count();
    lastReading_ = now;
    return now;
}

bool RecordingSink::acceptsFrames() const {
    QMutexLocker lock(&mutex_);
    // Recorded whatever the answer is, so asked() also counts frames refused while accepting is
    // false.
    takenTimes_.push_back(lastReading_);
    return accepting;
}

void RecordingSink::frameArrived(QImage frame) {
    QMutexLocker lock(&mutex_);
    frames_.append(std::move(frame));
}

int RecordingSink::asked() const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(takenTimes_.size());
}

QList<QImage> RecordingSink::frames() const {
    QMutexLocker lock(&mutex_);
    return frames_;
}

int RecordingSink::frameCount() const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(frames_.size());
}

std::vector<double> RecordingSink::takenTimes() const {
    QMutexLocker lock(&mutex_);
    return takenTimes_;
}

}  // namespace qnd::test::capture
