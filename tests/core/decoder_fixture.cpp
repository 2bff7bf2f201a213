/*
 * Prepares what the decoder tool tests run against: a temporary install tree, shell scripts acting
 * as tools, a log into memory and a small web server. versionReply and lateFirstTime only build
 * script text; writeShellTool turns such text into a file. A scripted tool keeps its state between
 * runs in a file on disk, which callCount reads back.
 */
#include "core/decoder_fixture.h"

#include <QDir>
#include <QFile>

#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace decoder_test {

ScratchInstall::ScratchInstall()
    : prefix_(qnd::test::makeScratchFolder(QStringLiteral("install"))) {
    QDir().mkpath(decodersFolder());
    qnd::paths::setInstallPrefixOverride(prefix_);
}

ScratchInstall::~ScratchInstall() {
    qnd::paths::setInstallPrefixOverride(QString());
}

QString ScratchInstall::shareDir() const {
    return prefix_ + QStringLiteral("/share/qnd2");
}

QString ScratchInstall::decodersFolder() const {
    return shareDir() + QStringLiteral("/Decoders");
}

QString writeShellTool(const QString& folder, const QString& name, const QString& body,
                       bool executable) {
    const QString path = folder + u'/' + name;
    qnd::test::writeFile(path, (QStringLiteral("#!/bin/sh\n") + body).toUtf8());
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    if (executable) perms |= QFile::ExeOwner | QFile::ExeGroup;
    // Sets the mode outright, so the umask has no say and a tool written with executable false has
    // no execute bit.
    QFile::setPermissions(path, perms);
    return path;
}

QString versionReply(const QString& name, int protocol) {
    // The doubled backslashes reach the shell as \n for printf to expand. The name lands inside a
    // single-quoted printf format, so it must hold no single quote or percent sign.
    return QStringLiteral(
               "printf '\\nprotocolversion: %1 \\ndecodername: \"%2\" \\nauthorname: "
               "\"Tester\" \\ndecoderversionnumber: \"2.5\" \\ndecodercomment: "
               "\"scripted\" \\n'\n")
        .arg(protocol)
        .arg(name);
}

QString lateFirstTime(const QString& calls, const QString& later) {
    // The test -s needs a file with content, so only the first call hangs. Through exec the sleep
    // takes over the shell's process, and killing the tool ends it too.
    return QStringLiteral(
               "if [ ! -s '%1' ]; then echo V >> '%1'; exec sleep 1000; fi\n"
               "echo V >> '%1'\n")
               .arg(calls) +
           later;
}

int callCount(const QString& calls) {
    return static_cast<int>(qnd::test::readFile(calls).count('\n'));
}

MemoryLog::MemoryLog() {
    log.setClock(&clock);
    log.init(&sink, nullptr, nullptr);
}

namespace {
// Binds port 0 on loopback, says which port it got, then serves the folder.
constexpr const char* kServer = R"(
import functools, http.server, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
handler = functools.partial(Quiet, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";
}  // namespace

LoopbackHttpServer::LoopbackHttpServer(const QString& folder) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromLatin1(kServer), folder});
    if (!process_.waitForStarted(10000)) return;
    // Waits for a whole line, since output may arrive in pieces. If the server exits or stays
    // silent, port_ stays 0 and ok() is false.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(20000)) return;
    }
    port_ = process_.readLine().trimmed().toInt();
}

LoopbackHttpServer::~LoopbackHttpServer() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString LoopbackHttpServer::url(const QString& file) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(file);
}

QByteArray runPython(const QString& code, const QStringList& args) {
    QByteArray out;
    const int rc = qnd::test::runProgram(QStringLiteral("/usr/bin/python3"),
                                         QStringList{QStringLiteral("-c"), code} + args, {}, &out);
    // Output printed before a failure is dropped, so a partial result is not taken for a full one.
    return rc == 0 ? out : QByteArray();
}

}  // namespace decoder_test
