/*
 * Tests replacing, appending to, reading and moving aside files in real scratch folders, by
 * comparing bytes and folder listings before and after. The two replacing functions share a
 * signature, so the out-of-room check and the concurrent-reader check are written once and take
 * the function as an argument. Failures are provoked by obstacles on disk, by a file size limit or
 * by folder permissions; the limits are held in inner scopes so that later checks run without
 * them. The fixture supplies a folder and a path but makes no file, so a test that needs an old
 * file writes it first.
 */
#include "platform/SafeFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <functional>
#include <iostream>
#include <thread>

#include "store/StoreHost_fixture.h"  // file permissions that hold for root too
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

namespace safefile = qnd::safefile;
using qnd::Status;
using qnd::test::readFile;
using qnd::test::writeFile;

// Lists hidden and system entries too, so a leftover temporary file with a leading dot or a broken
// link would show up. Sorting by name lets two listings be compared directly.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

using qnd::test::FileSizeLimit;

/// writeWhole or writeRegenerated.
using Writer = Status (*)(const QString& path, const QByteArray& bytes);

/// A write that runs out of room keeps the old file and leaves nothing in the way
/// of the next one.
void expectAFailureMidwayKeepsTheOldFile(Writer write, const QString& folder, const QString& path,
                                         const QByteArray& oldBytes) {
    ASSERT_TRUE(writeFile(path, oldBytes));
    // Taken after the old file is written, so the later comparisons look for extra names beside it
    // as well as for its loss.
    const QStringList before = entries(folder);
    // 64 KiB against a limit of 4 KiB: the write is sure to start and then run out of room part of
    // the way through.
    const QByteArray newBytes(64 * 1024, 'n');
    {
        // The inner scope matters: the limit has to be gone before the same write is tried again
        // below.
        FileSizeLimit limit(4096);  // the new content stops after 4 KiB
        const Status status = write(path, newBytes);
        EXPECT_EQ(status.code(), Status::Code::IoError);
        // The message must name the file the caller asked for, not some temporary name, and give
        // the system's reason as well.
        EXPECT_TRUE(status.message().contains(path)) << status.message().toStdString();
        EXPECT_TRUE(status.message().contains(QLatin1String("File too large")))
            << status.message().toStdString();
    }
    EXPECT_EQ(readFile(path), oldBytes);
    // An equal listing means that the failed attempt left no partial file beside the old one.
    EXPECT_EQ(entries(folder), before);

    // Nothing of the failed attempt is in the way of the next one.
    ASSERT_TRUE(write(path, newBytes).ok());
    EXPECT_EQ(readFile(path), newBytes);
    EXPECT_EQ(entries(folder), before);
}

