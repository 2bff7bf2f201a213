#include "publish/ftp/CurlUpload.h"

#include <QFileInfo>
#include <QProcess>
#include <array>

namespace qnd::publish {

QString curlUploadTarget(const QString& firstPath, const QString& secondPath) {
    if (secondPath.isEmpty()) return QFileInfo(firstPath).fileName();
    return QLatin1Char('{') + firstPath + QLatin1Char(',') + secondPath + QLatin1Char('}');
}

QStringList curlArguments(const QString& target, const QString& url, bool usePort) {
    QStringList args{QStringLiteral("-Y"), QStringLiteral("10"), QStringLiteral("-y"),
                     QStringLiteral("60"), QStringLiteral("-T"), target, url,
                     // The credentials: read from the standard input.
                     QStringLiteral("-K"), QStringLiteral("-"), QStringLiteral("--disable-epsv")};
    if (usePort) args << QStringLiteral("-P -");
    args << QStringLiteral("-s") << QStringLiteral("-S");
    return args;
}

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

QString curlErrorText(const QString& output) {
    struct Known {
        const char* code;
        const char* text;
    };
    static constexpr std::array<Known, 7> kKnown{{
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
    for (const Known& known : kKnown) {
        if (output.contains(QLatin1String(known.code))) return QString::fromLatin1(known.text);
    }
    if (output.contains(QLatin1String("(30)"))) {
        return QStringLiteral("FTP ERROR (30) - Port Error - turn off PORT mode (defaults write ") +
               QLatin1String(kSettingsDomain) + QStringLiteral(" UsePortFTP -bool NO)");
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
    process.closeWriteChannel();
    QByteArray output;
    // Until curl closes its output: its own limits end a transfer that stalls.
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(-1);
        output += process.readAll();
    }
    process.waitForFinished(-1);
    output += process.readAll();
    run.output = QString::fromLatin1(output);
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = run.crashed ? -1 : process.exitCode();
    run.succeeded = !run.crashed && run.exitCode == 0 && output.isEmpty();
    return run;
}

}  // namespace qnd::publish
