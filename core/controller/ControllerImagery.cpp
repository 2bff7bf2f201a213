/*
 * Connects the imagery service to the rest of the program: it owns the service, the desktop
 * picture setter, the picture stores and the timers, and passes requests on to callbacks that may
 * be empty. A location's store is made when it is first asked for and then kept until this object
 * ends.
 */
#include "core/controller/ControllerImagery.h"

#include "imaging/imagery/DesktopPictureSetter.h"
#include "imaging/imagery/QNDImagery.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

// The order of the members matters: the fallback setter takes its log from services_, and the
// service is given desktop_, so both must be declared before their users. In destruction imagery_
// then goes before the stores and the setter.
ControllerImagery::ControllerImagery(Services services,
                                     std::unique_ptr<DesktopPictureSetter> desktop,
                                     std::function<QString(int location)> imageryFolder,
                                     qnd::Defaults& settings, qnd::Clock& clock)
    : services_(std::move(services)),
      desktop_(desktop ? std::move(desktop)
                       : std::make_unique<LoggingDesktopPicture>(services_.log)),
      imageryFolder_(std::move(imageryFolder)),
      clock_(clock),
      imagery_(std::make_unique<QNDImagery>(*this, *desktop_, settings, clock)) {}

// The timers are shared, so releasing them here need not end them; cancelling does, whoever else
// still holds one.
ControllerImagery::~ControllerImagery() {
    for (std::shared_ptr<qnd::Timer>& timer : timers_)
        if (timer) timer->cancel();
}

qnd::MessagePort* ControllerImagery::getIFThreadPort(int location) {
    return services_.fetcherPort ? services_.fetcherPort(location) : nullptr;
}

qnd::MessagePort* ControllerImagery::getMainThreadPort() {
    return services_.mainThreadPort ? services_.mainThreadPort() : nullptr;
}

ImageryDataManager* ControllerImagery::getImageryDataManager(int location) {
    if (location < 0 || location > 2) return nullptr;
    std::unique_ptr<ImageryDataManager>& store = stores_[static_cast<size_t>(location)];
    if (!store)
        store =
            std::make_unique<ImageryDataManager>(location, imageryFolder_(location), *this, clock_);
    return store.get();
}

void ControllerImagery::imageViewerForceRedraw() {
    if (services_.viewerRedraw) services_.viewerRedraw();
}

// QImage is null when the file cannot be loaded.
QImage ControllerImagery::noImagePicture() {
    return QImage(qnd::paths::shareDir() + QStringLiteral("/noimage.jpg"));
}

void ControllerImagery::logEntry(const QString& line) {
    if (services_.log) services_.log(line);
}

void ControllerImagery::consoleTrace(const QString& line) {
    if (services_.console) services_.console(line);
}

void ControllerImagery::stopImagerySpinner() {
    if (services_.stopSpinner) services_.stopSpinner();
}
