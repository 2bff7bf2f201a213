#pragma once
// A real HTTP server on loopback (tests/peers/http/http_server.py, run with the
// system's /usr/bin/python3 and its http.server) for the life of the object. It
// keeps every request it was sent, and answers what the test chose last: a status,
// a body of any bytes, and a delay (a long one stands for a server that never
// answers).
//
// Thread-safety: the server object belongs to the test's thread; requests() may be
// called from any thread.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace qnd::test {

class LoopbackHttpServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body = "OK\n";
        double delay_s = 0.0;
    };
    /// One request as the server read it.
    struct Request {
        /// The request line, exactly ("GET /x?a=1 HTTP/1.1").
        QByteArray line;
        /// Its query, key by key, as Python's urllib.parse.parse_qs reads it.
        QMap<QString, QStringList> query;
    };
    /// A delay no test waits for.
    static constexpr double kNever_s = 3600.0;

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    /// False when the server did not come up; error() says why.
    bool isRunning() const { return port_ > 0; }
    QString error() const { return error_; }
    int port() const { return port_; }
    /// "http://127.0.0.1:<port>" followed by `pathAndQuery` ("/up.php?id=1").
    QString url(const QString& pathAndQuery) const;

    /// The reply to every request from now on.
    void setReply(const Reply& reply);
    QList<Request> requests() const;

    /// A loopback port that nothing listens on (it was free a moment ago).
    static int closedPort();

private:
    std::unique_ptr<QProcess> process_;
    QString folder_;
    QString error_;
    int port_ = 0;
};

}  // namespace qnd::test
