#include "store/DataPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "platform/Paths.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/StoreFileIO.h"

DataPaths::DataPaths(int location, DataManagerHost& host) : location_(location), host_(host) {}

QString DataPaths::dataFolder() {
    return qnd::paths::dataFolder();
}

bool DataPaths::check_QND_data_directory() {
    const QString folder = dataFolder();
    // The home's lock keeps its file in the data folder, so at the first start of a
    // home the folder is there before the first check: it is new all the same.
    const bool madeAtStart = host_.takeDataFolderMadeAtStart();
    const bool exists = QFileInfo::exists(folder);
    if (exists && !QFileInfo(folder).isDir()) return false;
    if (exists && !madeAtStart) return true;
    firstRun_ = true;
    // Said only once it is there: a folder that cannot be made (a link to nowhere in
    // its place, a read-only home) shows when the first file cannot be written.
    const bool made = exists || qnd::paths::makeFolder(folder);
    if (made) host_.logEntry(QStringLiteral("Made data directory in ~/Library"));
    return made;
}

std::optional<QString> DataPaths::getCorePath() const {
    if (location_ < 0 || location_ > 2) return std::nullopt;
    return dataFolder() + QStringLiteral("/Location") + QString::number(location_ + 1);
}

std::optional<QString> DataPaths::monthPath(int year, int month, const char* suffix,
                                            bool write) const {
    const std::optional<QString> core = getCorePath();
    if (!core) return std::nullopt;
    QDir dir;
    if (!dir.exists(*core)) {
        if (!write) return std::nullopt;
        dir.mkpath(*core);  // a failure shows when the month file cannot be written
    }
    const QString yearText = QString::number(year);
    const QString yearFolder = *core + QLatin1Char('/') + yearText;
    if (!dir.exists(yearFolder)) {
        if (!write) return std::nullopt;
        // Said only when made; a failure shows when the month file cannot be written.
        if (qnd::paths::makeFolder(yearFolder)) {
            host_.logEntry(
                QStringLiteral("Made directory for year %1. Path: %2").arg(yearText, yearFolder));
        }
    }
    return yearFolder + QLatin1Char('/') + QString::number(month) + QLatin1String(suffix);
}

std::optional<QString> DataPaths::getNewPathForDate(double date, bool write) const {
    const storecal::LocalFields f = storecal::localFields(date);
    return monthPath(f.year, f.month, "_QND_Data.qn2", write);
}

std::optional<QString> DataPaths::getNewPathForYear(int year, int month, bool write) const {
    return monthPath(year, month, "_QND_Data.qn2", write);
}

std::optional<QString> DataPaths::getXMLPathForDate(double date, bool write) const {
    const storecal::LocalFields f = storecal::localFields(date);
    return monthPath(f.year, f.month, "_QND_Data.xml", write);
}

std::optional<QString> DataPaths::getV2PathForDate(double date, bool write) const {
    const storecal::LocalFields f = storecal::localFields(date);
    return monthPath(f.year, f.month, "_QND_Data.qnd", write);
}

QString DataPaths::hourlyStatsPath(const QString& monthFilePath) {
    return monthFilePath + QStringLiteral(".hrs");
}

int DataPaths::getDaysInYear(int year) {
    return storecal::daysInYear(year);
}
int DataPaths::getDaysInMonth(int year, int month) {
    return storecal::daysInMonth(year, month);
}

int DataPaths::getDaysInYearOfDate(double date) {
    return storecal::daysInYear(storecal::localFields(date).year);
}

int DataPaths::getDaysInMonthOfDate(double date) {
    const storecal::LocalFields f = storecal::localFields(date);
    return storecal::daysInMonth(f.year, f.month);
}

bool DataPaths::insertImage(const QByteArray& jpeg, double date) const {
    const std::optional<QString> core = getCorePath();
    if (!core) return false;
    const QString folder = *core + QStringLiteral("/Imagery");
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        host_.logEntry(
            QStringLiteral(
                "Imagery: ***Error*** Couldn't make directory for imagery files. Path was: %1")
                .arg(folder));
        return false;
    }
    const storecal::LocalFields f = storecal::localFields(date);
    char name[64];
    std::snprintf(name, sizeof name, "Imagery_%02d_%02d_%02d_%02d_%02d_.jpg", f.hour, f.minute,
                  f.day, f.month, ((f.year % 100) + 100) % 100);
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    const storeio::WriteOutcome written = storeio::replaceFile(
        path, std::string_view(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
    if (!written.ok()) {
        host_.logEntry(QStringLiteral("Couldn't save satellite imagery to disk."));
        return false;
    }
    // Linux keeps no settable creation date; the modification date carries the time.
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date * 1000.0));
        file.setFileTime(when, QFileDevice::FileModificationTime);
        file.setFileTime(when, QFileDevice::FileAccessTime);
    }
    return true;
}
