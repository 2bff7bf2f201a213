#pragma once
// One location's satellite or radar pictures on disk, and their index by time.
//
// Each picture is a file "Imagery_HH_MM_dd_mm_yy_.jpg" in the location's imagery
// folder, named after its fetch time in local time, written atomically and given
// the fetch time as its modification time (Linux keeps no settable creation date).
// Two fetches in the same local minute (or in the repeated hour of an autumn clock
// change) share a name: the later replaces the earlier, file and index entry.
//
// The index lists the pictures newest first. It is built from the folder's names on
// the first lookup, without opening a picture, and then kept up to date by every
// picture stored.
//
// Thread-safety: main thread only (the imagery service and the viewer); the host's
// log lines are written from there too.

#include <QByteArray>
#include <QString>
#include <ctime>
#include <optional>
#include <vector>

namespace qnd {
class Clock;
}

/// What a location's imagery store needs of the program around it.
class ImageryStoreHost {
public:
    virtual ~ImageryStoreHost() = default;
    /// One line of the program's log.
    virtual void logEntry(const QString& line) = 0;
    /// A location's index has been built: the viewer stops its busy indicator.
    virtual void stopImagerySpinner() = 0;
};

class ImageryDataManager {
public:
    struct Entry {
        double file_create_time = 0.0;  ///< seconds since 1970 UTC
        QString file_name;              ///< the name only, without the folder
    };

    /// `location` 0..2; `imageryFolder` the location's imagery folder (with or
    /// without a trailing "/"). The host and clock must outlive this object.
    ImageryDataManager(int location, const QString& imageryFolder, ImageryStoreHost& host,
                       qnd::Clock& clock);

    /// "Imagery_" + the local time as "%H_%M_%d_%m_%y_" + ".jpg".
    static QString nameForDate(double date);
    /// The local time a picture's name stands for, at second 0; none for a name
    /// without "Imagery_" or whose fields are not two-digit numbers of a real time.
    static std::optional<double> getDateFromName(const QString& name);

    /// Stores the bytes as the picture fetched now / at `date`; false when the
    /// folder or the file could not be written (logged).
    bool insertImage(const QByteArray& bytes);
    bool insertImage(const QByteArray& bytes, double date);

    /// The bytes of the picture answering `date`: the one taken at that time, else
    /// the oldest taken after it, else (every picture older) the newest. None when
    /// no picture was taken at or before `date`, or its file is gone. Builds the
    /// index first.
    std::optional<QByteArray> getPictureDataByDate(double date);
    /// getPictureDataByDate of now minus `minutesBack` minutes.
    std::optional<QByteArray> getPictureDataByIndex(int minutesBack);
    /// The index entry getPictureDataByDate reads, without reading it; null for none.
    const Entry* entryForDate(double date);

    /// The newest picture's time; none before the index was built or when it is empty.
    std::optional<double> getLastImageDate() const;

    /// Builds the index from the folder's names (done by the first lookup).
    void initLocation();
    bool initted() const { return initted_; }
    /// Newest first.
    const std::vector<Entry>& index() const { return imageryDictionariesArray; }
    /// The folder, ending in "/".
    QString imageryPath() const { return imageryPath_; }
    int location() const { return which_location; }

private:
    /// The instant of local date-time fields (seconds ignored); none for a date
    /// the calendar does not have.
    static std::optional<double> localTime(const std::tm& wanted);
    bool makeFolder();
    void addToIndex(Entry entry);

    int which_location;
    QString imageryPath_;
    ImageryStoreHost& host_;
    qnd::Clock& clock_;
    std::vector<Entry> imageryDictionariesArray;
    bool initted_ = false;
};