/// Readers running alongside `rounds` rewrites by each of two threads see one
/// whole version or the other.
void expectReadersSeeOnlyWholeVersions(Writer write, const QString& folder, const QString& path,
                                       int rounds) {
    // The two versions differ in both letter and length, so a mixture, a cut-off version or an
    // empty read equals neither of them.
    const QByteArray a(48 * 1024, 'a');
    const QByteArray b(24 * 1024, 'b');
    // The file must hold a whole version before the first read, or an early reader could find
    // nothing and be counted as torn.
    ASSERT_TRUE(write(path, a).ok());
    std::atomic<int> writersDone{0};
    std::atomic<int> failedWrites{0};
    // Captures the counters and the path by reference, which holds because both threads are joined
    // before this function returns.
    auto writer = [&](const QByteArray& bytes) {
        for (int i = 0; i < rounds; ++i) {
            // Failures are counted here and checked once after the joins, and the thread goes on
            // with its remaining rounds.
            if (!write(path, bytes).ok()) ++failedWrites;
        }
        // Raised after the thread's last write, so the reading loop goes on for as long as either
        // writer is at work.
        ++writersDone;
    };
    std::thread first(writer, a);
    std::thread second(writer, b);
    int reads = 0, torn = 0;
    // The second condition forces at least one read even if both writers finish before the loop
    // begins; without it the check could pass having read nothing.
    while (writersDone < 2 || reads == 0) {
        const QByteArray seen = readFile(path);
        ++reads;
        if (seen != a && seen != b) ++torn;
    }
    // Both threads must have ended before the counters and the folder are checked, and a
    // std::thread destroyed while still joinable would end the program.
    first.join();
    second.join();
    EXPECT_EQ(failedWrites, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // With two writers at once, a clash over temporary names could leave one behind; the target
    // must be the sole entry.
    EXPECT_EQ(entries(folder), QStringList{QFileInfo(path).fileName()});
}

// GoogleTest builds a new fixture object for each test, so the members below are set up afresh.
class SafeFileTest : public ::testing::Test {
protected:
    QString folder = qnd::test::makeScratchFolder(QStringLiteral("safefile"));
    // Built from folder, which must stay declared above it because members are initialized in the
    // order of declaration. Nothing is created at this path here.
    QString path = folder + QStringLiteral("/QNDCustomGraphs.plist");
    // 30 bytes repeated 40 times make 1200, well under the 4 KiB limit of the midway tests.
    QByteArray oldBytes = QByteArray("old contents, line after line\n").repeated(40);
};

TEST_F(SafeFileTest, WriteWholeReplacesTheWholeContent) {
    const struct {
        const char* name;
        QByteArray before;  // null: no file beforehand
        // The binary row gives its length of 6 explicitly, because its bytes begin with a NUL,
        // where a plain C string would end.
        QByteArray written;
    } cases[] = {
        {"new_file", QByteArray(), QByteArray("fresh\n")},
        {"longer_replaced_by_shorter", QByteArray(5000, 'x'), QByteArray("short")},
        {"shorter_replaced_by_longer", QByteArray("short"), QByteArray(70000, 'y')},
        {"emptied", QByteArray("something"), QByteArray("")},
        {"binary", QByteArray("a"), QByteArray("\0\1\2\r\n\xff", 6)},
    };
    for (const auto& c : cases) {
        // Clears what the previous row wrote, so a row without old content really starts with no
        // file.
        QFile::remove(path);
        // Asks for null rather than empty: a null array means no file, while an empty one would
        // mean an existing file with no bytes.
        if (!c.before.isNull()) {
            ASSERT_TRUE(writeFile(path, c.before)) << c.name;
        }
        const Status status = safefile::writeWhole(path, c.written);
        ASSERT_TRUE(status.ok()) << c.name << ": " << status.message().toStdString();
        EXPECT_EQ(readFile(path), c.written) << c.name;
        EXPECT_EQ(entries(folder), QStringList{QFileInfo(path).fileName()}) << c.name;
    }
}

TEST_F(SafeFileTest, WriteWholeKeepsThePermissionsOfTheOldFile) {
    ASSERT_TRUE(writeFile(path, oldBytes));
    const QFile::Permissions mode =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;  // 0640
    // QFile::permissions can also report the current user's own access in separate flags. Masking
    // with the nine owner, group and other bits leaves just what was set.
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Sets the mode explicitly, so the test does not depend on the umask under which the file was
    // made.
    ASSERT_TRUE(QFile::setPermissions(path, mode));
    ASSERT_TRUE(safefile::writeWhole(path, "not for everyone").ok());
    EXPECT_EQ(QFile::permissions(path) & modeBits, mode);
}

TEST_F(SafeFileTest, WriteWholeThatCannotStartReportsAndLeavesNoTrace) {
    const struct {
        const char* name;
        // Puts the obstacle in place and returns the path to write to. The last row returns an
        // empty path and needs no obstacle.
        std::function<QString(const QString& folder)> target;  // sets up the folder
        const char* messagePart;
    } cases[] = {
        {"folder_missing", [](const QString& f) { return f + QStringLiteral("/missing/x.plist"); },
         "No such file or directory"},
        {"target_is_a_folder",
         [](const QString& f) {
             QDir(f).mkdir(QStringLiteral("x.plist"));
             return f + QStringLiteral("/x.plist");
         },
         "x.plist"},
        {"parent_is_a_file",
         [](const QString& f) {
             writeFile(f + QStringLiteral("/plain"), "I am a file");
             return f + QStringLiteral("/plain/x.plist");
         },
         "plain/x.plist"},
        {"no_name", [](const QString&) { return QString(); }, "no file name"},
    };
    for (const auto& c : cases) {
        // A folder per row keeps one row's obstacle from affecting the next.
        const QString caseFolder = qnd::test::makeScratchFolder(QString::fromLatin1(c.name));
        const QString target = c.target(caseFolder);
        // Must come after target(), which may itself add entries; taken earlier, the obstacle
        // would look like a trace left by the failed write.
        const QStringList before = entries(caseFolder);
        const Status status = safefile::writeWhole(target, "new contents");
        EXPECT_EQ(status.code(), Status::Code::IoError) << c.name;
        EXPECT_TRUE(status.message().contains(QLatin1String(c.messagePart)))
            << c.name << ": " << status.message().toStdString();
        EXPECT_EQ(entries(caseFolder), before) << c.name;
    }
}

TEST_F(SafeFileTest, WriteWholeThatFailsMidwayKeepsTheOldFileIntact) {
    expectAFailureMidwayKeepsTheOldFile(safefile::writeWhole, folder, path, oldBytes);
}

// Readers running alongside repeated rewrites see one whole version or the other.
TEST_F(SafeFileTest, ReadersNeverSeeAPartialRewrite) {
    // 25 rounds in each of two threads make 50 rewrites while this thread reads.
    expectReadersSeeOnlyWholeVersions(safefile::writeWhole, folder, path, 25);
}

// The regenerated web output is replaced like writeWhole's files, only without
// waiting for the disk: whole content, the old file's permissions, links kept, the
// usual permissions for a new file (a web server must be able to read it).
TEST_F(SafeFileTest, WriteRegeneratedReplacesTheWholeContent) {
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // 0600, the usual mode of a private temporary file. A new file that still has it could not be
    // read by a web server running as another user.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const struct {
        const char* name;
        QByteArray before;  // null: no file beforehand
        QByteArray written;
        QFile::Permissions mode;  // of the old file; none: left as made
    } cases[] = {
        {"new_file", QByteArray(), QByteArray("<html>fresh</html>\n"), {}},
        {"longer_replaced_by_shorter", QByteArray(5000, 'x'), QByteArray("short"), {}},
        {"shorter_replaced_by_longer", QByteArray("short"), QByteArray(70000, 'y'), {}},
        {"emptied", QByteArray("something"), QByteArray(""), {}},
        {"binary", QByteArray("a"), QByteArray("\xff\xd8\0\1\r\n\xff\xd9", 8), {}},
        {"keeps_permissions", QByteArray("old"), QByteArray("new"), ownerOnly | QFile::ReadGroup},
    };
    for (const auto& c : cases) {
        QFile::remove(path);
        if (!c.before.isNull()) {
            ASSERT_TRUE(writeFile(path, c.before)) << c.name;
            if (c.mode) {
                ASSERT_TRUE(QFile::setPermissions(path, c.mode)) << c.name;
            }
        }
        // Read before the write, since afterwards the old file's mode could no longer be told from
        // the new one. For a row without an old file the value is not used.
        const QFile::Permissions expected = c.mode ? c.mode : QFile::permissions(path) & modeBits;
        const Status status = safefile::writeRegenerated(path, c.written);
        ASSERT_TRUE(status.ok()) << c.name << ": " << status.message().toStdString();
        EXPECT_EQ(readFile(path), c.written) << c.name;
        EXPECT_EQ(entries(folder), QStringList{QFileInfo(path).fileName()}) << c.name;
        if (!c.before.isNull()) {
            EXPECT_EQ(QFile::permissions(path) & modeBits, expected) << c.name;
        } else {
            // Not a private temporary file's permissions: others may read it.
            EXPECT_NE(QFile::permissions(path) & modeBits, ownerOnly) << c.name;
        }
    }

    // A link in the output folder stays a link; the file it names gets the bytes.
    const QString real = folder + QStringLiteral("/real.jpg");
    const QString link = folder + QStringLiteral("/link.jpg");
    ASSERT_TRUE(writeFile(real, "old picture"));
    // QFile::link makes the second path a link that points to the first.
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(safefile::writeRegenerated(link, "new picture").ok());
    // Both checks are needed: renaming a new file over the link would put the right bytes at that
    // path, but would turn the link into a plain file and leave real.jpg with the old picture.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), QByteArray("new picture"));
}

