/*
 * Runs a program as a child process and talks to it in whole lines over its standard input and
 * output. A start succeeds only once the first line has named a device; after that a command
 * writes one line and blocks for one line back, so answers pair with commands by order alone.
 */
#include "peers/PtySimulatorProcess.h"

#include <QFileInfo>
#include <QProcess>

namespace qnd::test {

namespace {

// Safety nets for a broken simulator, never a measure: answers come at once.
constexpr int kStartLimitMs = 10000;
constexpr int kAnswerLimitMs = 10000;

}  // namespace

// Defined here because the header only forward-declares QProcess, and destroying the unique_ptr
// needs the complete type.
PtySimulatorProcess::PtySimulatorProcess() = default;

PtySimulatorProcess::~PtySimulatorProcess() {
    stop();
}

bool PtySimulatorProcess::start(const QString& program, const QStringList& arguments) {
    stop();
    if (!QFileInfo(program).isExecutable()) {
        error_ = QStringLiteral("no simulator at %1").arg(program);
        return false;
    }
    process_ = std::make_unique<QProcess>();
    // Error output goes to the test's own, so a diagnostic line cannot be taken for an answer.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(program, arguments);
    if (!process_->waitForStarted(kStartLimitMs)) {
        error_ = QStringLiteral("simulator did not start: %1").arg(process_->errorString());
        process_.reset();
        return false;
    }
    QByteArray line;
    const bool answered = readAnswerLine(&line);
    if (!answered || !line.startsWith("device ")) {
        // Without an answer, readAnswerLine() has already set the reason, and stop() leaves it in
        // place.
        if (answered) {
            error_ = QStringLiteral("simulator did not name its terminal: \"%1\"")
                         .arg(QString::fromLocal8Bit(line));
        }
        stop();
        return false;
    }
    device_ = QString::fromLocal8Bit(line.mid(7));
    error_.clear();
    return true;
}

void PtySimulatorProcess::stop() {
    if (!process_) return;
    if (process_->state() == QProcess::Running) {
        // The end of its input ends the simulator (which then tidies up after itself).
        process_->closeWriteChannel();
        if (!process_->waitForFinished(kStartLimitMs)) {
            process_->kill();
            process_->waitForFinished(kStartLimitMs);
        }
    }
    process_.reset();
    device_.clear();
}

bool PtySimulatorProcess::isRunning() const {
    return process_ && process_->state() == QProcess::Running;
}

bool PtySimulatorProcess::readAnswerLine(QByteArray* line) {
    line->clear();
    while (!process_->canReadLine()) {
        // The wait also fails when the program ends, and its last line may be buffered by then,
        // hence the second look. A partial line goes round again.
        if (!process_->waitForReadyRead(kAnswerLimitMs) && !process_->canReadLine()) {
            error_ = process_->state() == QProcess::Running
                         ? QStringLiteral("simulator did not answer")
                         : QStringLiteral("simulator has ended");
            return false;
        }
    }
    *line = process_->readLine().trimmed();
    return true;
}

bool PtySimulatorProcess::command(const QString& line, QString* value) {
    if (value) value->clear();
    if (!isRunning()) {
        error_ = QStringLiteral("simulator is not running");
        return false;
    }
    process_->write(line.toUtf8() + '\n');
    // The wait also returns false when nothing is left to write, so only bytes still pending count
    // as failure.
    if (!process_->waitForBytesWritten(kAnswerLimitMs) && process_->bytesToWrite() > 0) {
        error_ = QStringLiteral("simulator took no command");
        return false;
    }
    QByteArray answer;
    if (!readAnswerLine(&answer)) return false;
    if (answer == "ok" || answer.startsWith("ok ")) {
        // "ok 0059" gives "0059"; a bare "ok" ends before the offset and gives an empty value.
        if (value) *value = QString::fromUtf8(answer.mid(3));
        return true;
    }
    error_ = QString::fromUtf8(answer.startsWith("error ") ? answer.mid(6) : answer);
    return false;
}

}  // namespace qnd::test
