#pragma once
// A picture server on loopback (tests/peers/http/picture_server.py, run with the
// system's /usr/bin/python3 and its http.server) for the life of the object. It
// serves the files the test puts in its folder by name, each with the type its
// extension says, 404 for a missing one, and below "/stall/" answers only after a
// delay longer than any download's time limit.
//
// Thread-safety: the server object belongs to the test's thread; requests() and
// put() may be called from any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

namespace qnd::test {

class PictureHttpServer {
public:
    PictureHttpServer();
    ~PictureHttpServer();
    PictureHttpServer(const PictureHttpServer&) = delete;
    PictureHttpServer& operator=(const PictureHttpServer&) = delete;

    bool isRunning() const { return port_ > 0; }
    QString error() const { return error_; }
    /// "http://127.0.0.1:<port>/<path>".
    QString url(const QString& path) const;
    /// Serves `bytes` as `name` from now on (replaced whole).
    bool put(const QString& name, const QByteArray& bytes) const;
    /// The paths asked for so far, in order.
    QStringList requests() const;

private:
    std::unique_ptr<QProcess> process_;
    QString folder_;
    QString error_;
    int port_ = 0;
};

/// Small pictures made in memory: a JPEG and a PNG of `width` × `height`.
QByteArray testJpeg(int width, int height);
QByteArray testPng(int width, int height);

}  // namespace qnd::test
