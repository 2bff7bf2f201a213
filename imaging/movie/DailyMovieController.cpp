/*
 * Turns a timed capture into files: a still in the Pictures folder and a frame in the current
 * hour's movie. doFrameCapture drives both, and processMovie decides from the Today folder's
 * modification time whether the day has turned, then from `old_hour` whether the hour has. That
 * folder time is the only record of the day, so it is set again from the clock after frames,
 * renames and the making of the folder. A finished movie is copied to the custom web folder before
 * it is renamed or cleared.
 */
#include "imaging/movie/DailyMovieController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <cmath>
#include <cstdio>

#include "imaging/movie/MovieHost.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SafeFile.h"
#include "platform/SettingsCatalogue.h"
#include "platform/movie/FileTimes.h"
#include "platform/movie/MovieWriter.h"

namespace {

constexpr double kMovieArchiveLife_s = 604800.0;    // 7 days
constexpr double kStillLife_s = 86400.0;            // 24 hours
constexpr double kStillCleanUpInterval_s = 3600.0;  // at most hourly

const QString kMovieName = QStringLiteral("QNDDailyMovie.mov");
const QString kMoviePicture = QStringLiteral("webcamForMovie.jpg");
// The still has this name both in the web folder and in Pictures. It lacks the "webcam_" of the
// kept stills, so their clean-up passes it over.
const QString kStillPicture = QStringLiteral("webcamForPicture.jpg");

qnd::Defaults& settings() {
    return qnd::Defaults::standard();
}

/// Seconds from `then` to `now`.
double ageOf(const QDateTime& then, const QDateTime& now) {
    // Negative for a file dated after `now`, so the clean-ups count such a file as young and keep
    // it.
    return static_cast<double>(then.msecsTo(now)) / 1000.0;
}

/// Renames, replacing a file of the new name.
bool replaceRename(const QString& from, const QString& to) {
    // std::rename is used because QFile::rename refuses a name that is already taken.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool removeEntry(const QFileInfo& entry) {
    // A link to a folder is removed as a link; following it would empty a folder that lies
    // elsewhere.
    if (entry.isDir() && !entry.isSymLink()) return QDir(entry.filePath()).removeRecursively();
    return QFile::remove(entry.filePath());
}

}  // namespace

DailyMovieController::DailyMovieController(MovieHost& host, qnd::Clock* clock)
    : host_(host), clock_(clock) {
    // Without this, a first capture at 14:00 would differ from hour 0 and rename a movie found on
    // disk.
    old_hour = now().time().hour();
}

QDateTime DailyMovieController::now() const {
    const qnd::Clock& clock = clock_ ? *clock_ : qnd::Clock::shared();
    return QDateTime::fromMSecsSinceEpoch(std::llround(clock.now() * 1000.0));
}

QString DailyMovieController::mediaPath() const {
    // The setting has to end in "/", since "Movies" and "Pictures/" are appended to it directly.
    return settings().get(qnd::setting::MediaPath);
}

QString DailyMovieController::moviesFolder() const {
    return mediaPath() + QStringLiteral("Movies");
}

QString DailyMovieController::todayFolder() const {
    return moviesFolder() + QStringLiteral("/Today");
}

QString DailyMovieController::moviePath() const {
    return todayFolder() + QLatin1Char('/') + kMovieName;
}

void DailyMovieController::log(const QString& line) {
    host_.logString(line);
}

