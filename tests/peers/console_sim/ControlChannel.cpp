/*
 * Takes newline-ended control lines from standard input and from loopback TCP clients, runs them
 * on one shared ControlCommands and writes each answer back to its source. Both routes meet in
 * `answer`, so a switch set through one holds for the other. The work happens in event-loop
 * callbacks, so no line is served until the loop runs.
 */
#include "ControlChannel.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <cerrno>
#include <cstdio>

#include "ControlCommands.h"

namespace consolesim {

ControlChannel::ControlChannel(ControlCommands& commands, bool quit_on_eof, QObject* parent)
    : QObject(parent), commands_(commands), quit_on_eof_(quit_on_eof) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // One signal may bring several lines or part of one; an unfinished line stays in
                // the socket's buffer.
                while (socket->canReadLine()) {
                    socket->write(answer(socket->readLine()));
                    socket->flush();
                }
            });
        }
    });
}

QByteArray ControlChannel::answer(const QByteArray& line) {
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.isEmpty()) return {};
    const ControlReply reply = commands_.execute(text);
    // Queued, so the caller can still write and flush the reply before the loop ends.
    if (reply.quit) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return reply.text.toUtf8() + '\n';
}

void ControlChannel::watchStandardInput() {
    stdin_notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(stdin_notifier_, &QSocketNotifier::activated, this, &ControlChannel::onStandardInput);
}

void ControlChannel::onStandardInput() {
    char chunk[4096];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) {
        // At end of input the descriptor stays readable, so an enabled notifier would keep firing.
        stdin_notifier_->setEnabled(false);
        if (quit_on_eof_) QCoreApplication::quit();
        return;
    }
    stdin_buffer_.append(chunk, got);
    qsizetype end = 0;
    // Reads "sta" then "ts\nclock\n" give two answers, for "stats" and "clock".
    while ((end = stdin_buffer_.indexOf('\n')) >= 0) {
        const QByteArray out = answer(stdin_buffer_.left(end));
        stdin_buffer_.remove(0, end + 1);
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
        // A piped stdout is block-buffered; unflushed, the answer would not reach a waiting
        // parent.
        std::fflush(stdout);
    }
}

QString ControlChannel::listen(quint16 port) {
    if (!server_.listen(QHostAddress::LocalHost, port))
        return QStringLiteral("cannot listen for control on 127.0.0.1:%1: %2")
            .arg(port)
            .arg(server_.errorString());
    return {};
}

}  // namespace consolesim
