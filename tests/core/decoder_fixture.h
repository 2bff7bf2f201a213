#pragma once
// Stand-ins and helpers for the decoder tool tests: a scratch install tree with its
// own Decoders folder, scripted tools written into it, a log into memory on a manual
// clock, a clock-service client that counts decoder hand-backs, a recording mail
// service, and a loopback HTTP server serving a folder.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "alerts/MailService.h"
#include "core/clocklog_fixture.h"
#include "core/log/LogManager.h"
#include "core/runtime/TimeBaseClient.h"
#include "platform/Clock.h"
#include "support/NullTimeBaseClient.h"
#include "support/RecordingMail.h"

namespace decoder_test {

/// A scratch install tree (<prefix>/share/qnd2/Decoders) the program's paths point at
/// while it lives; the real tree is restored afterwards.
class ScratchInstall {
public:
    ScratchInstall();
    ~ScratchInstall();
    QString prefix() const { return prefix_; }
    QString shareDir() const;
    QString decodersFolder() const;

private:
    QString prefix_;
};

/// Writes a /bin/sh tool; `body` follows the shebang line. Returns its path.
QString writeShellTool(const QString& folder, const QString& name, const QString& body,
                       bool executable = true);

/// A version reply as a well-behaved tool prints it (starting with a line break).
QString versionReply(const QString& name, int protocol = 1);

/// A version call that is late the first time: with no line in `calls` yet it hangs
/// until it is ended; from then on it runs `later`. Every call adds a line to `calls`.
QString lateFirstTime(const QString& calls, const QString& later);

/// How many times a tool made by lateFirstTime was called.
int callCount(const QString& calls);

/// The log of a test: entries into memory, stamped from a manual clock.
struct MemoryLog {
    MemoryLog();
    qnd::ManualClock clock{1.7e9};
    clocklog_test::MemorySink sink;
    LogManager log;
    bool contains(const QString& text) const { return sink.text.contains(text); }
};

/// Counts the clock service's decoder hand-backs; every other timer action is ignored.
class CountingTimeBaseClient : public qnd::test::NullTimeBaseClient {
public:
    int weatherReady = 0;
    void weather_is_ready() override { ++weatherReady; }
};

using RecordingMail = qnd::test::RecordingMail;

/// A Python HTTP server on a free loopback port, serving the files of a folder.
class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(const QString& folder);
    ~LoopbackHttpServer();
    bool ok() const { return port_ > 0; }
    QString url(const QString& file) const;

private:
    QProcess process_;
    int port_ = 0;
};

/// Runs a Python snippet with arguments; its standard output (empty on failure).
QByteArray runPython(const QString& code, const QStringList& args);

}  // namespace decoder_test
