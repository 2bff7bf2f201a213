#include "MailTest_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QProcess>
#include <QTcpServer>

#include "platform/WaitCondition.h"
#include "support/TestSupport.h"

namespace qnd::test {

namespace {
const QString kPython = QStringLiteral("/usr/bin/python3");

QString peerScript(const char* name) {
    return sourceDir() + QStringLiteral("/tests/peers/smtp/") + QLatin1String(name);
}
}  // namespace

const TestCertificate& testCertificate() {
    static const TestCertificate made = [] {
        const QString folder = makeScratchFolder(QStringLiteral("tls"));
        TestCertificate c{folder + QStringLiteral("/cert.pem"),
                          folder + QStringLiteral("/key.pem")};
        QByteArray err;
        const int rc =
            runProgram(QStringLiteral("openssl"),
                       {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"), c.keyFile, QStringLiteral("-out"), c.certFile,
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                        QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")},
                       {}, nullptr, &err);
        if (rc != 0) qWarning("openssl failed: %s", err.constData());
        return c;
    }();
    return made;
}

LoopbackRelay::LoopbackRelay(const Options& options)
    : process_(std::make_unique<QProcess>()), folder_(makeScratchFolder(QStringLiteral("relay"))) {
    QStringList args{peerScript("smtp_server.py"), QStringLiteral("--dir"), folder_,
                     QStringLiteral("--mode"), options.mode};
    if (!options.user.isEmpty())
        args << QStringLiteral("--user") << options.user << QStringLiteral("--password")
             << options.password;
    if (options.tls) {
        const TestCertificate& c = testCertificate();
        args << QStringLiteral("--cert") << c.certFile << QStringLiteral("--key") << c.keyFile;
    }
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(kPython, args);
    if (!process_->waitForStarted(20000)) {
        error_ = QStringLiteral("the relay did not start: ") + process_->errorString();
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
        error_ = QStringLiteral("the relay did not say its port: ") + QString::fromUtf8(out) +
                 QString::fromUtf8(process_->readAllStandardError());
}

LoopbackRelay::~LoopbackRelay() {
    if (process_->state() == QProcess::NotRunning) return;
    // Closing its input ends it; a relay that does not go is ended.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(10000)) {
        process_->kill();
        process_->waitForFinished(10000);
    }
}

int LoopbackRelay::messageCount() const {
    return static_cast<int>(QDir(folder_).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
}

bool LoopbackRelay::waitForMessages(int n, int limit_ms) const {
    return waitUntil([&] { return messageCount() >= n; }, limit_ms);
}

QString LoopbackRelay::messagePath(int n) const {
    return folder_ + QStringLiteral("/%1.eml").arg(n);
}

QByteArray LoopbackRelay::messageBytes(int n) const {
    return readFile(messagePath(n));
}

QJsonObject LoopbackRelay::envelope(int n) const {
    return QJsonDocument::fromJson(readFile(folder_ + QStringLiteral("/%1.json").arg(n))).object();
}

QJsonObject parseMail(const QString& path) {
    QByteArray out;
    QByteArray err;
    const int rc = runProgram(kPython, {peerScript("parse_message.py"), path}, {}, &out, &err);
    if (rc != 0) {
        qWarning("parse_message.py failed: %s", err.constData());
        return {};
    }
    return QJsonDocument::fromJson(out).object();
}

QJsonObject parseMailBytes(const QByteArray& bytes) {
    const QString path = makeScratchFolder(QStringLiteral("parse")) + QStringLiteral("/m.eml");
    if (!writeFile(path, bytes)) return {};
    return parseMail(path);
}

int closedPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) return 1;
    const int port = server.serverPort();
    server.close();
    return port;
}

Status RecordingTransport::send(const mail::SmtpRelay& relay, const QByteArray& from,
                                const QByteArray& to, const QByteArray& message) {
    QMutexLocker lock(&mutex_);
    entered_.store(true);
    sent_.append({relay, from, to, message});
    if (holding_) {
        // A safety limit only: the test releases it.
        QDeadlineTimer limit(60000);
        while (holding_ && !limit.hasExpired()) qnd::waitOn(released_, mutex_, limit);
    }
    finished_.store(true);
    return failWith_.isEmpty() ? Status::success() : Status::ioError(failWith_);
}

QList<RecordingTransport::Sent> RecordingTransport::sent() const {
    QMutexLocker lock(&mutex_);
    return sent_;
}

int RecordingTransport::count() const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(sent_.size());
}

void RecordingTransport::setFailure(const QString& reason) {
    QMutexLocker lock(&mutex_);
    failWith_ = reason;
}

void RecordingTransport::hold() {
    QMutexLocker lock(&mutex_);
    holding_ = true;
}

void RecordingTransport::release() {
    QMutexLocker lock(&mutex_);
    holding_ = false;
    released_.wakeAll();
}

SecretResult FixedPasswords::read(const QString& userName) {
    reads.fetch_add(1);
    QMutexLocker lock(&mutex_);
    lastUser_ = userName;
    SecretResult r;
    r.ok = true;
    r.status = SecretResult::Status::Ok;
    r.secret = password_;
    return r;
}

QString FixedPasswords::lastUser() const {
    QMutexLocker lock(&mutex_);
    return lastUser_;
}

QString headerOf(const QByteArray& message, const char* name) {
    const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
    const QByteArray prefix = QByteArray(name) + ": ";
    for (const QByteArray& line : head.split('\n'))
        if (line.startsWith(prefix)) return QString::fromUtf8(line.mid(prefix.size()).trimmed());
    return {};
}

QString bodyOf(const QByteArray& message) {
    const qsizetype start = message.indexOf("\r\n\r\n");
    if (start < 0) return {};
    QByteArray body = message.mid(start + 4);
    body.replace("\r\n", "\n");
    return QString::fromUtf8(body);
}

}  // namespace qnd::test
