/*
 * Runs a Python FTP server as a child process and reads its results from disk. The constructor
 * hands the script two scratch locations and keeps the port it reports; the destructor ends the
 * child. The query methods read those files afresh at each call, so they reflect what has landed
 * by then.
 */
#include "peers/LoopbackFtpServer.h"

#include <QFileInfo>
#include <QProcess>

#include "peers/PeerScript.h"
#include "support/TestSupport.h"

namespace qnd::test {

LoopbackFtpServer::LoopbackFtpServer(const Options& options, const QString& misbehaviour)
    : process_(std::make_unique<QProcess>()),
      root_(makeScratchFolder(QStringLiteral("ftproot"))),
      // Beside the root, never in it: the log is no upload.
      receivedLog_(makeScratchFolder(QStringLiteral("ftplog")) + QStringLiteral("/received")) {
    QStringList args{sourceDir() + QStringLiteral("/tests/peers/ftp/ftp_server.py"),
                     QStringLiteral("--root"),
                     root_,
                     QStringLiteral("--user"),
                     options.user,
                     QStringLiteral("--password"),
                     options.password,
                     QStringLiteral("--received-log"),
                     receivedLog_};
    // Optional flags are added only when set, so the script is never passed an empty value.
    if (!options.holdFile.isEmpty()) args << QStringLiteral("--hold") << options.holdFile;
    if (!misbehaviour.isEmpty()) args << QStringLiteral("--mode") << misbehaviour;
    // 0 on failure, which isRunning() reports as false, with the reason in error_.
    port_ = startPeerScript(*process_, args, QStringLiteral("the FTP server"), error_);
}

LoopbackFtpServer::~LoopbackFtpServer() {
    stopPeerScript(*process_);
}

QString LoopbackFtpServer::url(const QString& folder) const {
    QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(port_);
    // `folder` comes without outer slashes, since both are added around it.
    if (!folder.isEmpty()) url += folder + QLatin1Char('/');
    return url;
}

QByteArray LoopbackFtpServer::uploaded(const QString& name) const {
    return readFile(root_ + QLatin1Char('/') + name);
}

QStringList LoopbackFtpServer::receivedOrder() const {
    // SkipEmptyParts drops the piece after the last newline: "a\nb\n" gives two names, not three.
    return QString::fromUtf8(readFile(receivedLog_)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool LoopbackFtpServer::has(const QString& name) const {
    return QFileInfo::exists(root_ + QLatin1Char('/') + name);
}

}  // namespace qnd::test
