#include "imaging/imagery/ImageryDataManager.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/InputFile.h"
#include "platform/SafeFile.h"

namespace {

constexpr char kNamePrefix[] = "Imagery_";
// Downloaded radar and satellite pictures are well under a megabyte; this leaves
// room for any picture a service sends and stops anything else.
constexpr qint64 kPictureLimit_bytes = 64 * 1024 * 1024;

// The two-digit field at `pos`, or -1 when it is not two digits.
int twoDigits(const QString& name, qsizetype pos) {
    if (pos < 0 || pos + 2 > name.size()) return -1;
    const QChar a = name.at(pos);
    const QChar b = name.at(pos + 1);
    if (!a.isDigit() || !b.isDigit()) return -1;
    return a.digitValue() * 10 + b.digitValue();
}

// Newest first; among equal times the earlier entry stays first.
bool newerThan(const ImageryDataManager::Entry& entry, double date) {
    return entry.file_create_time > date;
}

}  // namespace

ImageryDataManager::ImageryDataManager(int location, const QString& imageryFolder,
                                       ImageryStoreHost& host, qnd::Clock& clock)
    : which_location(location),
      imageryPath_(imageryFolder.endsWith(QLatin1Char('/')) ? imageryFolder
                                                            : imageryFolder + QLatin1Char('/')),
      host_(host),
      clock_(clock) {}

QString ImageryDataManager::nameForDate(double date) {
    const std::time_t t = static_cast<std::time_t>(std::floor(date));
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H_%M_%d_%m_%y_", &local);
    return QLatin1String(kNamePrefix) + QLatin1String(stamp) + QStringLiteral(".jpg");
}

std::optional<double> ImageryDataManager::getDateFromName(const QString& name) {
    if (!name.contains(QLatin1String(kNamePrefix))) return std::nullopt;
    const qsizetype p = name.indexOf(QLatin1Char('_'));
    const int hour = twoDigits(name, p + 1);
    const int minute = twoDigits(name, p + 4);
    const int day = twoDigits(name, p + 7);
    const int month = twoDigits(name, p + 10);
    const int year = twoDigits(name, p + 13);
    // A name that only looks like ours would otherwise give some normalised time.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || day < 1 || day > 31 || month < 1 ||
        month > 12 || year < 0)
        return std::nullopt;
    std::tm wanted{};
    wanted.tm_year = year + 2000 - 1900;
    wanted.tm_mon = month - 1;
    wanted.tm_mday = day;
    wanted.tm_hour = hour;
    wanted.tm_min = minute;
    return localTime(wanted);
}

std::optional<double> ImageryDataManager::localTime(const std::tm& wanted) {
    // mktime() reads the zone file again at every call; indexing years of names
    // would spend seconds there. The fields taken as UTC, less the zone's offset
    // near that time, give the instant; localtime_r() confirms it.
    std::tm asUtc = wanted;
    const std::time_t naive = timegm(&asUtc);
    if (naive == static_cast<std::time_t>(-1)) return std::nullopt;
    std::time_t guess = naive;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::tm local{};
        if (!localtime_r(&guess, &local)) break;
        if (local.tm_year == wanted.tm_year && local.tm_mon == wanted.tm_mon &&
            local.tm_mday == wanted.tm_mday && local.tm_hour == wanted.tm_hour &&
            local.tm_min == wanted.tm_min)
            return static_cast<double>(guess);
        guess = naive - local.tm_gmtoff;
    }
    // A time the clock skipped (spring forward) or a calendar date that does not exist.
    std::tm fields = wanted;
    fields.tm_isdst = -1;
    const std::time_t t = std::mktime(&fields);
    if (t == static_cast<std::time_t>(-1) || fields.tm_mday != wanted.tm_mday) return std::nullopt;
    return static_cast<double>(t);
}

bool ImageryDataManager::makeFolder() {
    if (QFileInfo(imageryPath_).isDir() || QDir().mkpath(imageryPath_)) return true;
    host_.logEntry(
        QStringLiteral(
            "Imagery: ***Error*** Couldn't make directory for imagery files. Path was: %1")
            .arg(imageryPath_));
    return false;
}

bool ImageryDataManager::insertImage(const QByteArray& bytes) {
    return insertImage(bytes, clock_.now());
}