TEST_F(SafeFileTest, WriteRegeneratedThatFailsKeepsTheOldFileAndLeavesNoTrace) {
    const struct {
        const char* name;
        std::function<QString(const QString& folder)> target;  // sets up the folder
        const char* messagePart;
        // Set just for the row that relies on folder permissions; the other rows leave it out and
        // get false.
        bool dropRootPermissions = false;
    } cases[] = {
        {"folder_missing", [](const QString& f) { return f + QStringLiteral("/missing/x.jpg"); },
         "No such file or directory"},
        {"target_is_a_folder",
         [](const QString& f) {
             QDir(f).mkdir(QStringLiteral("x.jpg"));
             return f + QStringLiteral("/x.jpg");
         },
         "folder"},
        {"parent_is_a_file",
         [](const QString& f) {
             writeFile(f + QStringLiteral("/plain"), "I am a file");
             return f + QStringLiteral("/plain/x.jpg");
         },
         "plain/x.jpg"},
        {"no_name", [](const QString&) { return QString(); }, "no file name"},
        {"folder_not_writable",
         [](const QString& f) {
             const QString sub = f + QStringLiteral("/locked");
             QDir(f).mkdir(QStringLiteral("locked"));
             writeFile(sub + QStringLiteral("/x.jpg"), "old picture");
             // Read and execute without write: the folder can be listed and its file read, but no
             // entry can be added or replaced. The old picture has to be written before this.
             QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
             return sub + QStringLiteral("/x.jpg");
         },
         "Permission denied", true},
    };
    for (const auto& c : cases) {
        const QString caseFolder = qnd::test::makeScratchFolder(QString::fromLatin1(c.name));
        const QString target = c.target(caseFolder);
        // The listing is taken where the target lies, which for the locked row is the subfolder
        // and not the row's own folder.
        const QString targetFolder = QFileInfo(target).path();
        const QStringList before = entries(targetFolder);
        // Kept to compare after the failure; in the locked row this is the old picture.
        const QByteArray oldContent = readFile(target);
        Status status;
        {
            // Lives in this inner scope so that it covers the probe and the write, and has ended
            // before the clean-up and the checks below.
            storetest::ScopedFilePermissions enforced;
            // If a file can still be created in the locked folder, permissions are not enforced
            // here and the expected error cannot occur, so the row is skipped instead of failing.
            // The flag is tested first, so the other rows create no probe file.
            if (QFile probe(targetFolder + QStringLiteral("/probe"));
                c.dropRootPermissions && probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                // The skipped row leaves the loop early and misses the restore further down, so it
                // gives the folder its write permission back here.
                QFile::setPermissions(targetFolder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                std::cout << "[  SKIPPED ] " << c.name << ": file permissions do not hold here\n";
                continue;
            }
            status = safefile::writeRegenerated(target, "new contents");
        }
        // Makes the locked folder writable again before the checks, so that it can be removed
        // later even if one of them fails.
        QFile::setPermissions(targetFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(status.code(), Status::Code::IoError) << c.name;
        EXPECT_TRUE(status.message().contains(QLatin1String(c.messagePart)))
            << c.name << ": " << status.message().toStdString();
        EXPECT_EQ(entries(targetFolder), before) << c.name;
        // The listing shows names alone; this shows that the file behind the name kept its bytes.
        EXPECT_EQ(readFile(target), oldContent) << c.name;
    }
}

TEST_F(SafeFileTest, WriteRegeneratedThatFailsMidwayKeepsTheOldFileIntact) {
    expectAFailureMidwayKeepsTheOldFile(safefile::writeRegenerated, folder, path, oldBytes);
}

// Readers alongside repeated regenerations (an uploader, a web server) see one
// whole version or the other.
TEST_F(SafeFileTest, ReadersNeverSeeAPartialRegeneration) {
    // 50 rounds in each of two threads make 100 rewrites.
    expectReadersSeeOnlyWholeVersions(safefile::writeRegenerated, folder, path, 50);
}

TEST_F(SafeFileTest, AppendAddsToTheEnd) {
    const struct {
        const char* name;
        // Null means that append has to create the file. In the row with nothing to add, appending
        // no bytes must succeed and leave the file as it was.
        QByteArray before;  // null: no file beforehand
        QByteArray appended;
        QByteArray after;
    } cases[] = {
        {"creates_the_file", QByteArray(), "first\n", "first\n"},
        {"adds_after_existing", "one\n", "two\n", "one\ntwo\n"},
        {"nothing_to_add", "one\n", "", "one\n"},
        {"large", "x", QByteArray(100000, 'z'), "x" + QByteArray(100000, 'z')},
    };
    for (const auto& c : cases) {
        QFile::remove(path);
        if (!c.before.isNull()) {
            ASSERT_TRUE(writeFile(path, c.before)) << c.name;
        }
        const Status status = safefile::append(path, c.appended);
        ASSERT_TRUE(status.ok()) << c.name << ": " << status.message().toStdString();
        EXPECT_EQ(readFile(path), c.after) << c.name;
    }
}

TEST_F(SafeFileTest, AppendThatCannotOpenIsReported) {
    const QString missing = folder + QStringLiteral("/missing/log.txt");
    // A missing file is created by append, but a missing folder is not: that is an error, and it
    // names the full path.
    const Status inMissingFolder = safefile::append(missing, "line\n");
    EXPECT_EQ(inMissingFolder.code(), Status::Code::IoError);
    EXPECT_TRUE(inMissingFolder.message().contains(missing))
        << inMissingFolder.message().toStdString();

    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("adir")));
    const Status onFolder = safefile::append(folder + QStringLiteral("/adir"), "line\n");
    EXPECT_EQ(onFolder.code(), Status::Code::IoError);
    EXPECT_TRUE(onFolder.message().contains(QLatin1String("folder")))
        << onFolder.message().toStdString();
}

