#pragma once
// The folder layout of the data folder (~/Library/QNDData) for one location: the
// location folder, its year folders and month files, the imagery folder, and the
// calendar questions the layout needs. Owned by the location's data manager.
//
//   QNDData/Location<n>/<year>/<month>_QND_Data.qn2        month file (n = index + 1)
//   QNDData/Location<n>/<year>/<month>_QND_Data.qn2.hrs    its hourly statistics
//   QNDData/Location<n>/<year>/<month>_QND_Data.xml | .qnd older month formats
//   QNDData/Location<n>/Imagery/Imagery_HH_MM_dd_mm_yy_.jpg
//
// Years and months are decimal without leading zeros, taken in the local time zone.
//
// Thread-safety: the paths may be asked for from any thread; the first-run flag is
// set on the thread that checks the data folder (at location start).

#include <QByteArray>
#include <QString>
#include <optional>

class DataManagerHost;

class DataPaths {
public:
    /// `location` 0-2; any other index has no folders. The host takes the log lines.
    DataPaths(int location, DataManagerHost& host);

    int location() const { return location_; }

    /// The data folder itself.
    static QString dataFolder();

    /// Makes sure the data folder exists; when it had to be made, notes the first
    /// run and logs it. A folder the host says was made at this start before any
    /// data manager looked counts as made here. False when the folder is still
    /// missing afterwards.
    bool check_QND_data_directory();
    /// True when check_QND_data_directory() made the data folder during this run.
    bool wasQNDInstalled() const { return firstRun_; }

    /// The location folder (not created), or none for an index outside 0-2.
    std::optional<QString> getCorePath() const;

    /// The month file of a date's local month. With `write` the missing location and
    /// year folders are made (a new year folder is logged); without it a missing
    /// folder gives none. The file itself need not exist.
    std::optional<QString> getNewPathForDate(double date, bool write) const;
    std::optional<QString> getNewPathForYear(int year, int month, bool write) const;
    /// The month files of the two older formats.
    std::optional<QString> getXMLPathForDate(double date, bool write) const;
    std::optional<QString> getV2PathForDate(double date, bool write) const;

    /// The hourly statistics file beside a month file.
    static QString hourlyStatsPath(const QString& monthFilePath);

    static int getDaysInYear(int year);
    static int getDaysInMonth(int year, int month);
    /// The same for the local year and month of an instant.
    static int getDaysInYearOfDate(double date);
    static int getDaysInMonthOfDate(double date);

    /// Stores JPEG data as the imagery file of a date, with the file's time set to
    /// that date. Failures are logged; false when the image was not stored.
    bool insertImage(const QByteArray& jpeg, double date) const;

private:
    std::optional<QString> monthPath(int year, int month, const char* suffix, bool write) const;

    int location_;
    DataManagerHost& host_;
    bool firstRun_ = false;
};
