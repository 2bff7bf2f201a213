// Months kept by earlier releases in the two property-list formats, converted once
// into month files. Nothing old is removed before its replacement is safely on
// disk: the new month file and its hourly statistics are written first, and only
// then are the old files deleted; a failure on the way leaves them as they were.
// Nothing is touched either before the user has agreed to the update.

#include <QFile>
#include <QFileInfo>

#include "platform/PropertyList.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/MonthFile.h"
#include "store/OldMonthFormat.h"
#include "store/QNDDataManager.h"

QNDDataManager::OldMonthResult QNDDataManager::keptOldMonth(const QString& path) {
    old_months_kept_.append(path);
    return {OldMonth::Kept, path};
}

QNDDataManager::OldMonthResult QNDDataManager::convertOldMonth(int year, int month) {
    const double date = storecal::localMidnight(year, month, 1) + 60.0;
    const std::optional<QString> binary = paths_.getV2PathForDate(date, false);
    const std::optional<QString> xml = paths_.getXMLPathForDate(date, false);
    const std::optional<QString> target = paths_.getNewPathForYear(year, month, false);
    if (!binary || !xml || !target) return {};

    // The binary file is the newer of the two: beside it the XML file is never read.
    // An XML file that does not read as a dictionary is left alone.
    QString source;
    QVariant root;
    if (QFileInfo::exists(*binary)) {
        source = *binary;
    } else if (QFileInfo::exists(*xml)) {
        if (old_months_kept_.contains(*xml)) return {};
        qnd::PropertyListResult read = qnd::readPropertyListFile(*xml);
        if (!read.ok() || read.value.typeId() != QMetaType::QVariantMap) {
            old_months_kept_.append(*xml);  // read once a run
            host_.logEntry(QStringLiteral("Couldn't convert %1: %2 The file was left as it is.")
                               .arg(*xml, read.ok() ? QStringLiteral("it holds no dictionary.")
                                                    : read.status.message()));
            return {};
        }
        source = *xml;
        root = std::move(read.value);
    } else {
        return {};
    }

    if (old_months_kept_.contains(source)) return {OldMonth::Kept, source};

    host_.logEntry(QStringLiteral("Updating data at %1").arg(source));
    if (!host_.confirmDataUpdate(
            QStringLiteral("Data Update"),
            QStringLiteral("QND is going to update your data to the format required for this "
                           "release. This can take a very long time, please be patient."))) {
        return {OldMonth::Declined, source};
    }

    host_.consoleTrace(QStringLiteral("sampleCache: Updating imagery at %1").arg(*target));
    if (source == *binary) {
        qnd::PropertyListResult read = qnd::readPropertyListFile(*binary);
        if (!read.ok()) {
            host_.logEntry(QStringLiteral("Couldn't convert %1: %2 The file was left as it is.")
                               .arg(source, read.status.message()));
            return keptOldMonth(source);
        }
        root = std::move(read.value);
    }
    const oldmonth::Conversion converted = oldmonth::monthFromDictionary(
        root, year, month,
        [this](const QByteArray& jpeg, double when) {
            static_cast<void>(paths_.insertImage(jpeg, when));  // failures are logged there
        },
        &host_);
    if (!converted.month) {
        host_.logEntry(QStringLiteral("Couldn't convert %1: %2. The file was left as it is.")
                           .arg(source, converted.error));
        return keptOldMonth(source);
    }

    host_.consoleTrace(QStringLiteral("sampleCache: Updating Data at %1").arg(*target));
    const std::optional<float> before = rainCounterBefore(year, month);
    forgetRainCounterOf(year, month);
    if (!monthfile::create_qn2_file_from_dict(*target, *converted.month, location_, before,
                                              host_)) {
        host_.logEntry(QStringLiteral("Couldn't write the month file %1 converted from %2; the "
                                      "old files were kept and will be converted again.")
                           .arg(*target, source));
        return keptOldMonth(source);
    }
    for (const QString& old : {*binary, *xml}) {
        QFile file(old);
        if (file.exists() && !file.remove()) {
            host_.logEntry(QStringLiteral("Couldn't delete %1 after converting it to %2: %3")
                               .arg(old, *target, file.errorString()));
        }
    }
    return {OldMonth::Converted, source};
}
