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
// Thread-safety: pure functions, and runCurl(), which blocks its caller until curl
// has closed its output; any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qnd::publish {

/// What curl uploads: one file (given by its name, curl running in its folder), or
/// two files of one account in one run (curl's list form of their full paths).
QString curlUploadTarget(const QString& firstPath, const QString& secondPath = {});

/// The argument list of one upload of `target` to `url` (used unchanged); the
/// credentials come from the standard input. `usePort`: active-mode transfers.
QStringList curlArguments(const QString& target, const QString& url, bool usePort);

/// The configuration curl reads from its standard input: the user name and password
/// as one quoted value, escaped so that any text reaches the server unchanged.
QByteArray curlCredentials(const QString& user, const QString& password);

/// The message logged after curl's own output: the first of curl's error codes found
/// in it, else the unknown error.
QString curlErrorText(const QString& output);

/// The settings domain named in the active-mode error's advice.
inline constexpr const char* kSettingsDomain = "com.quillmoor.qnd.QND2";

struct CurlRun {
    /// False when the tool could not be started at all; `problem` says why.
    bool started = false;
    /// True when curl ended normally with exit code 0 and wrote nothing: the upload
    /// was done.
    bool succeeded = false;
    int exitCode = -1;
    bool crashed = false;
    /// Standard output and standard error as one text.
    QString output;
    QString problem;
};

/// Runs `tool` with `arguments` in `folder`, writes `input` to its standard input and
/// closes it, and reads its joined output until it ends.
CurlRun runCurl(const QString& tool, const QStringList& arguments, const QString& folder,
                const QByteArray& input);

}  // namespace qnd::publish
