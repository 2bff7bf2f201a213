#pragma once
// The controller's imagery parts: the imagery service with the three locations'
// picture stores, what they ask of the program (ImageryHost, ImageryStoreHost),
// the desktop picture setter and the three imagery timers.
//
// Thread-safety: main thread only, like the imagery service.

#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "imaging/imagery/DesktopPictureSetter.h"
#include "imaging/imagery/ImageryDataManager.h"
#include "imaging/imagery/ImageryHost.h"

class QNDImagery;

namespace qnd {
class Clock;
class Defaults;
class Timer;
}  // namespace qnd

class ControllerImagery final : public ImageryHost, public ImageryStoreHost {
public:
    struct Services {
        std::function<qnd::MessagePort*(int location)> fetcherPort;
        std::function<qnd::MessagePort*()> mainThreadPort;
        std::function<void()> viewerRedraw;
        std::function<void()> stopSpinner;
        std::function<void(const QString&)> log;
        std::function<void(const QString&)> console;
    };

    /// `desktop` null: a setter that only logs. `imageryFolder(location)` names a
    /// location's imagery folder.
    ControllerImagery(Services services, std::unique_ptr<DesktopPictureSetter> desktop,
                      std::function<QString(int location)> imageryFolder, qnd::Defaults& settings,
                      qnd::Clock& clock);
    ~ControllerImagery() override;

    QNDImagery& imagery() { return *imagery_; }
    /// The timer of location 0..2.
    std::shared_ptr<qnd::Timer>& timer(int location) {
        return timers_[static_cast<size_t>(location)];
    }

    // ImageryHost
    qnd::MessagePort* getIFThreadPort(int location) override;
    qnd::MessagePort* getMainThreadPort() override;
    ImageryDataManager* getImageryDataManager(int location) override;
    void imageViewerForceRedraw() override;
    QImage noImagePicture() override;
    void logEntry(const QString& line) override;
    void consoleTrace(const QString& line) override;
    // ImageryStoreHost
    void stopImagerySpinner() override;

private:
    Services services_;
    std::unique_ptr<DesktopPictureSetter> desktop_;
    std::function<QString(int)> imageryFolder_;
    qnd::Clock& clock_;
    std::array<std::unique_ptr<ImageryDataManager>, 3> stores_;
    std::unique_ptr<QNDImagery> imagery_;
    std::array<std::shared_ptr<qnd::Timer>, 3> timers_;
};