TEST_F(SafeFileTest, AppendThatStopsShortIsUndone) {
    ASSERT_TRUE(writeFile(path, oldBytes));
    {
        // 1200 old bytes plus 100 give a limit of 1300, so the first 100 bytes of the 5000-byte
        // record fit before the write stops.
        FileSizeLimit limit(oldBytes.size() + 100);  // room for part of the record only
        const Status status = safefile::append(path, QByteArray(5000, 'r'));
        EXPECT_EQ(status.code(), Status::Code::IoError);
        EXPECT_TRUE(status.message().contains(QLatin1String("File too large")))
            << status.message().toStdString();
    }
    // Those 100 bytes must be gone again. Otherwise the file would end in half a record, and the
    // next append would join on to it.
    EXPECT_EQ(readFile(path), oldBytes);
}

TEST_F(SafeFileTest, ReadWholeTellsMissingFromUnreadable) {
    ASSERT_TRUE(writeFile(path, oldBytes));
    const qnd::Result<QByteArray> present = safefile::readWhole(path);
    ASSERT_TRUE(present.ok());
    EXPECT_EQ(present.value, oldBytes);

    // A missing file gets a status of its own, so a caller can treat it as not there yet while
    // still reporting a file it could not read.
    const qnd::Result<QByteArray> missing = safefile::readWhole(folder + QStringLiteral("/nope"));
    EXPECT_TRUE(missing.status.isNotFound());
    EXPECT_TRUE(missing.value.isEmpty());

    // A path that exists but cannot be read as a file must give IoError and not pass for a missing
    // one.
    const qnd::Result<QByteArray> aFolder = safefile::readWhole(folder);
    EXPECT_EQ(aFolder.status.code(), Status::Code::IoError);
    EXPECT_TRUE(aFolder.status.message().contains(QLatin1String("folder")));
}

