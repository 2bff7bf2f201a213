#pragma once
// The importer's child process: one script run as a program with an argument list
// (never through a shell, so no path can be read as a command), its standard error
// joined to its standard output.
//
// It is polled, never pushed: `poll` raises `dataAvailable` with the output waiting,
// or, once the process has ended, `completed` with the rest (possibly empty). Nothing
// is raised between polls, so every chunk is handled to its end before the next.
//
// The output comes through a pipe of our own that is read only at the polls, at most
// `kMaxChunkBytes` at a time: a script that writes faster than it is read waits on
// its pipe, so no script, however much it writes, can make the importer hold more.
//
// The script runs in a process group of its own, and whatever it starts belongs to
// that group. `Close`, and the destructor while the script runs, end the whole group:
// a terminate, then a kill once the grace has passed, for the script's children too.
// A script that ended by itself leaves its group alone (its id may be another's by
// then). Should the importer die without either, the system terminates the script.
//
// `finished` is true while no command is in progress: before `Execute`, after the
// completion has been polled, and after `Close`.
//
// A process that cannot be started completes with one "ERROR:" line saying why, so
// the run ends in the window and the log rather than waiting for ever.
//
// Thread-safety: main thread only; the process's own notifications arrive on it.

#include <sys/types.h>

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

    /// The most output one poll takes in (and the size asked of the pipe).
    static constexpr qint64 kMaxChunkBytes = 1 << 20;

    /// `kill_grace_ms`: how long a closed child is given to leave before it is killed.
    explicit EnhancedShell(ImporterHost& host, int kill_grace_ms = 2000);
    ~EnhancedShell() override;
    EnhancedShell(const EnhancedShell&) = delete;
    EnhancedShell& operator=(const EnhancedShell&) = delete;

    void setHandlers(ChunkHandler data_available, ChunkHandler completed);

    /// Starts `program` with `arguments`; false when refused. A second command while one
    /// is in progress is refused with the message box and exit code 3.
    bool Execute(const QString& program, const QStringList& arguments);
    /// Ends the child and its group; the command counts as over, by termination.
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
    /// Up to `limit` bytes waiting in the pipe.
    QByteArray readPipe(qint64 limit);
    void closePipe();
    /// Sends `signal` to the group of the last child started.
    void signalGroup(int signal);

    ImporterHost& host_;
    const int kill_grace_ms_;
    QProcess process_;
    ChunkHandler data_available_;
    ChunkHandler completed_;
    QString program_;
    pid_t group_ = 0;            // the last child's process group (its process id)
    int read_fd_ = -1;           // the parent's end of the output pipe
    int child_write_fd_ = -1;    // the child's end, closed in the parent once it started
    bool kill_pending_ = false;  // closed, its group's kill not yet sent
    bool command_in_progress_ = false;
    bool terminated_ = false;
    bool exited_ = false;       // the child of the current command has ended
    QByteArray start_failure_;  // the line reported when it could not start
};

}  // namespace qnd::importer