void DailyMovieController::doFrameCapture() {
    if (!settings().get(qnd::setting::WebCamGlobalEnabled)) return;
    const bool movie = settings().get(qnd::setting::EnableMovie);
    const bool stills = settings().get(qnd::setting::EnableHistoricalImages);

    // Asked before the folder checks, so a folder that cannot be made does not stop the request
    // for new pictures.
    host_.requestMovieFrame();
    const QString web = host_.webPath() + QLatin1Char('/');
    if (!QDir().mkpath(web)) {
        log(QStringLiteral("DailyMovieController: ***Error*** Couldn't make directory for "
                           "web-cam file. Path was: %1")
                .arg(web));
        return;
    }
    if (stills) {
        const QString pictures = mediaPath() + QStringLiteral("Pictures/");
        if (!QDir().mkpath(pictures)) {
            log(QStringLiteral("***Error*** Couldn't make directory for media pictures. Disk "
                               "full or write protected? Path was: %1")
                    .arg(pictures));
            return;
        }
        const QString previous = pictures + kStillPicture;
        if (QFileInfo::exists(previous)) {
            // The old still must move away before copyToTempBinary writes the new one over it. The
            // quotes keep letters such as "m" from being read as time fields. The name has no
            // date, so a later still of the same time of day replaces an earlier one.
            const QString kept =
                pictures + now().toString(QStringLiteral("'webcam_'HH_mm_ss'.jpg'"));
            if (!replaceRename(previous, kept))
                log(QStringLiteral("DailyMovieController: Couldn't rename %1 to %2")
                        .arg(previous, kept));
        }
    }
    const QString picture = web + kStillPicture;
    if (!copyToTempBinary(picture, kStillPicture))
        host_.consoleTrace(
            QStringLiteral("DailyMovieController: ***Error*** Couldn't read picture file. Path "
                           "was: %1")
                .arg(picture));
    if (movie) (void)processMovie();
    if (stills) deleteOldPictures();
}

bool DailyMovieController::makeMovieFolder(const QString& path) {
    // A folder that already exists is not stamped, because processMovie still has to read the day
    // of its last change from it.
    if (QFileInfo(path).isDir()) return true;
    if (QDir().mkpath(path)) {
        // A new folder carries the system clock's time, which may be another day than the clock
        // service's.
        if (path == todayFolder()) stampToday();
        return true;
    }
    log(QStringLiteral("***Error*** Couldn't make directory for daily movies. Disk full or write "
                       "protected? Path was: %1")
            .arg(path));
    return false;
}

void DailyMovieController::stampToday() {
    if (const qnd::Status status = qnd::movie::setModificationTime(todayFolder(), now());
        !status.ok())
        log(QStringLiteral("DailyMovieController: ") + status.message());
}

bool DailyMovieController::processMovie() {
    const QDateTime current = now();
    if (settings().get(qnd::setting::EnableHistoricalMovies)) deleteOldMovies();

    if (!makeMovieFolder(moviesFolder()) || !makeMovieFolder(todayFolder())) return false;

    // The whole date: a pause of a month to the day is a new day all the same.
    const QDateTime lastChange = QFileInfo(todayFolder()).lastModified();
    // A last change on 14 December at 23:58 and a capture on 15 December at 00:03 give different
    // dates. A clock set back to an earlier day counts as a change too.
    if (lastChange.date() != current.date()) {
        (void)rollOverDay(lastChange);
        // The new day's first movie comes with the next capture.
        return false;
    }

    const bool added = addFrameToday(current);
    // Renames and frames changed the folder's time on the system clock.
    stampToday();
    return added;
}

bool DailyMovieController::addFrameToday(const QDateTime& current) {
    const QString movie = moviePath();
    bool ready = QFileInfo::exists(movie);
    if (!ready) ready = createDailyMovie();
    if (current.time().hour() != old_hour) {
        // Set before the rename, so a rename that fails is not tried again until the hour next
        // changes.
        old_hour = current.time().hour();
        if (QFileInfo::exists(movie)) renameFinishedHour();
        // A movie the rename left in place goes on taking frames.
        ready = createDailyMovie() || QFileInfo::exists(movie);
    }
    if (!ready) return false;
    return addImageToMovie();
}

