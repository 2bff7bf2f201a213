/*
 * Turns the banner's items into a property list and back. Writing makes one dictionary per item,
 * in list order, with the styled text converted to RTF. Reading checks the shape of the list, then
 * of each dictionary, then the RTF, and stops at the first fault. Both directions share the key
 * names below, so what one stores the other finds.
 */
#include "plugins/stripcomposer/BannerSettingsFile.h"

#include <QVariantList>
#include <QVariantMap>

#include "platform/PropertyList.h"
#include "plugins/stripcomposer/RtfText.h"

namespace BannerSettingsFile {

namespace {

// These strings are the file format: after a rename, files already saved would read as zeros and
// empty texts without an error.
const QString kOriginX = QStringLiteral("origin_x");
const QString kOriginY = QStringLiteral("origin_y");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kViewType = QStringLiteral("viewType");
const QString kTextData = QStringLiteral("textData");
const QString kToolTip = QStringLiteral("toolTip");

qnd::Result<BannerItems> invalid(const QString& path, const QString& why) {
    return {qnd::Status::invalidData(QStringLiteral("%1: %2").arg(path, why)), {}};
}

}  // namespace

qnd::Result<BannerItems> read(const QString& path) {
    const qnd::PropertyListResult file = qnd::readPropertyListFile(path);
    // The status goes on unchanged, so the caller can still tell a missing file from a damaged
    // one.
    if (!file.ok()) return {file.status, {}};
    if (file.value.typeId() != QMetaType::QVariantList) {
        return invalid(path, QStringLiteral("The file holds no list of banner items."));
    }
    BannerItems items;
    const QVariantList list = file.value.toList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).typeId() != QMetaType::QVariantMap) {
            // Messages count from 1: the entry at index 0 is reported as item 1.
            return invalid(path, QStringLiteral("Item %1 is not a dictionary.").arg(i + 1));
        }
        const QVariantMap m = list.at(i).toMap();
        BannerItem item;
        // A missing number reads as 0 rather than failing the file.
        item.frame = QRectF(m.value(kOriginX).toDouble(), m.value(kOriginY).toDouble(),
                            m.value(kWidth).toDouble(), m.value(kHeight).toDouble());
        item.viewType = m.value(kViewType).toInt();
        item.toolTip = m.value(kToolTip).toString();
        // An item without this key keeps an empty text, but a key whose bytes are not RTF fails
        // the whole read, and the items gathered so far are dropped.
        if (m.contains(kTextData)) {
            const qnd::Result<StyledText> text = rtftext::read(m.value(kTextData).toByteArray());
            if (!text.ok()) {
                return invalid(path, QStringLiteral("The text of item %1 is not RTF: %2")
                                         .arg(i + 1)
                                         .arg(text.status.message()));
            }
            item.text = text.value;
        }
        items.append(item);
    }
    return {qnd::Status::success(), items};
}

qnd::Status write(const QString& path, const BannerItems& items) {
    QVariantList list;
    for (const BannerItem& item : items) {
        list.append(QVariantMap{
            {kOriginX, item.frame.x()},
            {kOriginY, item.frame.y()},
            {kWidth, item.frame.width()},
            {kHeight, item.frame.height()},
            {kViewType, item.viewType},
            {kTextData, rtftext::write(item.text)},
            {kToolTip, item.toolTip},
        });
    }
    return qnd::writePropertyListFile(path, list);
}

}  // namespace BannerSettingsFile
