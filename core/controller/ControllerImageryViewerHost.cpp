#include "core/controller/ControllerImageryViewerHost.h"

#include "imaging/imagery/ImageryDataManager.h"
#include "store/QNDDataManager.h"

QByteArray ControllerImageryViewerHost::pictureDataByIndex(int location, int minutesBack) {
    ImageryDataManager* store = with_.imagery(location);
    if (!store) return {};
    return store->getPictureDataByIndex(minutesBack).value_or(QByteArray());
}

QString ControllerImageryViewerHost::locationName(int location) {
    return with_.locationName(location).value_or(QString());
}

QString ControllerImageryViewerHost::dateAtIndexAsString(int location, int sampleIndex) {
    QNDDataManager* data = with_.dataManager(location);
    return data ? data->getDateAtIndexAsString(sampleIndex) : QString();
}
