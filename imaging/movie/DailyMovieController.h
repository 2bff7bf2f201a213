#pragma once
// The web cam's daily time-lapse. Every capture adds the web cam's movie picture
// as one frame to the movie of the current hour, "Movies/Today/QNDDailyMovie.mov"
// in the media folder. The first capture of a new hour renames that movie after
// the hour and minute it was started ("QNDDailyMovie_14_00.mov") and announces it
// to the web pages; the first capture of a new day archives the day's folder
// ("Movies/QNDDailyMovie_2026_12_14", kept 7 days) or clears it. Beside the movie
// a capture copies the web cam's still to "Pictures/webcamForPicture.jpg" and,
// when asked, keeps each earlier still for 24 hours under the time of the capture
// that replaced it ("Pictures/webcam_10_00_30.jpg"). Each finished hour is also
// copied to the template web pages' folder as "QNDDailyMovie.mov".
//
// Times are the clock service's: the hour and the day of a capture, and the ages
// of the files it deletes, are judged on it. The Today folder carries the time of
// its last change made here, so the day roll-over follows the same clock.
//
// A capture never leaves a broken movie: frames are added through a work file
// (qnd::movie::appendFrame), a capture without a readable picture adds nothing,
// and a movie that cannot be read is moved aside and a new one started.
//
// Settings are read afresh at every capture.
//
// Thread-safety: none; the main thread only (the movie timer's thread).

#include <QDateTime>
#include <QString>

class MovieHost;

namespace qnd {
class Clock;
}

class DailyMovieController {
public:
    /// Keeps the host; the current movie belongs to the clock's current hour.
    /// `clock`: the process's clock when null.
    explicit DailyMovieController(MovieHost& host, qnd::Clock* clock = nullptr);

    /// One capture: fresh pictures are asked for, the still is copied and kept,
    /// and the movie gets its frame. Nothing happens while the web cam is off
    /// (WebCamGlobalEnabled).
    void doFrameCapture();
    /// Adds one frame, handling the hour and day roll-overs; false when no frame
    /// was added (a day roll-over, a folder that cannot be made, no picture).
    bool processMovie();
    /// Deletes what an interrupted frame write left behind (at quit).
    void tidyUpTempFiles();

    // The steps of a capture, each on its own for the tests.

    /// Copies the hour's movie to the template web pages' folder.
    void copyToCustomWeb();
    /// Deletes day archives last changed more than 7 days ago.
    void deleteOldMovies();
    /// Deletes kept stills older than 24 hours; at most once an hour.
    void deleteOldPictures();
    /// Writes `data` atomically as Pictures/`name` in the media folder.
    bool saveFile(const QByteArray& data, const QString& name);
    /// Copies the file at `path` to Pictures/`name`; false when it cannot be read.
    bool copyToTempBinary(const QString& path, const QString& name);

    /// The hour the current movie belongs to.
    int oldHour() const { return old_hour; }

private:
    QDateTime now() const;
    QString mediaPath() const;
    QString moviesFolder() const;
    QString todayFolder() const;
    QString moviePath() const;
    /// Makes the folder; false (with the daily-movies log line) when it cannot.
    bool makeMovieFolder(const QString& path);
    /// Sets the Today folder's time to now, so the next capture sees this day.
    void stampToday();
    /// The day roll-over after the day `lastDay` (the Today folder's date).
    bool rollOverDay(const QDateTime& lastDay);
    /// The hour roll-over and the frame, once the day is known to be the same.
    bool addFrameToday(const QDateTime& current);
    /// Renames the finished hour's movie and announces it.
    void renameFinishedHour();
    /// Starts a new movie; the file is made by its first frame.
    bool createDailyMovie();
    /// Appends the web cam's movie picture to the hour's movie.
    bool addImageToMovie();
    void log(const QString& line);

    MovieHost& host_;
    qnd::Clock* clock_;
    /// The hour of the clock the current movie belongs to.
    int old_hour = 0;
    /// When the pictures' clean-up last ran, seconds since 1970.
    double old_delete_photos_time = 0.0;
};
