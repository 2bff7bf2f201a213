#include "core/controller/ControllerImageryViewerHost.h"

#include "imaging/imagery/ImageryDataManager.h"
#include "store/QNDDataManager.h"

QByteArray ControllerImageryViewerHost::pictureDataByIndex(int location, int index) {
    ImageryDataManager* store = with_.imagery(location);
    if (!store) return {};
    // The viewer's positions are sample indexes of the location's store: the picture
    // is the one of the minute the caption names.
    if (const QNDDataManager* data = with_.dataManager(location))
        return store->getPictureDataByDate(data->getDateFromIndex(index)).value_or(QByteArray());
    return store->getPictureDataByIndex(index).value_or(QByteArray());
}

QString ControllerImageryViewerHost::locationName(int location) {
    return with_.locationName(location).value_or(QString());
}

QString ControllerImageryViewerHost::dateAtIndexAsString(int location, int sampleIndex) {
    QNDDataManager* data = with_.dataManager(location);
    return data ? data->getDateAtIndexAsString(sampleIndex) : QString();
}
