/*
 * Runs a Python script to read and write property lists, and builds the store under test over a
 * file in a scratch folder. The script's "types" mode prints tab-separated lines that become
 * records, and its "make" mode gets JSON on standard input. The fixture passes the store callbacks
 * that count calls and collect log lines, so tests can look at both afterwards. start() has to run
 * before store() is used.
 */
#include "customgraphs/customgraphs_fixture.h"

#include <gtest/gtest.h>

#include <QDir>

#include "support/TestSupport.h"

namespace cgtest {
namespace {

QString tool() {
    return qnd::test::sourceDir() + QStringLiteral("/tests/customgraphs/plist_tool.py");
}

}  // namespace

StoredRecords readWithPlistlib(const QString& path) {
    QByteArray out, err;
    const int rc = qnd::test::runProgram(QStringLiteral("/usr/bin/python3"),
                                         {tool(), QStringLiteral("types"), path}, {}, &out, &err);
    EXPECT_EQ(rc, 0) << "plistlib could not read " << path.toStdString() << ": "
                     << err.toStdString() << out.toStdString();
    StoredRecords records;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // A usable line holds record index, key, type and value. Others, such as the empty piece
        // after the final newline, are skipped.
        if (fields.size() != 4) continue;
        records[fields[0].toInt()][QString::fromUtf8(fields[1])] = {QString::fromUtf8(fields[2]),
                                                                    QString::fromUtf8(fields[3])};
    }
    return records;
}

void writeWithPlistlib(const QString& path, const QByteArray& json) {
    QByteArray out, err;
    const int rc = qnd::test::runProgram(QStringLiteral("/usr/bin/python3"),
                                         {tool(), QStringLiteral("make"), path}, json, &out, &err);
    ASSERT_EQ(rc, 0) << "plistlib could not write: " << err.toStdString();
}

// path is built from folder, so folder must stay declared before it in the class.
StoreFixture::StoreFixture(const QString& folderName, double now_s)
    : folder(qnd::test::makeScratchFolder(folderName)),
      path(QDir(folder).filePath(QStringLiteral("QNDCustomGraphs.plist"))),
      clock(now_s) {}

customgraphs::CustomGraphStore& StoreFixture::start() {
    // The old store is destroyed before its successor opens the same path. References from an
    // earlier start() or store() are invalid from here on.
    store_.reset();
    // The callbacks capture this, so the fixture must not move while the store lives.
    store_ = std::make_unique<customgraphs::CustomGraphStore>(
        path,
        [this] {
            ++ensureCalls;
            return true;
        },
        [this](const QString& line) { log.append(line); }, clock);
    return *store_;
}

}  // namespace cgtest
