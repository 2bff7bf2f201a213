// Files read from folders the program walks: regular files come back whole; pipes,
// devices, folders and oversize files are refused at once with a reason, and a
// missing file is told apart.

#include "platform/InputFile.h"

#include <gtest/gtest.h>

#include <QFile>

#include "support/CaseNames.h"
#include "support/HostileEntries.h"
#include "support/TestSupport.h"

namespace {

using qnd::Status;
namespace inputfile = qnd::inputfile;
using qnd::test::PrintTo;

// Size limit in bytes given to both calls under test. The expected reasons in kCases spell out
// "1000 bytes", so a new value here needs those texts changed too.
constexpr qint64 kLimit = 1000;

// One row of the table. `make` is a plain function pointer, so its lambdas can't capture; it
// creates the entry only when the test body calls it, not while the table is being built.
struct Case {
    const char* name;
    QString (*make)(const QString& folder);  ///< the path to read
    Status::Code code;
    const char* reason;  ///< in the message; empty for success
};

// The counter gives each call in this process a new name: inputfile-1, then inputfile-2. Cases
// therefore don't meet each other's files.
QString folderOf() {
    static int n = 0;
    return qnd::test::makeScratchFolder(QStringLiteral("inputfile-%1").arg(++n));
}

// `which` is a position in the helper's list, and the cases rely on its order: 0 the pipe, 1 the
// link to /dev/zero, 2 the oversize file, requested at 5 * 1000 = 5000 bytes.
QString hostile(const QString& folder, int which) {
    const qnd::test::HostileEntries made =
        qnd::test::makeHostileEntries(folder, QStringLiteral("page.htm"), 5 * kLimit);
    return made.all().value(which);
}

const Case kCases[] = {
    {"RegularFile",
     [](const QString& f) {
         qnd::test::writeFile(f + QStringLiteral("/a.htm"), "<p>");
         return f + QStringLiteral("/a.htm");
     },
     Status::Code::Ok, ""},
    {"ExactlyTheLimit",
     [](const QString& f) {
         // The limit is inclusive: 1000 bytes pass here, while OneByteOver expects 1001 to be
         // refused.
         qnd::test::writeFile(f + QStringLiteral("/a.bin"), QByteArray(kLimit, 'x'));
         return f + QStringLiteral("/a.bin");
     },
     Status::Code::Ok, ""},
    {"LinkToARegularFile",
     [](const QString& f) {
         qnd::test::writeFile(f + QStringLiteral("/real.htm"), "<p>");
         QFile::link(f + QStringLiteral("/real.htm"), f + QStringLiteral("/link.htm"));
         return f + QStringLiteral("/link.htm");
     },
     Status::Code::Ok, ""},
    {"NamedPipe", [](const QString& f) { return hostile(f, 0); }, Status::Code::InvalidData,
     "it is a named pipe, not a regular file"},
    {"LinkToDevZero", [](const QString& f) { return hostile(f, 1); }, Status::Code::InvalidData,
     "it is a character device, not a regular file"},
    {"Oversize", [](const QString& f) { return hostile(f, 2); }, Status::Code::InvalidData,
     "it is larger than the 1000 bytes such a file may be"},
    {"OneByteOver",
     [](const QString& f) {
         qnd::test::writeFile(f + QStringLiteral("/a.bin"), QByteArray(kLimit + 1, 'x'));
         return f + QStringLiteral("/a.bin");
     },
     Status::Code::InvalidData, "larger than the 1000 bytes"},
    {"Folder", [](const QString& f) { return f; }, Status::Code::InvalidData,
     "it is a folder, not a regular file"},
    {"Missing", [](const QString& f) { return f + QStringLiteral("/nope.htm"); },
     Status::Code::NotFound, "there is no such file"},
    {"BrokenLink",
     [](const QString& f) {
         // The target is never created, so the link dangles and must be reported just like a
         // missing path.
         QFile::link(f + QStringLiteral("/gone"), f + QStringLiteral("/broken.htm"));
         return f + QStringLiteral("/broken.htm");
     },
     Status::Code::NotFound, "there is no such file"},
};

class InputFileTest : public ::testing::TestWithParam<Case> {};

// A pipe with no writer would keep a plain open waiting for good, and /dev/zero
// would be read until memory ran out: both must come back at once, refused.
TEST_P(InputFileTest, ReadsRegularFilesOnlyAndSaysWhyNot) {
    const Case& c = GetParam();
    const QString path = c.make(folderOf());
    // Stops a case whose entry has no path before the empty string reaches the calls below.
    ASSERT_FALSE(path.isEmpty());

    // Reading and checking get the same path and limit, and must agree on the code.
    const qnd::Result<QByteArray> read = inputfile::read(path, kLimit);
    const Status checked = inputfile::check(path, kLimit);
    EXPECT_EQ(read.status.code(), c.code) << read.status.message().toStdString();
    EXPECT_EQ(checked.code(), c.code) << checked.message().toStdString();
    if (c.code == Status::Code::Ok) {
        EXPECT_EQ(read.value, qnd::test::readFile(path));
        return;
    }
    EXPECT_TRUE(read.value.isEmpty());
    // Each refusal must name the path as it was passed in, so for a link the link's own path,
    // along with the reason. The reason is matched as a part of the message, so a row may give
    // only a fragment.
    for (const QString& message : {read.status.message(), checked.message()}) {
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
    }
}

// Row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Entries, InputFileTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
