#pragma once
// Helpers of the custom graphs tests: a store in a scratch data folder with a
// recorded log, and Python's plistlib as an independent reader and writer of the
// file.

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "customgraphs/CustomGraphStore.h"
#include "platform/Clock.h"

namespace cgtest {

/// One key of a record as plistlib read it: its type name and its value's text.
struct StoredKey {
    QString type;
    QString value;

    friend bool operator==(const StoredKey&, const StoredKey&) = default;
};
/// Record index → key → what plistlib read.
using StoredRecords = QMap<int, QMap<QString, StoredKey>>;

/// Reads the file with plistlib; fails the test when it cannot.
StoredRecords readWithPlistlib(const QString& path);
/// Writes JSON text as an XML property list with plistlib.
void writeWithPlistlib(const QString& path, const QByteArray& json);

/// A store over a file in a fresh scratch folder, with its log lines kept.
class StoreFixture {
public:
    explicit StoreFixture(const QString& folderName, double now_s = 1'700'000'000.0);
    /// Makes (or remakes) the store, reading the file as at a start.
    customgraphs::CustomGraphStore& start();
    customgraphs::CustomGraphStore& store() { return *store_; }

    QString folder;
    QString path;
    QStringList log;
    int ensureCalls = 0;
    qnd::ManualClock clock;

private:
    std::unique_ptr<customgraphs::CustomGraphStore> store_;
};

}  // namespace cgtest