// Earlier evidence is never replaced: the bad file takes the first free name.
TEST_F(SafeFileTest, MoveAsideKeepsEveryEarlierBadFile) {
    const struct {
        const char* name;
        // The first free name is taken, counting from ".bad" without a number. With ".bad" and
        // ".bad.2" present the file gets ".bad.1", and with just ".bad.1" present it gets ".bad".
        QStringList existing;  // suffixes already present
        const char* expected;  // suffix the bad file gets
    } cases[] = {
        {"first_time", {}, ".bad"},
        {"bad_taken", {".bad"}, ".bad.1"},
        {"two_taken", {".bad", ".bad.1"}, ".bad.2"},
        {"gap_is_used", {".bad", ".bad.2"}, ".bad.1"},
        {"only_numbered_taken", {".bad.1"}, ".bad"},
    };
    for (const auto& c : cases) {
        const QString caseFolder = qnd::test::makeScratchFolder(QString::fromLatin1(c.name));
        const QString bad = caseFolder + QStringLiteral("/QND rules.plist");
        ASSERT_TRUE(writeFile(bad, "damaged"));
        for (const QString& suffix : c.existing) {
            // Each earlier file holds its own suffix as content, so an overwritten or renamed one
            // shows up in the loop at the end.
            ASSERT_TRUE(writeFile(bad + suffix, "evidence " + suffix.toLatin1()));
        }
        const qnd::Result<QString> moved = safefile::moveAside(bad);
        ASSERT_TRUE(moved.ok()) << c.name << ": " << moved.status.message().toStdString();
        EXPECT_EQ(moved.value, bad + QLatin1String(c.expected)) << c.name;
        // The file must be moved and not copied, which leaves the original name free for a new
        // one.
        EXPECT_FALSE(QFileInfo::exists(bad)) << c.name;
        EXPECT_EQ(readFile(moved.value), QByteArray("damaged")) << c.name;
        for (const QString& suffix : c.existing) {
            EXPECT_EQ(readFile(bad + suffix), "evidence " + suffix.toLatin1()) << c.name;
        }
    }
}

TEST_F(SafeFileTest, MoveAsideOfAMissingFileIsReported) {
    const qnd::Result<QString> moved = safefile::moveAside(path);
    EXPECT_TRUE(moved.status.isNotFound());
    EXPECT_TRUE(moved.value.isEmpty());
    // The failed call must not create an empty ".bad" file either.
    EXPECT_TRUE(entries(folder).isEmpty());
}

}  // namespace
