/*
 * Accepts loopback connections and hands each accepted socket to a new ConsoleSession, which runs
 * on its own from then on. The server keeps no list of sessions, only a count that rises on accept
 * and falls when a session is destroyed; one-client mode decides by that count.
 */
#include "ConsoleServer.h"

#include <QTcpSocket>
#include <cstdio>

#include "Console.h"
#include "ConsoleSession.h"

namespace consolesim {

ConsoleServer::ConsoleServer(Console& console, bool one_client, bool trace, QObject* parent)
    : QObject(parent), console_(console), one_client_(one_client), trace_(trace) {
    connect(&server_, &QTcpServer::newConnection, this, &ConsoleServer::onNewConnection);
}

QString ConsoleServer::listen(quint16 port) {
    if (!server_.listen(QHostAddress::LocalHost, port))
        return QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
            .arg(port)
            .arg(server_.errorString());
    // Port 0 lets the system choose, so the real number is read back; setRefusing needs it to
    // reopen the same port.
    port_ = server_.serverPort();
    return {};
}

QString ConsoleServer::setRefusing(bool refuse) {
    console_.faults().refuse = refuse;
    if (refuse) {
        server_.close();
        return {};
    }
    if (server_.isListening()) return {};
    return listen(port_);
}

void ConsoleServer::onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The logger serves one connection at a time when asked to behave so.
        if (one_client_ && open_sessions_ > 0) {
            if (trace_) std::fprintf(stderr, "console-sim: busy, second connection closed\n");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* session = new ConsoleSession(console_, socket, trace_, this);
        ++open_sessions_;
        // Counted down on destruction, so a session whose socket is still closing keeps its place.
        connect(session, &QObject::destroyed, this, [this] { --open_sessions_; });
    }
}

}  // namespace consolesim
