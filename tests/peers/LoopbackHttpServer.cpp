/*
 * Controls a Python HTTP server through two files in one scratch folder. The constructor starts
 * the script with both paths, setReply() rewrites the reply file, and requests() parses the log,
 * one JSON object per line. After the start, the object and the child exchange data only through
 * these files, until the destructor ends the child.
 */
#include "peers/LoopbackHttpServer.h"

#include <QByteArrayList>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTcpServer>

#include "peers/PeerScript.h"
#include "support/TestSupport.h"

namespace qnd::test {

namespace {
QString logFile(const QString& folder) {
    return folder + QStringLiteral("/requests.jsonl");
}
QString replyFile(const QString& folder) {
    return folder + QStringLiteral("/reply");
}
}  // namespace

LoopbackHttpServer::LoopbackHttpServer()
    : process_(std::make_unique<QProcess>()), folder_(makeScratchFolder(QStringLiteral("http"))) {
    const QStringList args{sourceDir() + QStringLiteral("/tests/peers/http/http_server.py"),
                           QStringLiteral("--log"), logFile(folder_), QStringLiteral("--reply"),
                           replyFile(folder_)};
    port_ = startPeerScript(*process_, args, QStringLiteral("the HTTP server"), error_);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopPeerScript(*process_);
}

QString LoopbackHttpServer::url(const QString& pathAndQuery) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_) + pathAndQuery;
}

void LoopbackHttpServer::setReply(const Reply& reply) {
    // Replaced whole, so that a request never reads half a reply.
    QSaveFile file(replyFile(folder_));
    if (!file.open(QIODevice::WriteOnly)) return;
    // One header line with the status and the delay in seconds, then the body unescaped. The
    // defaults give "200 0\n" followed by "OK\n".
    file.write(QByteArray::number(reply.status) + ' ' + QByteArray::number(reply.delay_s) + '\n');
    file.write(reply.body);
    (void)file.commit();
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
    QList<Request> out;
    const QByteArrayList lines = readFile(logFile(folder_)).split('\n');
    for (const QByteArray& line : lines) {
        // A line still being written has no end yet: it is read next time.
        if (line.isEmpty()) continue;
        // A cut-off line does not parse: fromJson() then gives a null document, whose object() is
        // empty, so the check below drops it.
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.isEmpty()) continue;
        Request request;
        request.line = record.value(QStringLiteral("line")).toString().toLatin1();
        const QJsonObject query = record.value(QStringLiteral("query")).toObject();
        for (auto it = query.begin(); it != query.end(); ++it) {
            QStringList values;
            // A key may repeat, so each one holds a list: a query "a=1&a=2" logged as ["1","2"]
            // keeps both values in order.
            for (const QJsonValue& value : it.value().toArray()) values << value.toString();
            request.query.insert(it.key(), values);
        }
        out << request;
    }
    return out;
}

int LoopbackHttpServer::closedPort() {
    QTcpServer server;
    // Port 0 lets the system pick a free port. It must be read before close(), after which
    // serverPort() returns 0. Nothing reserves the number afterwards, so use it at once.
    if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
    const int port = server.serverPort();
    server.close();
    return port;
}

}  // namespace qnd::test
