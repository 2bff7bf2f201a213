/*
 * Turns one FTP upload into a curl command line, runs curl while watching for a request to stop,
 * and turns its output into words for the user. The arguments make curl read the credentials from
 * its standard input, so runCurl() must be given the text from curlCredentials() as its input. A
 * single file is named without its path, so the folder passed to runCurl() must be the one that
 * holds it. No state is kept between calls.
 */
#include "publish/ftp/CurlUpload.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <array>
#include <limits>

namespace qnd::publish {

namespace {
// How often a waiting run looks whether its thread is asked to stop.
constexpr int kInterruptCheck_ms = 100;
}  // namespace

// "/home/a/x.html" alone becomes "x.html"; with "/home/a/y.html" it becomes
// "{/home/a/x.html,/home/a/y.html}", a list that curl itself expands, as no shell is involved.
QString curlUploadTarget(const QString& firstPath, const QString& secondPath) {
    if (secondPath.isEmpty()) return QFileInfo(firstPath).fileName();
    return QLatin1Char('{') + firstPath + QLatin1Char(',') + secondPath + QLatin1Char('}');
}

// With the default limits, 1000000 bytes give 1000000 / 4096 = 244 extra seconds, so 364 in all;
// fewer than 4096 bytes add nothing. A negative size counts as 0, and a rate of 0 or less adds no
// time instead of dividing by zero.
int CurlLimits::maxTime_s(qint64 bytes) const {
    const qint64 extra = slowestRate_Bps > 0 ? std::max<qint64>(bytes, 0) / slowestRate_Bps : 0;
    // The sum is taken in 64 bits and capped before the cast, so a huge size cannot wrap to a
    // negative limit.
    return static_cast<int>(std::min<qint64>(baseMax_s + extra, std::numeric_limits<int>::max()));
}

QStringList curlArguments(const QString& target, const QString& url, bool usePort,
                          const CurlLimits& limits, qint64 bytes) {
    // With -Y and -y curl gives up when it moves fewer than 10 bytes a second for 60 seconds, so a
    // stall need not last until the limit after -m.
    QStringList args{QStringLiteral("-Y"), QStringLiteral("10"), QStringLiteral("-y"),
                     QStringLiteral("60"), QStringLiteral("--connect-timeout"),
                     QString::number(limits.connect_s), QStringLiteral("-m"),
                     QString::number(limits.maxTime_s(bytes)), QStringLiteral("-T"), target, url,
                     // The credentials: read from the standard input.
                     QStringLiteral("-K"), QStringLiteral("-"), QStringLiteral("--disable-epsv")};
    if (usePort) args << QStringLiteral("-P -");
    // No progress meter, but errors are still printed: runCurl() takes any output at all as a
    // failure.
    args << QStringLiteral("-s") << QStringLiteral("-S");
    return args;
}

// User bob with password a"b\c gives the line user = "bob:a\"b\\c". A raw line feed would end the
// setting early, hence the escapes. Going byte by byte is sound in UTF-8, where no byte of a
// multi-byte character equals an escaped one.
QByteArray curlCredentials(const QString& user, const QString& password) {
    // A quoted value of curl's configuration: a backslash escapes the next
    // character, and \n, \r, \t and \v stand for the control characters.
    QByteArray value;
    for (const char c : (user + QLatin1Char(':') + password).toUtf8()) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '"':
                value += "\\\"";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\r':
                value += "\\r";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\v':
                value += "\\v";
                break;
            default:
                value += c;
        }
    }
    return "user = \"" + value + "\"\n";
}

// The order of the tables decides, not the place in the output: text holding both "(7)" and "(6)"
// gives the message for 6. The parentheses are part of the search, so "(56)" does not match "(6)".
QString curlErrorText(const QString& output) {
    struct Known {
        const char* code;
        const char* text;
    };
    static constexpr std::array<Known, 7> kSpecific{{
        {"(6)",
         "FTP ERROR (6) - Couldn't resolve host. Check Server, Internet is working and FTP "
         "URL."},
        {"(7)", "FTP ERROR (7) - Couldn't connect to host. Server down?"},
        {"(25)", "FTP ERROR (25) - Upload failed."},
        {"(28)", "FTP ERROR (28) - Upload timed out."},
        {"(45)", "FTP ERROR (45) - Local network down."},
        {"(52)", "FTP ERROR (52) - Server did not reply."},
        {"(67)", "FTP ERROR (67) - Login error - check user name and password."},
    }};
    // Further codes a user can act on, each in words of its own.
    static constexpr std::array<Known, 5> kFurther{{
        {"(3)", "FTP ERROR (3) - The FTP URL is malformed. Check the FTP URL."},
        {"(9)",
         "FTP ERROR (9) - The server refused the folder. Check that the folder in the FTP URL "
         "exists and that the account may write there."},
        {"(18)",
         "FTP ERROR (18) - The server did not keep the whole file: the transfer was cut short, "
         "or the server's disk is full."},
        {"(55)", "FTP ERROR (55) - The connection broke while sending. Server down?"},
        {"(56)", "FTP ERROR (56) - The connection broke while receiving. Server down?"},
    }};
    for (const Known& known : kSpecific) {
        if (output.contains(QLatin1String(known.code))) return QString::fromLatin1(known.text);
    }
    if (output.contains(QLatin1String("(30)"))) return QString::fromLatin1(kPortModeAdvice);
    for (const Known& known : kFurther) {
        if (output.contains(QLatin1String(known.code))) return QString::fromLatin1(known.text);
    }
    return QStringLiteral("FTP ERROR (666) - Unknown FTP error.");
}

CurlRun runCurl(const QString& tool, const QStringList& arguments, const QString& folder,
                const QByteArray& input) {
    CurlRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(tool, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        run.problem = process.errorString();
        return run;
    }
    run.started = true;
    process.write(input);
    // The end of input tells curl that its configuration is complete; without it curl would go on
    // waiting for more.
    process.closeWriteChannel();
    QByteArray output;
    // Until curl closes its output: its own limits end a transfer that stalls. A
    // program that quits does not wait for them.
    QThread* const self = QThread::currentThread();
    while (process.state() != QProcess::NotRunning) {
        if (self->isInterruptionRequested()) {
            // The caller gets started and interrupted set, while the exit code stays -1 and the
            // output read so far is dropped.
            process.kill();
            process.waitForFinished(-1);
            run.interrupted = true;
            return run;
        }
        // The result is ignored because a timeout and the end of curl both lead back to the loop's
        // own test.
        process.waitForReadyRead(kInterruptCheck_ms);
        output += process.readAll();
    }
    process.waitForFinished(-1);
    // Picks up what arrived between the last read and the exit; a missed error text would distort
    // the success test below.
    output += process.readAll();
    run.output = QString::fromLatin1(output);
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    // A crashed process has no meaningful exit code, so -1 stands in for it.
    run.exitCode = run.crashed ? -1 : process.exitCode();
    run.succeeded = !run.crashed && run.exitCode == 0 && output.isEmpty();
    return run;
}

}  // namespace qnd::publish
