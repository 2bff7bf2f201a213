#pragma once
// One FTP upload by the curl command-line tool: its argument list, the account's
// credentials as a curl configuration read from its standard input, the run, and
// the words for curl's errors.
//
// The user name and password never appear on curl's command line, where every
// user of the machine could read them (ps, /proc/<pid>/cmdline): curl reads them
// from its standard input ("-K -"), which nothing else sees. No argument is ever
// handed to a shell.
//
// Every run is bounded: reaching the server, its banner and the login must take no
// longer than the connection limit, and the whole run no longer than a limit that
// grows with the bytes sent. Without them curl waits two minutes for each reply of a
// server that has stalled, and the queue waits with it.
//
// Thread-safety: pure functions, and runCurl(), which blocks its caller until curl
// has closed its output (or the calling thread is asked to stop); any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qnd::publish {

/// What curl uploads: one file (given by its name, curl running in its folder), or
/// two files of one account in one run (curl's list form of their full paths).
QString curlUploadTarget(const QString& firstPath, const QString& secondPath = {});

/// How long one curl run may take.
struct CurlLimits {
    /// Reaching the server, its banner and the login, in seconds.
    int connect_s = 30;
    /// The whole run: this many seconds, and one more for every `slowestRate_Bps`
    /// bytes sent, so a large file on a slow line still has its time.
    int baseMax_s = 120;
    qint64 slowestRate_Bps = 4096;

    int maxTime_s(qint64 bytes) const;
};

/// The argument list of one upload of `target` (`bytes` in all) to `url` (used
/// unchanged); the credentials come from the standard input. `usePort`: active-mode
/// transfers.
QStringList curlArguments(const QString& target, const QString& url, bool usePort,
                          const CurlLimits& limits, qint64 bytes);

/// The configuration curl reads from its standard input: the user name and password
/// as one quoted value, escaped so that any text reaches the server unchanged.
QByteArray curlCredentials(const QString& user, const QString& password);

/// curl's exit code for a login the server refused.
inline constexpr int kCurlLoginDenied = 67;

/// The message logged after curl's own output: the first of curl's error codes found
/// in it, else the unknown error.
QString curlErrorText(const QString& output);

/// What the active-mode error tells the user to do. No pane sets the switch, so the
/// advice names the settings file and its group; QND2 rewrites that file while it
/// runs, so it is edited with the program stopped.
inline constexpr const char* kPortModeAdvice =
    "FTP ERROR (30) - Port Error - turn off PORT mode (quit QND, then set UsePortFTP=NO "
    "under [General] in ~/.config/Quillmoor/QND2.conf)";

struct CurlRun {
    /// False when the tool could not be started at all; `problem` says why.
    bool started = false;
    /// True when curl ended normally with exit code 0 and wrote nothing: the upload
    /// was done.
    bool succeeded = false;
    int exitCode = -1;
    bool crashed = false;
    /// Stopped because the calling thread was asked to stop (the program quits).
    bool interrupted = false;
    /// Standard output and standard error as one text.
    QString output;
    QString problem;
};

/// Runs `tool` with `arguments` in `folder`, writes `input` to its standard input and
/// closes it, and reads its joined output until it ends. When the calling thread is
/// asked to stop (QThread::requestInterruption), the tool is killed.
CurlRun runCurl(const QString& tool, const QStringList& arguments, const QString& folder,
                const QByteArray& input);

}  // namespace qnd::publish
