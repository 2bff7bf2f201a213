// The last-upload file: a time comes back exactly as it was written (a present-day
// time in single precision would move by up to two minutes); a missing file and a
// file without the time are told apart.

#include "publish/weatherservice/LastUpload.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

using namespace qnd::publish::weatherservice;

// Writes times with writeLastUploadTime() and reads them back with readLastUploadTime(), comparing
// for equality and not nearness, so the file must carry enough digits to rebuild the same double.
// The other tests fix the file's place under the home folder and the status code for each way a
// read can fail.
TEST(LastUpload, TimeComesBackExactly) {
    const QString path =
        qnd::test::makeScratchFolder(QStringLiteral("last")) + QStringLiteral("/last.plist");
    // Near 1.7e9 a float can only step by 128 seconds, which is what the fractions would expose.
    // The last value lies beyond 2^31, so signed 32-bit seconds would fail too. All go to one
    // path, so each write must replace the one before.
    for (const double time_s : {1700000123.456, 1700000000.0, 4102444799.999}) {
        ASSERT_TRUE(writeLastUploadTime(path, time_s).ok());
        const qnd::Result<double> read = readLastUploadTime(path);
        ASSERT_TRUE(read.ok()) << read.status.message().toStdString();
        EXPECT_EQ(read.value, time_s);
    }
}

TEST(LastUpload, FileLivesInTheTemporaryFolderOfApplicationSupport) {
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("last-home"));
    // Has to be in place before lastUploadFile() is called, as the path is built from the home
    // folder.
    const qnd::test::ScopedHome scoped(home);
    EXPECT_EQ(lastUploadFile(), home + QStringLiteral("/Library/Application Support/QNDTemp/"
                                                      "QNDLastWundergroundUpload.plist"));
}

TEST(LastUpload, MissingAndDamagedFilesAreToldApart) {
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("last-bad"));
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
        qnd::Status::Code code;
    };
    // Only an absent file is NotFound. A file that is there but gives no number is InvalidData,
    // and the text "5" is not converted to one.
    const Case cases[] = {
        {"no file", nullptr, qnd::Status::Code::NotFound},
        {"not a property list", "garbage", qnd::Status::Code::InvalidData},
        {"no time in it",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>other</key><real>5</real></dict></plist>\n",
         qnd::Status::Code::InvalidData},
        {"a time that is text",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>lastUploadTime</key><string>5</string></dict></plist>\n",
         qnd::Status::Code::InvalidData},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own name, so the "no file" case cannot find a file left by another.
        const QString path = folder + QStringLiteral("/f%1.plist").arg(++n);
        if (c.bytes) {
            ASSERT_TRUE(qnd::test::writeFile(path, c.bytes));
        }
        EXPECT_EQ(readLastUploadTime(path).status.code(), c.code);
    }
}

}  // namespace
