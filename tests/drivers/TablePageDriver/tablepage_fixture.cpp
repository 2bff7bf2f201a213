/*
 * Turns lists of key and value rows into station pages and runs a TablePageDriver on them without
 * a network. makeDriver() ties the driver to the scripted fetcher, the manual clock and the
 * recording host; connectTo() then has to succeed before cycle() gives meaningful readings. All of
 * them share the fixture's one fetcher, whose page the next read answers.
 */
#include "drivers/TablePageDriver/tablepage_fixture.h"

#include "peers/TablePageServer.h"

namespace qnd::test {

// Keys match exactly, letter case included: a known key keeps its place and gets the new value, an
// unknown one goes to the end.
Rows stationRows(const Rows& changes) {
    Rows rows = TablePageServer::defaultRows();
    for (const auto& [key, value] : changes) {
        bool found = false;
        for (auto& row : rows) {
            if (row.first == key) {
                row.second = value;
                found = true;
            }
        }
        if (!found) rows.append({key, value});
    }
    return rows;
}

Rows withoutKey(Rows rows, const QString& key) {
    rows.removeIf([&](const QPair<QString, QString>& r) { return r.first == key; });
    return rows;
}

QByteArray pageOf(const Rows& rows) {
    return TablePageServer::page(rows);
}

void TablePageDriverTest::makeDriver() {
    auto scripted = std::make_unique<ScriptedPageFetcher>();
    // Taken before the move, which leaves `scripted` null. The driver owns the fetcher, so this
    // pointer is good only as long as that driver.
    fetcher = scripted.get();
    driver = std::make_unique<TablePageDriver>(std::move(scripted));
    driver->setClock(&clock);
    // Cleared before initWithQND(), so a test finds the initialising line first in the log.
    host.logs.clear();
    host.formulas = FakeStationHost::Formulas::Simple;
    driver->initWithQND(&host);
}

void TablePageDriverTest::connectTo(const Rows& rows) {
    serve(rows);
    // A failure here returns from connectTo() only; the calling test goes on with a driver that
    // was not prepared.
    ASSERT_EQ(driver->initialiseComms(QStringLiteral("127.0.0.1:8080")), 1);
    driver->prepareToRun();
}

void TablePageDriverTest::cycle(double seconds) {
    // The clock moves first, so the update sees the new time.
    clock.advance(seconds);
    driver->updateData();
}

}  // namespace qnd::test
