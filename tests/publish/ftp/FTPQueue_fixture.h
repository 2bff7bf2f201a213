#pragma once
// An FTP queue on a driven clock, with its own settings file, the custom-page and
// web folders in the scratch home, passwords given by the test, and a recording
// host; the queue lives on the test's thread, so each tick (and its curl run)
// happens inside clock.advance().

#include <QDir>
#include <memory>

#include "peers/LoopbackFtpServer.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/FTPAccounts.h"
#include "publish/ftp/FTPThread.h"
#include "support/FakeFTPPasswords.h"
#include "support/RecordingPublishHost.h"
#include "support/TestSupport.h"

namespace ftptest {

using qnd::SecretResult;
using qnd::publish::FTPQueueThread;

inline constexpr double kStart_s = 1700000000.0;

using FakePasswords = qnd::test::FakeFTPPasswords;

/// Bytes of every value, so that a text-mode transfer or a cut shows.
inline QByteArray binaryBytes(int size, int seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) & 0xff);
    return bytes;
}

class FTPQueueFixture {
public:
    FTPQueueFixture()
        : customFolder_(qnd::test::makeScratchFolder(QStringLiteral("custom"))),
          support_(qnd::test::makeScratchFolder(QStringLiteral("support"))) {
        QDir().mkpath(webFolder());
        resetSettings();
    }

    /// Fresh settings: both page accounts named, logging on, no server yet.
    void resetSettings() {
        accounts_.reset();
        settings_.reset();
        const QString file =
            qnd::test::makeScratchFolder(QStringLiteral("conf")) + QStringLiteral("/QND2.conf");
        settings_ = std::make_unique<qnd::Defaults>(file);
        using namespace qnd::setting;
        settings_->set(CustomWebPageSavePath1, customFolder_ + QLatin1Char('/'));
        settings_->set(webPath, support_);
        settings_->set(FTPLog, true);
        settings_->set(UsePortFTP, false);
        settings_->set(sendAdminEmail, true);
        settings_->set(Email1, QStringLiteral("admin@example.invalid"));
        settings_->set(CustomWebFTPUser, QStringLiteral("station"));
        settings_->set(CustomWebFTPURL, QStringLiteral("ftp://127.0.0.1:1/custom/"));
        settings_->set(FTPUser, QStringLiteral("station"));
        settings_->set(FTPURL, QStringLiteral("ftp://127.0.0.1:1/simple/"));
        settings_->set(wundergroundCameraID, QStringLiteral("station"));
        accounts_ = std::make_unique<qnd::publish::SettingsFTPAccounts>(*settings_, passwords);
    }

    /// Both page accounts (kinds 1 and 2) upload to the server, in folders of their own.
    void pointAt(const qnd::test::LoopbackFtpServer& server, const QString& password) {
        QDir().mkpath(server.root() + QStringLiteral("/custom"));
        QDir().mkpath(server.root() + QStringLiteral("/simple"));
        settings_->set(qnd::setting::CustomWebFTPURL, server.url(QStringLiteral("custom")));
        settings_->set(qnd::setting::FTPURL, server.url(QStringLiteral("simple")));
        passwords.set(1, password);
        passwords.set(2, password);
    }

    /// Queue `which`, its thread method run (without a main-thread port).
    std::unique_ptr<FTPQueueThread> startQueue(FTPQueueThread::Options options = {},
                                               int which = 0) {
        auto queue = makeQueue(options, which);
        queue->FTPThreadMethod(nullptr);
        return queue;
    }
    std::unique_ptr<FTPQueueThread> makeQueue(FTPQueueThread::Options options = {}, int which = 0) {
        return std::make_unique<FTPQueueThread>(which, host, *settings_, *accounts_, clock,
                                                options);
    }

    QString webFolder() const { return support_ + QStringLiteral("/QNDWeb"); }
    QString customFolder() const { return customFolder_; }
    /// A file in the custom output folder (kind 1's) or the web folder (kinds 2, 3).
    QString customFile(const QString& name, const QByteArray& bytes) const {
        const QString path = customFolder_ + QLatin1Char('/') + name;
        EXPECT_TRUE(qnd::test::writeFile(path, bytes));
        return path;
    }
    QString webFile(const QString& name, const QByteArray& bytes) const {
        const QString path = webFolder() + QLatin1Char('/') + name;
        EXPECT_TRUE(qnd::test::writeFile(path, bytes));
        return path;
    }
    QString missingCustomFile(const QString& name) const {
        return customFolder_ + QLatin1Char('/') + name;
    }

    qnd::Defaults& settings() { return *settings_; }
    qnd::publish::FTPAccounts& accounts() { return *accounts_; }

    qnd::ManualClock clock{kStart_s};
    qnd::test::RecordingPublishHost host;
    FakePasswords passwords;

private:
    const QString customFolder_;
    const QString support_;
    std::unique_ptr<qnd::Defaults> settings_;
    std::unique_ptr<qnd::publish::SettingsFTPAccounts> accounts_;
};

}  // namespace ftptest
