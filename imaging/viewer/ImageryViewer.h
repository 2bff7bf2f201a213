#pragma once
// The imagery viewer's behaviour, apart from its window. Without animation it shows
// the selected location's picture for the time the built-in graphs are scrolled to,
// captioned with the location and that time (the location alone where no stored
// picture answers); with a span chosen it loops through
// the span's pictures on the clock service's imagery animation timer (see
// ImageryAnimation.h). Where no stored picture answers, the colour-bars picture is
// shown when showColourBars is set, else the shown picture stays.
//
// The settings it keeps: imageryLocation (the location shown), animationlength (the
// span menu's position), animationspeed (the speed control's value), and
// ImageViewerWinOpen, cleared when the window closes. showColourBars is read at
// every picture.
//
// The object lives for the run: closing the window stops the animation and keeps the
// loop's state for the next showing.
//
// Thread-safety: none; the main thread only.

#include <QImage>
#include <QString>

#include "imaging/viewer/ImageryAnimation.h"

class ImageryViewerHost;

namespace qnd {
class Defaults;
}

/// What the viewer changes on its window.
class ImageryViewerView {
public:
    virtual ~ImageryViewerView() = default;
    virtual void showPicture(const QImage& picture) = 0;
    virtual void showCaption(const QString& caption) = 0;
    /// Selects the location's button (0..2) without acting on it.
    virtual void selectLocation(int location) = 0;
    /// Stops the busy indicator (the pictures' index is built).
    virtual void stopSpinner() = 0;
};

class ImageryViewer {
public:
    static constexpr int kLocations = 3;

    /// `host` and `settings` must outlive the viewer. The span menu's position and
    /// the speed value are read from the settings; nothing is shown yet.
    ImageryViewer(ImageryViewerHost& host, qnd::Defaults& settings, QImage colourBars);
    ~ImageryViewer();
    ImageryViewer(const ImageryViewer&) = delete;
    ImageryViewer& operator=(const ImageryViewer&) = delete;

    /// The window that shows it; null for none.
    void setView(ImageryViewerView* view);

    /// Shows the stored location's picture at the graphs' scroll position.
    void forceRedraw();
    /// Applies the span and the speed as they stand (the window was shown).
    void startAnimationOnWindowOpen();
    /// The location buttons: shows that location at the graphs' scroll position.
    void changeImage(int location);
    /// The span menu: position 0 stops the animation, any other starts it from its
    /// span (the last position, a span of 0 minutes, loops on the newest picture).
    void setAnimationLength(int spanIndex);
    /// The speed control (1..5): a new interval; a running loop keeps its position.
    void setAnimationSpeed(double speedValue);
    /// One tick of the animation timer.
    void animationUpdate();
    void stopAnimation();
    /// The window closes: ImageViewerWinOpen is cleared and the animation stops.
    void windowClosing();
    void stopSpinner();

    // What it stands at, for the window and the tests.
    int spanIndex() const { return spanIndex_; }
    double speedValue() const { return speedValue_; }
    int selectedLocation() const { return location_; }
    const qnd::imagery::AnimationLoop& loop() const { return loop_; }
    bool animating() const { return animating_; }
    const QImage& picture() const { return picture_; }
    bool showingColourBars() const { return showingColourBars_; }
    const QString& caption() const { return caption_; }

private:
    /// Shows the stored picture of that minute; false when there is none.
    bool showPictureAt(int location, int minutesBack);
    void showColourBarsIfAllowed();
    void changeViewerImage(const QImage& picture, bool isColourBars);
    /// The caption: the location's name, and the time of the minute when a picture
    /// of it is shown.
    void showLocationDetail(int location, int index, bool pictureFound);
    void setLocation(int location);
    void startTimer();

    ImageryViewerHost& host_;
    qnd::Defaults& settings_;
    ImageryViewerView* view_ = nullptr;
    const QImage colourBars_;

    qnd::imagery::AnimationLoop loop_;
    int spanIndex_ = 0;
    double speedValue_ = 2.0;
    int location_ = 0;
    bool animating_ = false;
    QImage picture_;
    bool showingColourBars_ = false;
    QString caption_;
};
