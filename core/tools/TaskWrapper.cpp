#include "core/tools/TaskWrapper.h"

#include <utility>

TaskWrapper::TaskWrapper(TaskWrapperController* controller, QStringList arguments, QObject* parent)
    : QObject(parent), controller_(controller), arguments_(std::move(arguments)) {}

TaskWrapper::~TaskWrapper() {
    // The client may be gone already: end the process without reporting.
    controller_ = nullptr;
    task_.disconnect(this);
    if (task_.state() != QProcess::NotRunning) {
        task_.kill();
        task_.waitForFinished(kTerminateGrace_ms);
    }
}

bool TaskWrapper::isRunning() const {
    return task_.state() != QProcess::NotRunning;
}

void TaskWrapper::startProcess() {
    if (controller_) controller_->processStarted();
    if (arguments_.isEmpty()) {
        errorText_ = QStringLiteral("no program to run");
        stopProcess();
        return;
    }
    task_.setProgram(arguments_.first());
    task_.setArguments(arguments_.mid(1));
    task_.setProcessChannelMode(QProcess::MergedChannels);
    // The process's notices are queued to this object, so a report never runs
    // inside QProcess's own call stack.
    connect(&task_, &QProcess::readyReadStandardOutput, this, &TaskWrapper::readAvailable,
            Qt::QueuedConnection);
    connect(&task_, &QProcess::finished, this, &TaskWrapper::onFinished, Qt::QueuedConnection);
    connect(&task_, &QProcess::errorOccurred, this, &TaskWrapper::onError, Qt::QueuedConnection);
    task_.start(QIODevice::ReadOnly);
}

void TaskWrapper::readAvailable() {
    if (!controller_) return;
    const QByteArray chunk = task_.readAllStandardOutput();
    if (!chunk.isEmpty()) controller_->parse_chunk(chunk);
}

void TaskWrapper::onFinished() {
    if (task_.exitStatus() == QProcess::CrashExit && errorText_.isEmpty()) {
        errorText_ = task_.errorString();
    }
    // The end of the output: hand over the rest and report.
    stopProcess();
}

void TaskWrapper::onError(QProcess::ProcessError error) {
    // A tool that cannot be started never reports finished: end the run here, so the
    // client still hears its end. Other errors are followed by finished.
    if (error != QProcess::FailedToStart) return;
    errorText_ = task_.errorString();
    stopProcess();
}

void TaskWrapper::stopProcess() {
    task_.disconnect(this);
    if (task_.state() != QProcess::NotRunning) {
        task_.terminate();
        if (!task_.waitForFinished(kTerminateGrace_ms)) {
            task_.kill();
            task_.waitForFinished(kTerminateGrace_ms);
        }
    }
    TaskWrapperController* client = std::exchange(controller_, nullptr);
    if (!client) return;
    const QByteArray rest = task_.readAllStandardOutput();
    if (!rest.isEmpty()) client->parse_chunk(rest);
    client->processFinished();
}
