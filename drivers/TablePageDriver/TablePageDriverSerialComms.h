#pragma once
// The driver's comms: the station's page address from the user's station address,
// and the probe that says whether a station answers there. The driver has no
// serial link; the name is the one every driver's comms object carries.
//
// Thread-safety: the probe uses only local state and its own fetcher, so it may
// run on the caller's thread beside the driver thread.

#include <QString>
#include <QUrl>
#include <memory>

#include "drivers/TablePageDriver/PageFetcher.h"

namespace tablepage {

/// Reads of the page a probe or a connect makes before it gives up.
inline constexpr int kConnectAttempts = 10;

/// "http://" + the address with every "http://" (any letter case) removed + the
/// page's path.
QString stationUrl(const QString& address);

/// Up to `attempts` reads of the page at `url`, one right after the other, until
/// one brings a station page. The last failure's status otherwise (a page that
/// is not a station's is a failure too).
qnd::Status readStationPage(PageFetcher& fetcher, const QString& url, int attempts);

}  // namespace tablepage

class TablePageDriverSerialComms {
public:
    /// With the network fetcher.
    TablePageDriverSerialComms();
    /// With a fetcher of the caller's (tests).
    explicit TablePageDriverSerialComms(std::unique_ptr<tablepage::PageFetcher> fetcher);
    ~TablePageDriverSerialComms();

    /// True when the table page at the address can be read and is a station page.
    bool testForStation(const QString& address);

    tablepage::PageFetcher& fetcher() { return *fetcher_; }

private:
    std::unique_ptr<tablepage::PageFetcher> fetcher_;
};