bool ImageryDataManager::insertImage(const QByteArray& bytes, double date) {
    const QString name = nameForDate(date);
    if (!makeFolder()) return false;
    const QString path = imageryPath_ + name;
    // Whole or not at all: the viewer may read this file at any moment.
    if (!qnd::safefile::writeWhole(path, bytes).ok()) {
        host_.logEntry(
            QStringLiteral("Imagery: ***ERROR*** Couldn't save satellite imagery to disk."));
        return false;
    }
    // Linux keeps no settable creation date; the modification time carries the fetch time.
    const double whole = std::floor(date);
    timespec times[2];
    times[0].tv_sec = static_cast<time_t>(whole);
    times[0].tv_nsec = static_cast<long>((date - whole) * 1e9);
    times[1] = times[0];
    static_cast<void>(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0));
    // Before the index is built the folder is the index: building it reads this file.
    if (initted_) addToIndex(Entry{date, name});
    return true;
}

void ImageryDataManager::addToIndex(Entry entry) {
    // A name written again (same minute) stands for the newer picture only.
    std::erase_if(imageryDictionariesArray,
                  [&](const Entry& e) { return e.file_name == entry.file_name; });
    // At the front for a fetch now; a picture dated earlier goes where its time belongs.
    const auto at =
        std::partition_point(imageryDictionariesArray.begin(), imageryDictionariesArray.end(),
                             [&](const Entry& e) { return newerThan(e, entry.file_create_time); });
    imageryDictionariesArray.insert(at, std::move(entry));
}

void ImageryDataManager::initLocation() {
    imageryDictionariesArray.clear();
    host_.logEntry(
        QStringLiteral("Imagery: Preparing Imagery for location %1").arg(which_location + 1));
    initted_ = true;
    if (!makeFolder()) return;
    // Names only, as the folder lists them (no stat of each file): years of pictures
    // are indexed in well under a second. The index is sorted by time below.
    std::error_code error;
    for (const std::filesystem::directory_entry& file : std::filesystem::directory_iterator(
             std::filesystem::path(QFile::encodeName(imageryPath_).toStdString()), error)) {
        std::error_code typeError;
        if (!file.is_regular_file(typeError)) continue;
        const QString name = QFile::decodeName(QByteArray::fromStdString(file.path().filename()));
        if (!name.contains(QLatin1String("Imagery"))) continue;
        if (const std::optional<double> date = getDateFromName(name))
            imageryDictionariesArray.push_back(Entry{*date, name});
    }
    std::stable_sort(
        imageryDictionariesArray.begin(), imageryDictionariesArray.end(),
        [](const Entry& a, const Entry& b) { return a.file_create_time > b.file_create_time; });
    host_.logEntry(QStringLiteral("Imagery: Initialised. %1 imagery files indexed at %2")
                       .arg(imageryDictionariesArray.size())
                       .arg(imageryPath_));
    host_.stopImagerySpinner();
}

const ImageryDataManager::Entry* ImageryDataManager::entryForDate(double date) {
    if (!initted_) initLocation();
    // The index is newest first: the first entry as old as `date` or older.
    const auto older =
        std::partition_point(imageryDictionariesArray.begin(), imageryDictionariesArray.end(),
                             [&](const Entry& e) { return newerThan(e, date); });
    if (older == imageryDictionariesArray.end()) return nullptr;
    if (older->file_create_time == date || older == imageryDictionariesArray.begin())
        return &*older;
    return &*(older - 1);
}

std::optional<QByteArray> ImageryDataManager::getPictureDataByDate(double date) {
    const Entry* entry = entryForDate(date);
    if (!entry) return std::nullopt;
    qnd::Result<QByteArray> bytes =
        qnd::inputfile::read(imageryPath_ + entry->file_name, kPictureLimit_bytes);
    if (!bytes.ok()) {
        // Something other than a picture placed under a picture's name is skipped.
        if (bytes.status.code() == qnd::Status::Code::InvalidData)
            host_.logEntry(QStringLiteral("Imagery: %1").arg(bytes.status.message()));
        return std::nullopt;
    }
    return std::move(bytes.value);
}

std::optional<QByteArray> ImageryDataManager::getPictureDataByIndex(int minutesBack) {
    return getPictureDataByDate(clock_.now() - 60.0 * minutesBack);
}

std::optional<double> ImageryDataManager::getLastImageDate() const {
    if (!initted_ || imageryDictionariesArray.empty()) return std::nullopt;
    return imageryDictionariesArray.front().file_create_time;
}
