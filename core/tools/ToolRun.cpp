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
    // The wait turns this thread's event loop: timers and queued calls run inside it,
    // user input is held back. Both callers go on with the answer at once, so it is
    // waited for here rather than delivered later as the observation fetch's is:
    // - The version calls register the tools on the tool manager's first use during
    //   start-up, and the locations' fetches look their tools up in what they
    //   registered; a tool that was late then is asked again by the next fetch or
    //   place lookup, which goes on with its answer. Whatever runs meanwhile (the
    //   plug-in tick, the scripting service) already copes with a controller that is
    //   still starting, as it does while start-up waits for the station set-up
    //   window. A use of the manager meanwhile gets the tools registered so far (each
    //   is added whole, after its call) and never starts a version call of its own.
    // - A place lookup answers the preferences window's button, which shows the places
    //   for the user's choice as soon as it returns. With user input held back no
    //   second lookup starts (it would write the same answer file); a fetch started by
    //   the sampling tick only reads the tool list, which does not change during a
    //   lookup, and the lookup runs on its own copy of each tool.
    // This call keeps all of its state on its own stack, so a nested call is safe too.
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
