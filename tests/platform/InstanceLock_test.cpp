// One running copy per home: the lock held by one copy refuses a second and names
// the holder, the second's request to come forward reaches the holder, a lock left
// by a process that is gone is taken over, another home has its own lock, and the
// lock says when it had to make the data folder.

#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <atomic>
#include <thread>

#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace {

TEST(InstanceLock, ASecondCopyIsRefusedAndItsRequestReachesTheFirst) {
    qnd::test::ScopedHome home(qnd::test::makeScratchFolder(QStringLiteral("lock-home")));
    qnd::InstanceLock first(QStringLiteral("QND2"));
    const qnd::Result<bool> taken = first.acquire();
    ASSERT_TRUE(taken.ok()) << taken.status.message().toStdString();
    ASSERT_TRUE(taken.value);
    EXPECT_TRUE(QFile::exists(qnd::paths::dataFolder() + QStringLiteral("/QND2.lock")));
    // A fresh home: the data folder was made for the lock, which the program must hear.
    EXPECT_TRUE(first.madeDataFolder());
    int comeForward = 0;
    ASSERT_TRUE(first.listen([&] { ++comeForward; }).ok());

    qnd::InstanceLock second(QStringLiteral("QND2"));
    const qnd::Result<bool> refused = second.acquire();
    ASSERT_TRUE(refused.ok()) << refused.status.message().toStdString();
    EXPECT_FALSE(refused.value);
    EXPECT_EQ(second.holderPid(), QCoreApplication::applicationPid());
    EXPECT_FALSE(second.madeDataFolder());

    // The request waits for the holder's answer: it is asked from another thread
    // while this one runs the holder's event loop.
    std::atomic<int> answered{-1};
    std::thread asker([&] { answered.store(second.askHolderToComeForward(20000) ? 1 : 0); });
    ASSERT_TRUE(qnd::test::waitUntil([&] { return answered.load() >= 0; }));
    asker.join();
    EXPECT_EQ(answered.load(), 1);
    EXPECT_EQ(comeForward, 1);
}

TEST(InstanceLock, ALockLeftByAProcessThatIsGoneIsTakenOver) {
    qnd::test::ScopedHome home(qnd::test::makeScratchFolder(QStringLiteral("stale-home")));
    // A process that has ended: its number names no running process.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    ASSERT_TRUE(qnd::test::writeFile(
        qnd::InstanceLock::lockFilePath(QStringLiteral("QND2")),
        QByteArray::number(pid) + "\nQND2\n" + QSysInfo::machineHostName().toUtf8() + '\n'));

    qnd::InstanceLock lock(QStringLiteral("QND2"));
    const qnd::Result<bool> taken = lock.acquire();
    ASSERT_TRUE(taken.ok()) << taken.status.message().toStdString();
    EXPECT_TRUE(taken.value);
    EXPECT_FALSE(lock.madeDataFolder()) << "the crashed copy's data folder was there";
    EXPECT_TRUE(qnd::test::readFile(lock.lockFilePath())
                    .startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
}

TEST(InstanceLock, EachHomeHasItsOwnLockAndSocket) {
    QString firstName;
    qnd::InstanceLock first(QStringLiteral("QND2"));
    {
        qnd::test::ScopedHome home(qnd::test::makeScratchFolder(QStringLiteral("home-a")));
        ASSERT_TRUE(first.acquire().value);
        firstName = first.serverName();
    }
    qnd::test::ScopedHome home(qnd::test::makeScratchFolder(QStringLiteral("home-b")));
    qnd::InstanceLock second(QStringLiteral("QND2"));
    EXPECT_TRUE(second.acquire().value);
    EXPECT_NE(second.serverName(), firstName);
}

TEST(InstanceLock, ADataFolderThatCannotBeMadeIsAFailureThatSaysWhere) {
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("blocked-home"));
    // A file where the Library folder should be.
    ASSERT_TRUE(qnd::test::writeFile(home + QStringLiteral("/Library"), QByteArray("x")));
    qnd::test::ScopedHome scoped(home);
    qnd::InstanceLock lock(QStringLiteral("QND2"));
    const qnd::Result<bool> taken = lock.acquire();
    EXPECT_FALSE(taken.ok());
    EXPECT_TRUE(taken.status.message().contains(qnd::paths::dataFolder()))
        << taken.status.message().toStdString();
}

}  // namespace
