#pragma once
// The table-page driver without a network: a page fetcher the test scripts, a
// host that records, and a manual clock.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "drivers/TablePageDriver/PageFetcher.h"
#include "drivers/TablePageDriver/TablePageDriver.h"
#include "platform/Clock.h"
#include "support/FakeStationHost.h"

namespace qnd::test {

/// Answers every read with the page set last, or fails it.
class ScriptedPageFetcher final : public tablepage::PageFetcher {
public:
    qnd::Result<QByteArray> fetch(const QUrl& url) override {
        ++reads;
        last_url = url.toString();
        const std::optional<QByteArray> answer = page;
        // The page is the one of when it was asked for, whatever happens before it is read.
        if (while_read) while_read(reads);
        if (!answer)
            return {qnd::Status::ioError(QStringLiteral("no answer from %1").arg(last_url))};
        return {qnd::Status::success(), *answer};
    }

    std::optional<QByteArray> page;
    /// Run inside each read (its number from 1) after the page is taken and before it
    /// is handed over: a test moves its clock there, as a stop of the program would.
    std::function<void(int read)> while_read;
    int reads = 0;
    QString last_url;
};

using Rows = QList<QPair<QString, QString>>;

/// The rows of a plausible station page with some values replaced or added.
Rows stationRows(const Rows& changes = {});
/// The same rows without `key`.
Rows withoutKey(Rows rows, const QString& key);
QByteArray pageOf(const Rows& rows);

class TablePageDriverTest : public ::testing::Test {
protected:
    static constexpr double kStart_s = 1.7e9;

    void SetUp() override { makeDriver(); }

    /// A new driver (as a new start of the program), on the same host and clock.
    void makeDriver();

    /// Connects the driver to a station serving `rows` and runs prepareToRun().
    void connectTo(const Rows& rows);
    /// The page every later read answers.
    void serve(const Rows& rows) { fetcher->page = pageOf(rows); }
    /// The station stops answering.
    void silence() { fetcher->page.reset(); }
    /// One cycle `seconds` after the last.
    void cycle(double seconds = 3.0);

    ChannelData channel(int index) const { return driver->getChannelData(index); }

    FakeStationHost host;
    ManualClock clock{kStart_s};
    ScriptedPageFetcher* fetcher = nullptr;  // owned by the driver
    std::unique_ptr<TablePageDriver> driver;
};

}  // namespace qnd::test
