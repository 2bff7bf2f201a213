#pragma once
// A real FTP server on loopback (tests/peers/ftp/ftp_server.py, run with the
// system's /usr/bin/python3 and pyftpdlib) with one account that may write to a
// scratch folder, for the life of the object.
//
// Thread-safety: the server object belongs to the test's thread; the files it
// keeps may be read from any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace qnd::test {

class LoopbackFtpServer {
public:
    struct Options {
        QString user = QStringLiteral("station");
        QString password = QStringLiteral("s3cret-pw");
        /// Every login waits until this file exists; empty: none waits.
        QString holdFile;
    };

    /// `misbehaviour` is one of ftp_server.py's modes ("silent", "banner-only", "cut",
    /// "disk-full"); empty: the server behaves.
    explicit LoopbackFtpServer(const Options& options, const QString& misbehaviour = {});
    LoopbackFtpServer() : LoopbackFtpServer(Options{}) {}
    ~LoopbackFtpServer();
    LoopbackFtpServer(const LoopbackFtpServer&) = delete;
    LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

    /// False when the server did not come up; error() says why.
    bool isRunning() const { return port_ > 0; }
    QString error() const { return error_; }
    int port() const { return port_; }
    /// "ftp://127.0.0.1:<port>/" and a folder below it ("ftp://127.0.0.1:<port>/a/b/").
    QString url(const QString& folder = {}) const;

    /// The folder the uploads land in.
    QString root() const { return root_; }
    /// The bytes of an uploaded file (relative to the root); empty when it is not there.
    QByteArray uploaded(const QString& name) const;
    bool has(const QString& name) const;
    /// The names of the files received so far (relative to the root), in the order
    /// their transfers completed; a file received twice is listed twice.
    QStringList receivedOrder() const;

private:
    std::unique_ptr<QProcess> process_;
    QString root_;
    QString receivedLog_;
    QString error_;
    int port_ = 0;
};

}  // namespace qnd::test
