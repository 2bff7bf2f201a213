#pragma once
// The imagery service: fetches each location's satellite or radar picture through
// the location's imagery fetcher (request 111), receives the bytes (reply 112),
// keeps every picture in the location's store, and makes the new pictures of the
// chosen location the desktop picture.
//
// The desktop picture goes through a TIFF file of its own: the temporary folder
// webPath/QNDTemp/ holds only the last one, under a new name each time.
//
// Thread-safety: main thread only. The fetchers are reached through their ports.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <array>

class DesktopPictureSetter;
class ImageryHost;

namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

class QNDImagery {
public:
    /// Seconds between fetches, by the position of a location's update-rate menu.
    static constexpr std::array<int, 8> update_rate{900,   1800,  3600,  7200,
                                                    14400, 28800, 43200, 86400};

    QNDImagery(ImageryHost& host, DesktopPictureSetter& desktop, qnd::Defaults& settings,
               qnd::Clock& clock);

    /// The location's (0..2) interval from its imageryUpdateMenu; 900 for any other.
    int getImageryUpdateRateInSeconds(int location) const;
    /// Fetches the picture at the location's imageryURL, when its imagery is on.
    void fetchImageryForLocation(int location);
    /// Sends one fetch request to the location's fetcher.
    void fetchAndStoreImage(const QUrl& url, int location);
    /// A fetcher's bytes: stored when they are a picture, else dropped.
    void imageryIsReady(const QByteArray& bytes, int location);
    /// Makes the picture the desktop picture.
    void setDesktopPicture(const QImage& picture);
    /// Makes the location's newest stored picture (or "noimage.jpg") the desktop picture.
    void directSetDesktopImage(int location);
    /// Deletes every file below `folder`.
    static void deleteAllFilesAt(const QString& folder);
    /// The temporary desktop picture folder, ending in "/".
    QString desktopPictureFolder() const;

private:
    ImageryHost& host_;
    DesktopPictureSetter& desktop_;
    qnd::Defaults& settings_;
    qnd::Clock& clock_;
};
