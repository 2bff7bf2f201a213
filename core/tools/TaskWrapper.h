#pragma once
// Runs one outside tool as a child process and streams everything it writes
// (standard output and standard error joined) to a client, block by block, then
// tells the client it has finished. The process is started from an argument list,
// never through a shell.
//
// The client hears exactly one processStarted and, whatever the end (the tool
// ended, it crashed, it could not be started, or stopProcess ended it), exactly one
// processFinished after the last block. After processFinished the wrapper forgets
// the client, so a further stopProcess reports nothing.
//
// Thread-safety: a QObject of the thread that makes it (the main thread); the
// process's notices arrive through that thread's event loop.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>

/// What a TaskWrapper reports to.
class TaskWrapperController {
public:
    virtual ~TaskWrapperController() = default;
    virtual void processStarted() = 0;
    /// One block of output bytes, in the order the tool wrote them.
    virtual void parse_chunk(const QByteArray& chunk) = 0;
    virtual void processFinished() = 0;
};

class TaskWrapper final : public QObject {
    Q_OBJECT
public:
    /// `arguments`: the executable's path first, then its arguments.
    TaskWrapper(TaskWrapperController* controller, QStringList arguments,
                QObject* parent = nullptr);
    ~TaskWrapper() override;

    void startProcess();
    /// Stops listening, ends the process (politely, then for good), hands over
    /// what it had still written, and reports the end.
    void stopProcess();

    bool isRunning() const;
    const QStringList& arguments() const { return arguments_; }
    /// Why the process could not be started or ended abnormally; empty otherwise.
    QString errorText() const { return errorText_; }

    /// How long a terminated process is given to end before it is killed.
    static constexpr int kTerminateGrace_ms = 500;

private:
    void readAvailable();
    void onFinished();
    void onError(QProcess::ProcessError error);

    QProcess task_;
    TaskWrapperController* controller_;
    QStringList arguments_;
    QString errorText_;
};
