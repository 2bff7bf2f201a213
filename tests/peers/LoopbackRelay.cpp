/*
 * Runs a Python mail relay as a child process and examines the messages it stores. The relay and
 * this class share a scratch folder holding "<n>.eml" for each message and "<n>.json" for its
 * envelope; counting, waiting and reading all work on those files. parseMail() passes a message
 * file to a second script and turns the JSON it prints into an object. The TLS certificate is made
 * on first use and shared by later relays.
 */
#include "peers/LoopbackRelay.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>

#include "peers/PeerScript.h"
#include "support/TestSupport.h"

namespace qnd::test {

namespace {

QString peerScript(const char* name) {
    return sourceDir() + QStringLiteral("/tests/peers/smtp/") + QLatin1String(name);
}
}  // namespace

// The static is filled by a lambda that runs on the first call only, so openssl runs once per
// process. If it fails, a warning is logged and the paths are returned all the same.
const TestCertificate& testCertificate() {
    static const TestCertificate made = [] {
        const QString folder = makeScratchFolder(QStringLiteral("tls"));
        TestCertificate c{folder + QStringLiteral("/cert.pem"),
                          folder + QStringLiteral("/key.pem")};
        QByteArray err;
        // -nodes leaves the key unencrypted, so no passphrase is needed to load it. subjectAltName
        // lists both the name and the address because TLS clients match the host they connect to
        // against it.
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
    // The user name decides: a password without a user is not passed on.
    if (!options.user.isEmpty())
        args << QStringLiteral("--user") << options.user << QStringLiteral("--password")
             << options.password;
    if (options.tls) {
        const TestCertificate& c = testCertificate();
        args << QStringLiteral("--cert") << c.certFile << QStringLiteral("--key") << c.keyFile;
    }
    port_ = startPeerScript(*process_, args, QStringLiteral("the relay"), error_);
}

LoopbackRelay::~LoopbackRelay() {
    stopPeerScript(*process_);
}

int LoopbackRelay::messageCount() const {
    // Only the .eml files count, not the envelopes beside them: 1.eml, 1.json and 2.eml make 2.
    return static_cast<int>(QDir(folder_).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
}

bool LoopbackRelay::waitForMessages(int n, int limit_ms) const {
    // The folder is counted again at each check. With >= rather than ==, two messages arriving
    // between checks cannot carry the count past `n` unnoticed.
    return waitUntil([&] { return messageCount() >= n; }, limit_ms);
}

QString LoopbackRelay::messagePath(int n) const {
    return folder_ + QStringLiteral("/%1.eml").arg(n);
}

QByteArray LoopbackRelay::messageBytes(int n) const {
    return readFile(messagePath(n));
}

QJsonObject LoopbackRelay::envelope(int n) const {
    // Text that is not a JSON object gives an empty result.
    return QJsonDocument::fromJson(readFile(folder_ + QStringLiteral("/%1.json").arg(n))).object();
}

QJsonObject parseMail(const QString& path) {
    QByteArray out;
    QByteArray err;
    const int rc =
        runProgram(systemPython(), {peerScript("parse_message.py"), path}, {}, &out, &err);
    if (rc != 0) {
        qWarning("parse_message.py failed: %s", err.constData());
        return {};
    }
    return QJsonDocument::fromJson(out).object();
}

// The script takes a path, so the bytes go through a file in a scratch folder first. An empty
// result can therefore also mean that this file could not be written.
QJsonObject parseMailBytes(const QByteArray& bytes) {
    const QString path = makeScratchFolder(QStringLiteral("parse")) + QStringLiteral("/m.eml");
    if (!writeFile(path, bytes)) return {};
    return parseMail(path);
}

int closedPort() {
    QTcpServer server;
    // Falls back to 1 when listening fails, which is still a valid port number to try.
    if (!server.listen(QHostAddress::LocalHost, 0)) return 1;
    const int port = server.serverPort();
    server.close();
    return port;
}

}  // namespace qnd::test
