#pragma once
// Where control lines come from: standard input (answers on standard output) and,
// when asked for, a second loopback port (answers on the same connection).
// Thread-safety: lives on the simulator's one thread.

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

class QSocketNotifier;

namespace consolesim {

class ControlCommands;

class ControlChannel : public QObject {
    Q_OBJECT
public:
    ControlChannel(ControlCommands& commands, bool quit_on_eof, QObject* parent = nullptr);

    /// Starts reading standard input.
    void watchStandardInput();
    /// Listens for control connections on 127.0.0.1:`port`; empty string on success.
    QString listen(quint16 port);
    quint16 port() const { return server_.serverPort(); }

private:
    void onStandardInput();
    QByteArray answer(const QByteArray& line);

    ControlCommands& commands_;
    bool quit_on_eof_;
    QSocketNotifier* stdin_notifier_ = nullptr;
    QByteArray stdin_buffer_;
    QTcpServer server_;
};

}  // namespace consolesim
