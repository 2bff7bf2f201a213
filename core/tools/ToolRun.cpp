#include "core/tools/ToolRun.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "core/tools/TaskWrapper.h"

ToolRunResult runToolToEnd(const ToolRunRequest& request) {
    ToolRunResult result;
    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    if (!request.workingFolder.isEmpty()) process.setWorkingDirectory(request.workingFolder);
    if (!request.outputFile.isEmpty()) {
        process.setStandardOutputFile(request.outputFile, QIODevice::Truncate);
    }
    // The replies are read from standard output only; what a tool says on its error
    // stream would only be mistaken for reply text.
    process.setStandardErrorFile(QProcess::nullDevice());

    QEventLoop loop;
    bool ended = false;
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);

    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(request.limit_ms)) {
        result.error = process.errorString();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(TaskWrapper::kTerminateGrace_ms);
        }
        return result;
    }
    result.started = true;
    limit.start(request.limit_ms);
    if (!ended && process.state() != QProcess::NotRunning) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (process.state() != QProcess::NotRunning) {
        result.timedOut = true;
        process.terminate();
        if (!process.waitForFinished(TaskWrapper::kTerminateGrace_ms)) {
            process.kill();
            process.waitForFinished(TaskWrapper::kTerminateGrace_ms);
        }
    }
    if (!result.timedOut && process.exitStatus() == QProcess::CrashExit) {
        result.crashed = true;
        result.error = process.errorString();
    }
    result.exitCode = process.exitCode();
    if (request.outputFile.isEmpty()) result.output = process.readAllStandardOutput();
    return result;
}
