/*
 * Builds the page URL from a station address and reads that URL until a station page arrives.
 * testForStation() chains both steps over the fetcher the object owns, then reduces the final
 * status to a bool.
 */
#include "drivers/TablePageDriver/TablePageDriverSerialComms.h"

#include <QDebug>

#include "drivers/TablePageDriver/TablePage.h"

namespace tablepage {

QString stationUrl(const QString& address) {
    QString bare = address;
    bare.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
    return QStringLiteral("http://") + bare + QLatin1String(kPagePath);
}

qnd::Status readStationPage(PageFetcher& fetcher, const QString& url, int attempts) {
    // Returned unchanged when attempts is zero or negative, because the loop body then never runs.
    qnd::Status last = qnd::Status::ioError(QStringLiteral("No read of %1 was made.").arg(url));
    for (int i = 0; i < attempts; ++i) {
        const qnd::Result<QByteArray> page = fetcher.fetch(QUrl(url));
        if (!page.ok()) {
            last = page.status;
            continue;
        }
        if (isStationPage(pageText(page.value))) return qnd::Status::success();
        // A wrong page uses up a try like a failed fetch, and a later failure replaces this
        // message.
        last = qnd::Status::invalidData(
            QStringLiteral("The page at %1 is not a weather station's table page; check the "
                           "station's address.")
                .arg(url));
    }
    return last;
}

}  // namespace tablepage

TablePageDriverSerialComms::TablePageDriverSerialComms()
    : fetcher_(std::make_unique<tablepage::HttpPageFetcher>()) {}

// Takes ownership; the pointer must not be null, since testForStation() dereferences it unchecked.
TablePageDriverSerialComms::TablePageDriverSerialComms(
    std::unique_ptr<tablepage::PageFetcher> fetcher)
    : fetcher_(std::move(fetcher)) {}

TablePageDriverSerialComms::~TablePageDriverSerialComms() = default;

bool TablePageDriverSerialComms::testForStation(const QString& address) {
    const QString url = tablepage::stationUrl(address);
    const qnd::Status status =
        tablepage::readStationPage(*fetcher_, url, tablepage::kConnectAttempts);
    if (!status.ok()) qInfo().noquote() << "TablePageDriver: no station found:" << status.message();
    return status.ok();
}