bool DailyMovieController::rollOverDay(const QDateTime& lastDay) {
    // Must come first, while the movie is still at its path. In the archive this last movie keeps
    // its plain name, unlike those of the earlier hours.
    copyToCustomWeb();
    old_hour = now().time().hour();
    const QString today = todayFolder();
    if (settings().get(qnd::setting::EnableHistoricalMovies)) {
        // The archive is named after the day that ended, not the current one: 3 January 2026 gives
        // QNDDailyMovie_2026_01_03.
        const QDate day = lastDay.date();
        const QString archive =
            moviesFolder() + QStringLiteral("/QNDDailyMovie") +
            QString::asprintf("_%i_%.2d_%.2d", day.year(), day.month(), day.day());
        if (QDir().rename(today, archive)) {
            if (settings().get(qnd::setting::WebCamLog))
                log(QStringLiteral("DailyMovieController: Renamed %1 to %2").arg(today, archive));
            if (!makeMovieFolder(today)) return false;
        } else {
            // The folder stays when the rename fails, for instance because the archive's name is
            // taken. Removing the current movie keeps the old day's frames out of the new day's
            // movie, while the finished hours remain.
            QFile::remove(moviePath());
        }
    } else {
        QDir(today).removeRecursively();
        if (!makeMovieFolder(today)) return false;
    }
    // Whatever the folder went through, it now belongs to this day.
    stampToday();
    return createDailyMovie();
}

void DailyMovieController::renameFinishedHour() {
    // Reads the movie at its current path, so it has to run before the rename.
    copyToCustomWeb();
    const QString movie = moviePath();
    const qnd::Result<qnd::movie::MovieFacts> facts = qnd::movie::readFacts(movie);
    // A movie without its tag (damaged, or not made here) is named by its last change.
    const QDateTime created = facts.ok() && facts.value.created.isValid()
                                  ? facts.value.created.toLocalTime()
                                  : QFileInfo(movie).lastModified();
    // A movie started at 14:37 becomes QNDDailyMovie_14_37.mov, whatever the time is now. An
    // existing file of that name is replaced.
    const QString finished =
        todayFolder() + QStringLiteral("/QNDDailyMovie") +
        QString::asprintf("_%.2d_%.2d.mov", created.time().hour(), created.time().minute());
    if (replaceRename(movie, finished)) {
        if (settings().get(qnd::setting::WebCamLog))
            log(QStringLiteral("DailyMovieController: Renamed %1 to %2").arg(movie, finished));
        host_.movieReady(finished);
    } else {
        log(QStringLiteral("DailyMovieController: Couldn't rename %1 to %2").arg(movie, finished));
    }
}

bool DailyMovieController::createDailyMovie() {
    // Clears leftover work files and nothing more; callers then rely on appendFrame to make the
    // movie.
    tidyUpTempFiles();
    return true;
}

bool DailyMovieController::addImageToMovie() {
    const QString picturePath = host_.webPath() + QLatin1Char('/') + kMoviePicture;
    if (!QFileInfo::exists(picturePath)) {
        // The first capture comes before the web cam wrote any picture.
        host_.consoleTrace(
            QStringLiteral("DailyMovieController: No movie picture yet. Path was: %1")
                .arg(picturePath));
        return false;
    }
    QImageReader reader(picturePath);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        log(QStringLiteral("DailyMovieController: ***Error*** Couldn't read movie picture file. "
                           "Path was: %1 (%2)")
                .arg(picturePath, reader.errorString()));
        return false;
    }

    const QString movie = moviePath();
    const QDateTime current = now();
    qnd::Status status = qnd::movie::appendFrame(movie, picture, current, moviesFolder());
    // The error code alone does not condemn the movie: it is moved aside only when reading it
    // separately fails too. A movie that still reads stays where it is, and the error is logged.
    if (!status.ok() && status.code() == qnd::Status::Code::InvalidData &&
        QFileInfo::exists(movie) && !qnd::movie::readFacts(movie).ok()) {
        // A movie we cannot read would stop every later frame: keep it as evidence and
        // start the hour again.
        const qnd::Result<QString> aside = qnd::safefile::moveAside(movie);
        if (aside.ok()) {
            log(QStringLiteral("DailyMovieController: Couldn't read %1; moved it to %2 and "
                               "started a new movie")
                    .arg(movie, aside.value));
            // One second try, whose result replaces the first error. If moving the movie aside
            // failed, the first error stands and is logged below.
            status = qnd::movie::appendFrame(movie, picture, current, moviesFolder());
        }
    }
    if (!status.ok()) {
        log(QStringLiteral("DailyMovieController: ***Error*** ") + status.message());
        return false;
    }
    return true;
}

