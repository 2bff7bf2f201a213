#pragma once
// The controller's side of the imagery viewer: each location's stored pictures and
// sample times, where the built-in graphs are scrolled, and the clock service's
// imagery animation timer, answered from the collaborators the controller gives.
//
// Thread-safety: main thread only, as the viewer.

#include <functional>
#include <optional>

#include "imaging/viewer/ImageryViewerHost.h"

class ImageryDataManager;
class QNDDataManager;

class ControllerImageryViewerHost final : public ImageryViewerHost {
public:
    struct Collaborators {
        /// Null for a location without a picture store.
        std::function<ImageryDataManager*(int location)> imagery;
        /// Null before start-up made the location's data manager.
        std::function<QNDDataManager*(int location)> dataManager;
        std::function<std::optional<QString>(int location)> locationName;
        std::function<int()> scrollIndex;
        std::function<void(double interval_s)> startAnimationTimer;
        std::function<void()> stopAnimationTimer;
    };

    explicit ControllerImageryViewerHost(Collaborators with) : with_(std::move(with)) {}

    /// The picture of the minute a sample index of the location's store names.
    QByteArray pictureDataByIndex(int location, int index) override;
    QString locationName(int location) override;
    QString dateAtIndexAsString(int location, int sampleIndex) override;
    int scrollIndex() override { return with_.scrollIndex(); }
    void setImageryAnimationTimer(double interval_s) override {
        with_.startAnimationTimer(interval_s);
    }
    void stopImageryAnimationTimer() override { with_.stopAnimationTimer(); }

private:
    Collaborators with_;
};
