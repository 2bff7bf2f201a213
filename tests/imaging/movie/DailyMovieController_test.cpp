// The daily movie driven by a manual clock: frames added to the hour's movie, the
// hour's movie named after its start, the day archived or cleared at the first
// capture of a new date, the stills and the clean-ups by modification time, and
// the captures that must add nothing.

#include "imaging/movie/DailyMovieController.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>

#include "imaging/movie/movie_fixture.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/movie/MovieWriter.h"
#include "support/FakeMovieHost.h"
#include "support/ScopedTimeZone.h"
#include "support/TestSupport.h"

namespace {

namespace mv = qnd::movie;
namespace fx = qnd::test::movie;
namespace setting = qnd::setting;

QDateTime at(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

int framesIn(const QString& movie) {
    return fx::probe(movie).frames();
}

class DailyMovieControllerTest : public ::testing::Test {
protected:
    // A zone away from UTC, so that a movie named by the wrong clock shows.
    qnd::test::ScopedTimeZone zone_{"America/New_York"};
    qnd::ManualClock clock_;
    qnd::test::FakeMovieHost host_;
    // The paths below are built from this one in declaration order, so it has to stay above them.
    QString root_ = qnd::test::makeScratchFolder(QStringLiteral("dailymovie"));
    // Ends in a slash, unlike custom_ and today_, so names are appended to it directly.
    QString media_ = root_ + QStringLiteral("/QNDMedia/");
    QString custom_ = root_ + QStringLiteral("/QNDCustomWeb");
    QString today_ = media_ + QStringLiteral("Movies/Today");
    QString movie_ = today_ + QStringLiteral("/QNDDailyMovie.mov");
    // Null until startAt() is called. Declared after the host and the clock it is given, so it is
    // destroyed before them.
    std::unique_ptr<DailyMovieController> movies_;

    void SetUp() override {
        host_.web = root_ + QStringLiteral("/QNDWeb");
        // One object for the whole process: a value set by one test would still be there in the
        // next without these lines.
        qnd::Defaults& s = qnd::Defaults::standard();
        s.set(setting::MediaPath, media_);
        s.set(setting::CustomWebPageSavePath1, custom_);
        s.set(setting::WebCamGlobalEnabled, true);
        s.set(setting::EnableMovie, true);
        s.set(setting::EnableHistoricalMovies, true);
        s.set(setting::EnableHistoricalImages, false);
        s.set(setting::WebCamLog, true);
    }

    /// The movie controller as made at start-up at `when`.
    void startAt(const QDateTime& when) {
        // The date is local New York time; the clock takes seconds since the epoch.
        clock_.setNow(static_cast<double>(when.toSecsSinceEpoch()));
        // The new controller is built before the assignment destroys the old one. What the old one
        // held in memory is lost, as in a restart.
        movies_ = std::make_unique<DailyMovieController>(host_, &clock_);
    }
    /// The web cam's two pictures as it wrote them for the capture.
    void webCamWrites(int seed, QSize size = {320, 240}) {
        // Needed each time, because looped tests delete the whole root between cases.
        QDir().mkpath(host_.web);
        const QImage picture = fx::picture(size.width(), size.height(), seed);
        // Both files get the same picture, and the seed makes one capture's picture differ from
        // the next. A failed ASSERT leaves this helper but does not stop the calling test.
        ASSERT_TRUE(fx::writeJpeg(host_.web + QStringLiteral("/webcamForMovie.jpg"), picture));
        ASSERT_TRUE(fx::writeJpeg(host_.web + QStringLiteral("/webcamForPicture.jpg"), picture));
    }
    /// One tick of the movie timer at `when`, with a fresh picture.
    void captureAt(const QDateTime& when, int seed) {
        // The clock and the picture must both be in place before the tick, which reads them.
        clock_.setNow(static_cast<double>(when.toSecsSinceEpoch()));
        webCamWrites(seed);
        movies_->doFrameCapture();
    }
    // Leaves the pictures as they are, unlike captureAt(), so a test can offer a missing or
    // damaged one. The result is false when no frame was added.
    bool processAt(const QDateTime& when) {
        clock_.setNow(static_cast<double>(when.toSecsSinceEpoch()));
        return movies_->processMovie();
    }
    /// A Today folder as an earlier day left it: a current movie of two frames and a
    /// finished hour, last changed at `lastChange`.
    void earlierDayLeft(const QDateTime& lastChange) {
        QDir().mkpath(today_);
        ASSERT_TRUE(mv::appendFrame(movie_, fx::picture(320, 240, 1), lastChange, today_).ok());
        ASSERT_TRUE(mv::appendFrame(movie_, fx::picture(320, 240, 2), lastChange, today_).ok());
        // Plain text will do: a finished hour is moved or deleted with its folder, and no test
        // decodes this one.
        ASSERT_TRUE(qnd::test::writeFile(today_ + QStringLiteral("/QNDDailyMovie_22_00.mov"),
                                         "finished hour"));
        // Comes last, because creating files in the folder sets its modification time to the
        // present.
        ASSERT_TRUE(fx::touch(today_, lastChange));
    }
    QStringList entries(const QString& folder) const {
        // Sorted by name so that lists compare directly. A missing folder gives an empty list,
        // just as an empty folder does.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(DailyMovieControllerTest, EachCaptureAddsAFrameAndANewHourNamesTheMovieAfterItsStart) {
    startAt(at(2026, 3, 10, 14, 0, 0));
    // A movie of that name from an earlier day is replaced.
    QDir().mkpath(today_);
    ASSERT_TRUE(qnd::test::writeFile(today_ + QStringLiteral("/QNDDailyMovie_14_00.mov"), "old"));
    // Puts the folder's time on the date of the captures; writing the file has just set it to the
    // time of the test run.
    ASSERT_TRUE(fx::touch(today_, at(2026, 3, 10, 13, 0)));

    captureAt(at(2026, 3, 10, 14, 0, 30), 1);
    captureAt(at(2026, 3, 10, 14, 20, 0), 2);
    // The last second of the hour still belongs to the 14:00 movie.
    captureAt(at(2026, 3, 10, 14, 59, 59), 3);
    EXPECT_EQ(framesIn(movie_), 3);
    EXPECT_TRUE(host_.readyMovies.isEmpty());
    EXPECT_EQ(host_.frameRequests, 3);

    // Ten seconds into the next hour: the three-frame movie is renamed first, and only then does
    // this capture start a new one, which gives 3 and 1 rather than 4.
    captureAt(at(2026, 3, 10, 15, 0, 10), 4);
    const QString finished = today_ + QStringLiteral("/QNDDailyMovie_14_00.mov");
    const fx::Probe hour = fx::probe(finished);
    EXPECT_EQ(hour.frames(), 3);
    // An empty string means that the renamed movie still decodes without errors.
    EXPECT_EQ(fx::decodeErrors(finished), QString());
    EXPECT_EQ(host_.readyMovies, QStringList{finished});
    EXPECT_TRUE(host_.logLines.contains(
        QStringLiteral("DailyMovieController: Renamed %1 to %2").arg(movie_, finished)))
        << host_.logLines.join(QLatin1Char('\n')).toStdString();
    // The pages get the finished hour.
    EXPECT_EQ(qnd::test::readFile(custom_ + QStringLiteral("/QNDDailyMovie.mov")),
              qnd::test::readFile(finished));
    // The new hour's movie holds the capture that found the new hour.
    EXPECT_EQ(framesIn(movie_), 1);
    // The creation time is that of the first frame, 15:00:10, not the full hour.
    EXPECT_EQ(mv::readFacts(movie_).value.created, at(2026, 3, 10, 15, 0, 10));
    EXPECT_EQ(movies_->oldHour(), 15);
    EXPECT_EQ(entries(today_), (QStringList{QStringLiteral("QNDDailyMovie.mov"),
                                            QStringLiteral("QNDDailyMovie_14_00.mov")}));
}

TEST_F(DailyMovieControllerTest, ARestartGoesOnWithTheHourItStartedIn) {
    struct Case {
        const char* name;
        QDateTime restart;
        QDateTime capture;
        // Two frames are captured before the restart, so 3 means the movie went on and 1 means a
        // new one was begun.
        int framesAfter;  // in the current movie
        bool renamed;
    };
    const Case cases[] = {
        {"within the same hour the movie grows", at(2026, 3, 10, 9, 40), at(2026, 3, 10, 9, 42), 3,
         false},
        // The movie belongs to the hour the program started in, whatever its age.
        {"in a later hour the movie grows until that hour ends", at(2026, 3, 10, 11, 5),
         at(2026, 3, 10, 11, 6), 3, false},
        {"the first capture of the next hour renames it", at(2026, 3, 10, 11, 5),
         at(2026, 3, 10, 12, 0, 10), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the movie of the previous case would add its frames to the count.
        QDir(root_).removeRecursively();
        host_.readyMovies.clear();
        startAt(at(2026, 3, 10, 9, 10));
        captureAt(at(2026, 3, 10, 9, 10, 5), 1);
        captureAt(at(2026, 3, 10, 9, 30), 2);

        // A new controller over the same files; the two frames from 09:10 and 09:30 are on disk.
        startAt(c.restart);
        captureAt(c.capture, 3);
        EXPECT_EQ(framesIn(movie_), c.framesAfter);
        // Even after a restart at 11:05 the name is 09_10, so it follows the movie's own start and
        // not that of the running controller.
        EXPECT_EQ(QFileInfo::exists(today_ + QStringLiteral("/QNDDailyMovie_09_10.mov")),
                  c.renamed);
        EXPECT_EQ(host_.readyMovies.size(), c.renamed ? 1 : 0);
    }
}

TEST_F(DailyMovieControllerTest, ACaptureWithoutAReadablePictureAddsNoFrame) {
    struct Case {
        const char* name;
        int framesBefore;                   // 0: no movie yet
        std::optional<QByteArray> picture;  // nullopt: the web cam wrote none yet
        // A missing picture passes without a log line, since the web cam may not have written one
        // yet; a file that is there but cannot be read is logged.
        bool logged;
    };
    const Case cases[] = {
        {"the first capture comes before any picture", 0, std::nullopt, false},
        {"a picture that is no JPEG starts no movie", 0, QByteArray("not a picture"), true},
        {"a cut-off picture adds nothing to the movie", 2, QByteArray("\xff\xd8\xff\xe0", 4), true},
        {"a picture gone within the hour adds nothing", 2, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root_).removeRecursively();
        host_.logLines.clear();
        startAt(at(2026, 3, 10, 9, 0));
        // With two frames the captures fall at 09:01 and 09:02, in the same hour as the attempt at
        // 09:30, so no renaming gets in the way.
        for (int i = 0; i < c.framesBefore; ++i) captureAt(at(2026, 3, 10, 9, 1 + i), i);
        // Taken before the failed attempt, to show afterwards that the movie did not change by a
        // single byte.
        const QByteArray before = qnd::test::readFile(movie_);

        const QString picture = host_.web + QStringLiteral("/webcamForMovie.jpg");
        // The captures above leave a good picture behind, which would otherwise be used again.
        QFile::remove(picture);
        if (c.picture) {
            ASSERT_TRUE(qnd::test::writeFile(picture, *c.picture));
        }
        // captureAt() would write a fresh picture over the one under test.
        EXPECT_FALSE(processAt(at(2026, 3, 10, 9, 30)));

        EXPECT_EQ(QFileInfo::exists(movie_), c.framesBefore > 0);
        EXPECT_EQ(qnd::test::readFile(movie_), before);
        const bool logged =
            !host_.logLines.filter(QStringLiteral("Couldn't read movie picture file")).isEmpty();
        EXPECT_EQ(logged, c.logged) << host_.logLines.join(QLatin1Char('\n')).toStdString();
        // The failed attempt must not leave its work file beside the Today folder either.
        EXPECT_TRUE(QDir(media_ + QStringLiteral("Movies"))
                        .entryList({QStringLiteral("QNDMovieWork-*")})
                        .isEmpty());
    }
}

TEST_F(DailyMovieControllerTest, TheFirstCaptureOfANewDateArchivesOrClearsTheDay) {
    struct Case {
        const char* name;
        // Also the time at which the controller starts, as if it had been running since the last
        // frame.
        QDateTime lastChange;  // of the Today folder
        QDateTime capture;
        bool archives;    // EnableHistoricalMovies
        QString archive;  // the day's folder afterwards; empty: none
        bool rolledOver;
    };
    // The second row goes from 10 February to 10 March at the same time of day: a comparison of
    // the day of the month or of the hour alone would see no change. The last row stays within one
    // date and so must leave Today in place.
    const Case cases[] = {
        {"after midnight the day is archived under its own date", at(2026, 3, 9, 23, 59, 40),
         at(2026, 3, 10, 0, 0, 10), true, QStringLiteral("QNDDailyMovie_2026_03_09"), true},
        {"a pause of a month to the day is a new day all the same", at(2026, 2, 10, 12, 0),
         at(2026, 3, 10, 12, 0), true, QStringLiteral("QNDDailyMovie_2026_02_10"), true},
        {"without archives the day's movies are deleted", at(2026, 3, 9, 23, 59, 40),
         at(2026, 3, 10, 0, 0, 10), false, QString(), true},
        {"later on the same date nothing rolls over", at(2026, 3, 10, 8, 0), at(2026, 3, 10, 8, 30),
         true, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root_).removeRecursively();
        host_.logLines.clear();
        qnd::Defaults::standard().set(setting::EnableHistoricalMovies, c.archives);
        earlierDayLeft(c.lastChange);
        // The two-frame movie as it was before the change of date, for comparison with the copies
        // made of it.
        const QByteArray current = qnd::test::readFile(movie_);
        startAt(c.lastChange);

        captureAt(c.capture, 7);
        const QString movies = media_ + QStringLiteral("Movies");
        if (!c.rolledOver) {
            // The two frames left earlier and the one just captured.
            EXPECT_EQ(framesIn(movie_), 3);
            EXPECT_EQ(entries(movies), QStringList{QStringLiteral("Today")});
            continue;
        }
        // The capture that finds the new day adds no frame.
        EXPECT_EQ(entries(today_), QStringList());
        // The pages get the last movie of the old day whether or not that day is archived.
        EXPECT_EQ(qnd::test::readFile(custom_ + QStringLiteral("/QNDDailyMovie.mov")), current);
        if (c.archive.isEmpty()) {
            EXPECT_EQ(entries(movies), QStringList{QStringLiteral("Today")});
        } else {
            const QString archive = movies + QLatin1Char('/') + c.archive;
            // The finished hour goes along with the current movie, since the Today folder as a
            // whole is renamed.
            EXPECT_EQ(entries(archive), (QStringList{QStringLiteral("QNDDailyMovie.mov"),
                                                     QStringLiteral("QNDDailyMovie_22_00.mov")}));
            EXPECT_EQ(qnd::test::readFile(archive + QStringLiteral("/QNDDailyMovie.mov")), current);
            EXPECT_TRUE(host_.logLines.contains(
                QStringLiteral("DailyMovieController: Renamed %1 to %2").arg(today_, archive)));
        }
        // The next capture starts the new day's movie.
        captureAt(c.capture.addSecs(30), 8);
        // One frame, from the tick 30 seconds later; the tick that found the new date left none.
        EXPECT_EQ(framesIn(movie_), 1);
    }
}

TEST_F(DailyMovieControllerTest, DayArchivesAndStillsAreDeletedByAge) {
    const QDateTime now = at(2026, 3, 10, 12, 0);
    startAt(now);
    const QString movies = media_ + QStringLiteral("Movies");
    const QString pictures = media_ + QStringLiteral("Pictures");
    struct Entry {
        QString path;
        bool folder;
        qint64 age_s;
        bool kept;
    };
    // The rows lie on both sides of two limits, seven days for movies and one day for stills: 8
    // days goes while 60 seconds short of 7 days stays, and a day and a minute goes while a day
    // less a minute stays. Holiday and webcamForPicture.jpg are well past their limits but stay,
    // because their names are not those of archives or of kept stills.
    const Entry table[] = {
        {movies + QStringLiteral("/QNDDailyMovie_2026_03_02"), true, 8 * 86400, false},
        {movies + QStringLiteral("/QNDDailyMovie_2026_03_03"), true, 7 * 86400 - 60, true},
        {movies + QStringLiteral("/QNDDailyMovie_05_00.mov"), false, 8 * 86400, false},
        {movies + QStringLiteral("/Holiday"), true, 30 * 86400, true},
        {pictures + QStringLiteral("/webcam_10_00_30.jpg"), false, 86400 + 60, false},
        {pictures + QStringLiteral("/webcam_13_00_00.jpg"), false, 86400 - 60, true},
        {pictures + QStringLiteral("/webcamForPicture.jpg"), false, 3 * 86400, true},
    };
    for (const Entry& e : table) {
        if (e.folder) {
            ASSERT_TRUE(qnd::test::writeFile(e.path + QStringLiteral("/QNDDailyMovie.mov"), "m"));
        } else {
            ASSERT_TRUE(qnd::test::writeFile(e.path, "x"));
        }
        // Must follow the writing, which sets a new modification time on the file and on the
        // folder that holds it.
        ASSERT_TRUE(fx::touch(e.path, now.addSecs(-e.age_s)));
    }

    movies_->deleteOldMovies();
    movies_->deleteOldPictures();
    for (const Entry& e : table)
        EXPECT_EQ(QFileInfo::exists(e.path), e.kept) << e.path.toStdString();
    // One line for the whole pass, not one for each deleted file.
    EXPECT_EQ(host_.consoleLines.count(QStringLiteral("Deleting old historical images")), 1);

    // The stills are looked at no more than once an hour.
    const QString still = pictures + QStringLiteral("/webcam_13_00_00.jpg");
    // By 12:30 the still is 86400 - 60 + 1800 = 88140 seconds old and past its limit, yet it stays
    // because the last pass was only half an hour ago.
    clock_.setNow(static_cast<double>(now.addSecs(1800).toSecsSinceEpoch()));
    movies_->deleteOldPictures();
    EXPECT_TRUE(QFileInfo::exists(still));
    // Exactly 3600 seconds after the first pass is enough for the next one.
    clock_.setNow(static_cast<double>(now.addSecs(3600).toSecsSinceEpoch()));
    movies_->deleteOldPictures();
    EXPECT_FALSE(QFileInfo::exists(still));
    // Two passes for three calls: the one at 12:30 did not even announce itself.
    EXPECT_EQ(host_.consoleLines.count(QStringLiteral("Deleting old historical images")), 2);
}

TEST_F(DailyMovieControllerTest, EachCaptureCopiesTheStillAndMayKeepThePreviousOne) {
    struct Case {
        const char* name;
        bool keep;  // EnableHistoricalImages
    };
    for (const Case& c : {Case{"stills kept", true}, Case{"stills not kept", false}}) {
        SCOPED_TRACE(c.name);
        QDir(root_).removeRecursively();
        // Set before the controller is made, so that it applies from the first capture on.
        qnd::Defaults::standard().set(setting::EnableHistoricalImages, c.keep);
        const QString pictures = media_ + QStringLiteral("Pictures/");
        const QString web = host_.web + QStringLiteral("/webcamForPicture.jpg");
        startAt(at(2026, 3, 10, 10, 0, 0));
        captureAt(at(2026, 3, 10, 10, 0, 0), 1);
        // Read now, because the next capture overwrites this file.
        const QByteArray first = qnd::test::readFile(web);
        EXPECT_EQ(qnd::test::readFile(pictures + QStringLiteral("webcamForPicture.jpg")), first);

        // The old still has to be set aside before the new one is copied over it.
        captureAt(at(2026, 3, 10, 10, 0, 30), 2);
        EXPECT_EQ(qnd::test::readFile(pictures + QStringLiteral("webcamForPicture.jpg")),
                  qnd::test::readFile(web));
        // The name carries the time of the capture that replaced the still, 10:00:30, although the
        // picture in it dates from 10:00:00.
        const QString kept = pictures + QStringLiteral("webcam_10_00_30.jpg");
        EXPECT_EQ(QFileInfo::exists(kept), c.keep);
        if (c.keep) {
            EXPECT_EQ(qnd::test::readFile(kept), first);
        }
    }
}

TEST_F(DailyMovieControllerTest, CapturesThatMayTouchNothing) {
    struct Case {
        const char* name;
        bool webCam;
        bool movie;
        // What the media folder holds afterwards. An empty list also fits a folder that was not
        // made at all.
        QStringList mediaAfter;
    };
    const Case cases[] = {
        {"the web cam is off", false, true, {}},
        {"the movie is off: only the still", true, false, {QStringLiteral("Pictures")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root_).removeRecursively();
        host_.frameRequests = 0;
        qnd::Defaults::standard().set(setting::WebCamGlobalEnabled, c.webCam);
        qnd::Defaults::standard().set(setting::EnableMovie, c.movie);
        startAt(at(2026, 3, 10, 10, 0));
        // A good picture is written in both cases, so it is the settings that hold the capture
        // back.
        captureAt(at(2026, 3, 10, 10, 0, 30), 1);
        EXPECT_EQ(entries(media_), c.mediaAfter);
        // The web cam is asked for a frame even with the movie off, since the still needs one too.
        EXPECT_EQ(host_.frameRequests, c.webCam ? 1 : 0);
    }
}

TEST_F(DailyMovieControllerTest, AFolderThatCannotBeMadeIsLoggedAndEndsTheCapture) {
    // A plain file where a folder must go cannot be made into one, not even by root.
    const QString blocker = root_ + QStringLiteral("/blocker");
    struct Case {
        const char* name;
        QString web;
        QString media;
        // Chooses which folder is needed first under the blocked media path: with stills kept the
        // capture fails at Pictures, without them at Movies.
        bool stills;
        QString line;
    };
    const Case cases[] = {
        {"the web folder", blocker + QStringLiteral("/QNDWeb"), media_, false,
         QStringLiteral("DailyMovieController: ***Error*** Couldn't make directory for web-cam "
                        "file. Path was: %1/QNDWeb/")
             .arg(blocker)},
        {"the stills' folder", root_ + QStringLiteral("/QNDWeb"), blocker + QStringLiteral("/M/"),
         true,
         QStringLiteral("***Error*** Couldn't make directory for media pictures. Disk full or "
                        "write protected? Path was: %1/M/Pictures/")
             .arg(blocker)},
        {"the movies' folder", root_ + QStringLiteral("/QNDWeb"), blocker + QStringLiteral("/M/"),
         false,
         QStringLiteral("***Error*** Couldn't make directory for daily movies. Disk full or write "
                        "protected? Path was: %1/M/Movies")
             .arg(blocker)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root_).removeRecursively();
        // Makes the root again after the removal above, and puts a plain file where the case needs
        // a folder.
        ASSERT_TRUE(qnd::test::writeFile(blocker, "a file"));
        host_.logLines.clear();
        host_.web = c.web;
        // These cases point the shared settings at the blocked path; SetUp() restores them for the
        // next test.
        qnd::Defaults::standard().set(setting::MediaPath, c.media);
        qnd::Defaults::standard().set(setting::EnableHistoricalImages, c.stills);
        startAt(at(2026, 3, 10, 10, 0));
        clock_.setNow(static_cast<double>(at(2026, 3, 10, 10, 0, 30).toSecsSinceEpoch()));
        // Not captureAt(): its helper writes pictures into the web folder, which cannot be made in
        // the first case.
        movies_->doFrameCapture();
        EXPECT_TRUE(host_.logLines.contains(c.line))
            << host_.logLines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(DailyMovieControllerTest, NoCrashLeftoverOrDamagedMovieStopsTheHour) {
    startAt(at(2026, 3, 10, 10, 0));
    captureAt(at(2026, 3, 10, 10, 0, 30), 1);
    // What a crash in the middle of a frame leaves: a work file beside the movies.
    const QString leftover = media_ + QStringLiteral("Movies/QNDMovieWork-x1y2z3.mov");
    ASSERT_TRUE(qnd::test::writeFile(leftover, "half a movie"));
    movies_->tidyUpTempFiles();
    EXPECT_FALSE(QFileInfo::exists(leftover));
    // The tidy-up leaves the current movie and its one frame alone.
    EXPECT_EQ(framesIn(movie_), 1);

    // A movie damaged outside the program is kept aside, and the hour starts again.
    ASSERT_TRUE(qnd::test::writeFile(movie_, "damaged"));
    captureAt(at(2026, 3, 10, 10, 1), 2);
    // One frame and not two: the damaged file is not added to, and the capture that found it
    // starts the new movie.
    EXPECT_EQ(framesIn(movie_), 1);
    // The damaged bytes are kept unchanged under the added suffix, so nothing is thrown away.
    EXPECT_EQ(qnd::test::readFile(movie_ + QStringLiteral(".bad")), QByteArray("damaged"));
    EXPECT_EQ(host_.logLines.filter(QStringLiteral("moved it to")).size(), 1);
}

TEST_F(DailyMovieControllerTest, AStillThatCannotBeReadIsReportedAndTheMovieGoesOn) {
    startAt(at(2026, 3, 10, 10, 0));
    webCamWrites(1);
    // Both pictures are written and one is then taken away, so that the movie's picture is good
    // and the still alone is missing.
    QFile::remove(host_.web + QStringLiteral("/webcamForPicture.jpg"));
    // Clock and tick are driven by hand here, as captureAt() would write the missing still again.
    clock_.setNow(static_cast<double>(at(2026, 3, 10, 10, 0, 30).toSecsSinceEpoch()));
    movies_->doFrameCapture();
    // This goes to the console and not to the log that the folder errors use.
    EXPECT_TRUE(host_.consoleLines.contains(
        QStringLiteral("DailyMovieController: ***Error*** Couldn't read picture file. Path was: "
                       "%1/webcamForPicture.jpg")
            .arg(host_.web)));
    // The two pictures are handled separately, so the frame is added in spite of the missing
    // still.
    EXPECT_EQ(framesIn(movie_), 1);
}

}  // namespace
