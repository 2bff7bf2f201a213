#pragma once
// The importer's child process: one script run as a program with an argument list
// (never through a shell, so no path can be read as a command), its standard error
// joined to its standard output.
//
// It is polled, never pushed: `poll` raises `dataAvailable` with all output waiting,
// or, once the process has ended, `completed` with the rest (possibly empty). Nothing
// is raised between polls, so every chunk is handled to its end before the next.
//
// `finished` is true while no command is in progress: before `Execute`, after the
// completion has been polled, and after `Close`. `Close` ends the child: a polite
// terminate, then a kill once the grace has passed without it leaving.
//
// A process that cannot be started completes with one "ERROR:" line saying why, so
// the run ends in the window and the log rather than waiting for ever.
//
// Thread-safety: main thread only; the process's own notifications arrive on it.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace qnd::importer {

class ImporterHost;

class EnhancedShell : public QObject {
public:
    using ChunkHandler = std::function<void(const QByteArray& chunk)>;

    /// `kill_grace_ms`: how long a closed child is given to leave before it is killed.
    explicit EnhancedShell(ImporterHost& host, int kill_grace_ms = 2000);
    ~EnhancedShell() override;
    EnhancedShell(const EnhancedShell&) = delete;
    EnhancedShell& operator=(const EnhancedShell&) = delete;

    void setHandlers(ChunkHandler data_available, ChunkHandler completed);

    /// Starts `program` with `arguments`; false when refused. A second command while one
    /// is in progress is refused with the message box and exit code 3.
    bool Execute(const QString& program, const QStringList& arguments);
    /// Ends the child; the command counts as over, by termination.
    void Close();
    /// Raises at most one event: the completion once the child has ended, else the
    /// output waiting, if any.
    void poll();

    bool finished() const { return !command_in_progress_; }
    bool was_terminated() const { return terminated_; }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    /// The child's process id while it runs, else 0.
    qint64 processId() const { return process_.processId(); }

private:
    ImporterHost& host_;
    const int kill_grace_ms_;
    QProcess process_;
    ChunkHandler data_available_;
    ChunkHandler completed_;
    QString program_;
    bool command_in_progress_ = false;
    bool terminated_ = false;
    bool exited_ = false;       // the child of the current command has ended
    QByteArray start_failure_;  // the line reported when it could not start
};

}  // namespace qnd::importer
