#pragma once
// The seam between the web cam controller, which keeps the current picture and
// the request flags, and the overlay and file writer, which turns a picture into
// the web cam JPEGs. The controller owns one writer and calls it from its save
// tick and its preview drawing.
//
// Thread-safety: main thread only.

#include <QImage>

namespace qnd::webcam {

/// The consumers waiting for files. A flag stays set until its files exist.
struct SaveRequests {
    bool simpleWeb = false;       ///< webcam.jpg
    bool weatherService = false;  ///< image.jpg (also switches the overlay to its own layout)
    bool movie = false;           ///< webcamForMovie.jpg and webcamForPicture.jpg
    bool customWeb = false;       ///< webcam.jpg and the custom pages' sizes
    [[nodiscard]] bool any() const { return simpleWeb || weatherService || movie || customWeb; }
    friend bool operator==(const SaveRequests&, const SaveRequests&) = default;
};

/// What the overlay needs to know about the picture besides its pixels.
struct PictureState {
    int sourceError = 0;              ///< 0 picture, 1 no video, 2 local file, 3 remote file
    bool resizingInProgress = false;  ///< no overlay at all while the window is resized
};

class WebCamPictureSink {
public:
    virtual ~WebCamPictureSink() = default;
    /// Writes the files `requests` ask for from `picture` (null: nothing is written)
    /// and returns the requests still pending: the weather-service one stays set
    /// when its file could not be produced.
    [[nodiscard]] virtual SaveRequests save(const SaveRequests& requests, const QImage& picture,
                                            const PictureState& state) = 0;
    /// Draws the overlay into `picture` at its size, as the files show it with
    /// `weatherServicePending` deciding the layout (the preview passes the
    /// current flag).
    virtual void addOverlay(QImage& picture, const PictureState& state,
                            bool weatherServicePending) = 0;
    /// Re-reads the overlay settings (the preferences changed them).
    virtual void setOverlayAttributes() = 0;
};

}  // namespace qnd::webcam
