/*
 * Drives the picture, the caption and the location button of the viewer window, either still at
 * the graphs' scroll position or as a loop. Each tick of the host's timer steps the loop, fetches
 * the stored picture for that position and shows it, or falls back to the colour bars. Changes of
 * span, speed and location are written to the settings at once, and a redraw reads the location
 * back from there. The window may be absent: picture and caption are kept here all the same.
 */
#include "imaging/viewer/ImageryViewer.h"

#include <algorithm>
#include <utility>

#include "imaging/viewer/ImageryViewerHost.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace setting = qnd::setting;
using qnd::imagery::animationInterval;
using qnd::imagery::animationLengthMinutes;

namespace {
// Settings can hold any number, so a stored 7 becomes 2 and a negative one 0.
int validLocation(int location) {
    return std::clamp(location, 0, ImageryViewer::kLocations - 1);
}
}  // namespace

ImageryViewer::ImageryViewer(ImageryViewerHost& host, qnd::Defaults& settings, QImage colourBars)
    : host_(host), settings_(settings), colourBars_(std::move(colourBars)) {
    speedValue_ = settings_.get(setting::animationspeed);
    spanIndex_ = std::clamp(settings_.get(setting::animationlength), 0,
                            static_cast<int>(qnd::imagery::kAnimationLengthTable.size()) - 1);
    location_ = validLocation(settings_.get(setting::imageryLocation));
}

ImageryViewer::~ImageryViewer() {
    // The timer belongs to the host, so a running one has to be stopped before its ticks lose
    // their target.
    if (animating_) host_.stopImageryAnimationTimer();
}

void ImageryViewer::setView(ImageryViewerView* view) {
    view_ = view;
    if (view_) view_->selectLocation(location_);
}

void ImageryViewer::forceRedraw() {
    const int idx = host_.scrollIndex();
    // The location is read again from the settings, so a value stored elsewhere takes effect here
    // and moves the selected button too.
    setLocation(validLocation(settings_.get(setting::imageryLocation)));
    showLocationDetail(location_, idx, showPictureAt(location_, idx));
}

void ImageryViewer::startAnimationOnWindowOpen() {
    // The length goes first: it puts the loop at the span's oldest position, and the speed then
    // restarts the timer with the right interval without touching that position.
    setAnimationLength(spanIndex_);
    setAnimationSpeed(speedValue_);
}

void ImageryViewer::changeImage(int location) {
    const int idx = host_.scrollIndex();
    location_ = validLocation(location);
    settings_.set(setting::imageryLocation, location_);
    showLocationDetail(location_, idx, showPictureAt(location_, idx));
}

void ImageryViewer::setAnimationLength(int spanIndex) {
    spanIndex_ =
        std::clamp(spanIndex, 0, static_cast<int>(qnd::imagery::kAnimationLengthTable.size()) - 1);
    if (spanIndex_ == 0) {
        stopAnimation();
    } else {
        loop_.start(animationLengthMinutes(spanIndex_));
        startTimer();
    }
    settings_.set(setting::animationlength, spanIndex_);
}

void ImageryViewer::setAnimationSpeed(double speedValue) {
    speedValue_ = speedValue;
    settings_.set(setting::animationspeed, speedValue_);
    loop_.interval_s = animationInterval(speedValue_);
    // The host's timer keeps the interval it was started with, so it is stopped and, with a span
    // chosen, started again. The stop also redraws the still picture in between.
    stopAnimation();
    if (spanIndex_ != 0) startTimer();
}

void ImageryViewer::startTimer() {
    animating_ = true;
    host_.setImageryAnimationTimer(loop_.interval_s);
}

void ImageryViewer::animationUpdate() {
    const bool found = showPictureAt(location_, loop_.step());
    showLocationDetail(location_, loop_.index, found);
}

void ImageryViewer::stopAnimation() {
    animating_ = false;
    host_.stopImageryAnimationTimer();
    forceRedraw();
}

void ImageryViewer::windowClosing() {
    settings_.set(setting::ImageViewerWinOpen, false);
    // Span and speed stay as they are, so the next opening can start the loop again.
    stopAnimation();
}

void ImageryViewer::stopSpinner() {
    if (view_) view_->stopSpinner();
}

bool ImageryViewer::showPictureAt(int location, int minutesBack) {
    const QByteArray bytes = host_.pictureDataByIndex(location, minutesBack);
    if (!bytes.isEmpty()) {
        const QImage picture = QImage::fromData(bytes);
        // A stored file that is not a picture (cut short on a full disk) answers
        // like no file.
        if (!picture.isNull()) {
            changeViewerImage(picture, false);
            return true;
        }
    }
    showColourBarsIfAllowed();
    return false;
}

void ImageryViewer::showColourBarsIfAllowed() {
    // With the setting off nothing is changed, so the previous picture and its showingColourBars_
    // flag stay.
    if (settings_.get(setting::showColourBars)) changeViewerImage(colourBars_, true);
}

void ImageryViewer::changeViewerImage(const QImage& picture, bool isColourBars) {
    picture_ = picture;
    showingColourBars_ = isColourBars;
    if (view_) view_->showPicture(picture_);
}

void ImageryViewer::showLocationDetail(int location, int index, bool pictureFound) {
    // Without a picture of that minute there is no time to give.
    caption_ = host_.locationName(location);
    if (pictureFound)
        caption_ += QStringLiteral(", ") + host_.dateAtIndexAsString(location, std::max(index, 0));
    if (view_) view_->showCaption(caption_);
}

void ImageryViewer::setLocation(int location) {
    location_ = location;
    if (view_) view_->selectLocation(location_);
}
