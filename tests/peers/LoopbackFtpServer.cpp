#include "peers/LoopbackFtpServer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include "support/TestSupport.h"

namespace qnd::test {

LoopbackFtpServer::LoopbackFtpServer(const Options& options)
    : process_(std::make_unique<QProcess>()), root_(makeScratchFolder(QStringLiteral("ftproot"))) {
    QStringList args{sourceDir() + QStringLiteral("/tests/peers/ftp/ftp_server.py"),
                     QStringLiteral("--root"),
                     root_,
                     QStringLiteral("--user"),
                     options.user,
                     QStringLiteral("--password"),
                     options.password};
    if (!options.holdFile.isEmpty()) args << QStringLiteral("--hold") << options.holdFile;
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_->waitForStarted(20000)) {
        error_ = QStringLiteral("the FTP server did not start: ") + process_->errorString();
        return;
    }
    QByteArray out;
    QDeadlineTimer deadline(30000);
    while (!out.contains('\n') && !deadline.hasExpired() &&
           process_->state() == QProcess::Running) {
        process_->waitForReadyRead(200);
        out += process_->readAllStandardOutput();
    }
    if (out.startsWith("PORT ")) port_ = out.mid(5).trimmed().toInt();
    if (port_ <= 0)
        error_ = QStringLiteral("the FTP server did not say its port: ") + QString::fromUtf8(out) +
                 QString::fromUtf8(process_->readAllStandardError());
}

LoopbackFtpServer::~LoopbackFtpServer() {
    if (process_->state() == QProcess::NotRunning) return;
    // Closing its input ends it; a server that does not go is ended.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(10000)) {
        process_->kill();
        process_->waitForFinished(10000);
    }
}

QString LoopbackFtpServer::url(const QString& folder) const {
    QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(port_);
    if (!folder.isEmpty()) url += folder + QLatin1Char('/');
    return url;
}

QByteArray LoopbackFtpServer::uploaded(const QString& name) const {
    return readFile(root_ + QLatin1Char('/') + name);
}

bool LoopbackFtpServer::has(const QString& name) const {
    return QFileInfo::exists(root_ + QLatin1Char('/') + name);
}

}  // namespace qnd::test
