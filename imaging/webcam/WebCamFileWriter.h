#pragma once
// The web cam files in the web folder, which the uploads, the web pages and the
// daily movie read by name. One save writes, in this order:
//   image.jpg             main size, weather-service layout, at most 130000 bytes
//   webcamForMovie.jpg    movie size                      } the movie's request
//   webcamForPicture.jpg  main size (the movie's bytes when the sizes are equal)
//   webcam.jpg            main size            the simple or the custom pages' request
//   webcam320/640/800/1280.jpg   those the custom pages use (1280 × 1024 box)
// Each is the picture scaled to fit its size with its aspect kept, with the
// overlay drawn at that size, and each replaces the old file whole: a reader sees
// the old file or the new one. The sizes (webCamSizeMenu, WebCamMovieSizeMenu)
// are read at every save; the overlay settings when setOverlayAttributes() is
// called (and at construction), the wind units at every save and by
// refreshWindUnits().
//
// Thread-safety: main thread only.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "imaging/webcam/WebCamOverlay.h"
#include "imaging/webcam/WebCamPictureSink.h"

namespace qnd {
class Defaults;
}

namespace qnd::webcam {

class WebCamFilesHost;

class WebCamFileWriter final : public WebCamPictureSink {
public:
    /// Both must outlive the writer.
    WebCamFileWriter(WebCamFilesHost& host, qnd::Defaults& defaults);

    SaveRequests save(const SaveRequests& requests, const QImage& picture,
                      const PictureState& state) override;
    void addOverlay(QImage& picture, const PictureState& state,
                    bool weatherServicePending) override;

    /// Re-reads the overlay settings but the wind units.
    void setOverlayAttributes() override;
    /// Copies winddirectionUnitsMenu for the overlay (the controller's save tick).
    void refreshWindUnits();
    const OverlaySettings& overlaySettings() const { return overlay_; }

    /// The picture as JPEG fitted into `box`, with or without the overlay, within
    /// `maxBytes` (0: no limit); empty without a picture.
    QByteArray getAsJPEG(const QImage& picture, QSize box, bool wantOverlay, qint64 maxBytes,
                         const PictureState& state, bool weatherServicePending);
    /// Writes `bytes` as the web folder's `name`, making the folder when needed;
    /// false, with a log line, when it cannot.
    bool saveFile(const QByteArray& bytes, const QString& name);

private:
    WebCamFilesHost& host_;
    qnd::Defaults& defaults_;
    OverlaySettings overlay_;
};

}  // namespace qnd::webcam
