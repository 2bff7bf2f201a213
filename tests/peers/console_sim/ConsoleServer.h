#pragma once
// The network logger's side of the link: listens on a loopback port, hands each
// connection to a session, and stops listening while connections are to be refused.
// Thread-safety: lives on the simulator's one thread.

#include <QObject>
#include <QTcpServer>

namespace consolesim {

class Console;
class ConsoleSession;

class ConsoleServer : public QObject {
    Q_OBJECT
public:
    ConsoleServer(Console& console, bool one_client, bool trace, QObject* parent = nullptr);

    /// Listens on 127.0.0.1:`port` (0: any free port). Empty string on success.
    QString listen(quint16 port);
    quint16 port() const { return port_; }
    /// Refusing closes the listening socket; accepting opens it again on the same port.
    QString setRefusing(bool refuse);

private:
    void onNewConnection();

    Console& console_;
    QTcpServer server_;
    quint16 port_ = 0;
    bool one_client_;
    bool trace_;
    int open_sessions_ = 0;
};

}  // namespace consolesim