void DailyMovieController::copyToCustomWeb() {
    const QString custom = settings().get(qnd::setting::CustomWebPageSavePath1) + QLatin1Char('/');
    if (!QDir().mkpath(custom)) {
        log(QStringLiteral("***Error*** Couldn't make directory for temporary custom web files. "
                           "Path was: %1")
                .arg(custom));
        return;
    }
    const QString from = moviePath();
    // Without a movie there is nothing new: the pages keep the one they have.
    if (!QFileInfo::exists(from)) return;
    const QString to = custom + kMovieName;
    const qnd::Result<QByteArray> bytes = qnd::safefile::readWhole(from);
    if (!bytes.ok() || !qnd::safefile::writeWhole(to, bytes.value).ok())
        log(QStringLiteral("DailyMovieController: Couldn't copy %1 to %2").arg(from, to));
}

void DailyMovieController::deleteOldMovies() {
    const QDateTime current = now();
    const QFileInfoList entries =
        QDir(moviesFolder()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        // Day archives match this and the Today folder does not, so the running day is left alone
        // whatever its age.
        if (!entry.fileName().contains(QLatin1String("QNDDaily"))) continue;
        if (ageOf(entry.lastModified(), current) <= kMovieArchiveLife_s) continue;
        if (!removeEntry(entry))
            log(QStringLiteral("DailyMovieController: Couldn't delete %1").arg(entry.filePath()));
    }
}

void DailyMovieController::deleteOldPictures() {
    const QDateTime current = now();
    const double now_s = static_cast<double>(current.toMSecsSinceEpoch()) / 1000.0;
    // The last run starts at 0, so the first call after a start cleans up. After a run at
    // 10:00:00, a call at 10:59:59 returns here and one at 11:00:00 goes on.
    if (now_s - old_delete_photos_time < kStillCleanUpInterval_s) return;
    old_delete_photos_time = now_s;
    host_.consoleTrace(QStringLiteral("Deleting old historical images"));
    const QFileInfoList entries = QDir(mediaPath() + QStringLiteral("Pictures/"))
                                      .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().contains(QLatin1String("webcam_"))) continue;
        // The age counts from the file's own modification time, when the still was written to
        // Pictures, since renaming it leaves that time alone.
        if (ageOf(entry.lastModified(), current) <= kStillLife_s) continue;
        if (!removeEntry(entry))
            log(QStringLiteral("DailyMovieController: Couldn't delete %1").arg(entry.filePath()));
    }
}

bool DailyMovieController::saveFile(const QByteArray& data, const QString& name) {
    const QString pictures = mediaPath() + QStringLiteral("/Pictures/");
    if (!QDir().mkpath(pictures)) {
        log(QStringLiteral("***Error*** Couldn't make directory for temporary custom web files. "
                           "Path was: %1")
                .arg(pictures));
        return false;
    }
    // Folds the double slash that arises when the media path ends in "/": "/m//Pictures/a.jpg"
    // becomes "/m/Pictures/a.jpg".
    const QString path = QDir::cleanPath(pictures + name);
    if (!qnd::safefile::writeWhole(path, data).ok()) {
        log(QStringLiteral("***Error*** Couldn't write temporary custom web file. File was: %1")
                .arg(path));
        return false;
    }
    return true;
}

bool DailyMovieController::copyToTempBinary(const QString& path, const QString& name) {
    const qnd::Result<QByteArray> bytes = qnd::safefile::readWhole(path);
    if (!bytes.ok()) return false;
    return saveFile(bytes.value, name);
}

// Runs at the start of each new movie as well, and ignores whether the removal worked.
void DailyMovieController::tidyUpTempFiles() {
    (void)qnd::movie::removeWorkFiles(moviesFolder());
}
