// The movie file judged by outside tools: the container and codec the web pages
// serve, each frame a tenth of a second at time scale 600 and a key frame, the
// creation time kept across rewrites, and a failed write that leaves the former
// movie whole.

#include "platform/movie/MovieWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "imaging/movie/movie_fixture.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

namespace mv = qnd::movie;
namespace fx = qnd::test::movie;

// The trailing Z makes this a UTC time, so the comparisons of creation times below do not depend
// on the machine's time zone.
const QDateTime kStarted =
    QDateTime::fromString(QStringLiteral("2026-03-10T14:00:30Z"), Qt::ISODate);

/// appendFrame(), its failure message shown.
::testing::AssertionResult appended(const QString& movie, const QImage& picture,
                                    const QDateTime& created, const QString& folder) {
    // The Status is turned into an AssertionResult so that a failing ASSERT_TRUE prints the
    // writer's own message rather than just "false".
    const qnd::Status status = mv::appendFrame(movie, picture, created, folder);
    if (status.ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << status.message().toStdString();
}

class MovieWriterTest : public ::testing::Test {
protected:
    // Declared before movie_, whose initialiser reads it; members are initialised in the order of
    // declaration.
    QString folder_ = qnd::test::makeScratchFolder(QStringLiteral("moviewriter"));
    QString movie_ = folder_ + QStringLiteral("/Today/QNDDailyMovie.mov");

    // The movie's own folder Today lies below the work folder and is made here, since the tests
    // write movies and plain bytes straight into it.
    void SetUp() override { QDir().mkpath(folder_ + QStringLiteral("/Today")); }

    // Lists the leftovers by name pattern in the top folder alone. The movie itself lies in Today
    // and never shows up here.
    QStringList workFiles() const {
        return QDir(folder_).entryList({QStringLiteral("QNDMovieWork-*")}, QDir::Files);
    }
};

// Each case builds a movie from nothing, one appendFrame() per picture, then reads it twice:
// through ffprobe and ffmpeg, and through readFacts(). Agreement of the two shows that the
// writer's own reader and the outside tools see the same movie.
TEST_F(MovieWriterTest, FramesOfAnySizeMakeOneMoviePlayersAndThePagesRead) {
    struct Case {
        const char* name;
        QList<QSize> pictures;  // one frame each, in order
        // The first picture fixes it: 320 by 240 followed by 1600 by 1200 stays 320 by 240, and
        // 321 by 241 loses one pixel each way.
        QSize movie;            // the size the movie keeps
    };
    const Case cases[] = {
        {"one frame starts a movie", {{320, 240}}, {320, 240}},
        {"frames appended", {{640, 480}, {640, 480}, {640, 480}, {640, 480}}, {640, 480}},
        {"a larger picture within the hour is scaled down",
         {{320, 240}, {1600, 1200}, {320, 240}},
         {320, 240}},
        {"a smaller picture within the hour is scaled up", {{1280, 960}, {320, 240}}, {1280, 960}},
        {"an odd size is cut to even numbers", {{321, 241}, {321, 241}}, {320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the movie of the case before must go, or its frames would
        // be counted in this one.
        QFile::remove(movie_);
        // Counts up so that consecutive frames differ in content even where their sizes are equal.
        int seed = 0;
        for (const QSize& size : c.pictures)
            ASSERT_TRUE(appended(movie_, fx::picture(size.width(), size.height(), ++seed), kStarted,
                                 folder_));

        const fx::Probe probe = fx::probe(movie_);
        ASSERT_TRUE(probe.ok);
        EXPECT_EQ(probe.codec, QStringLiteral("mpeg4"));
        EXPECT_EQ(probe.tag, QStringLiteral("mp4v"));
        EXPECT_EQ(probe.timeBase, QStringLiteral("1/600"));
        EXPECT_EQ(QSize(probe.width, probe.height), c.movie);
        // Checked before the loop below, which runs up to the number of packets found and would
        // pass unnoticed on an empty list.
        ASSERT_EQ(probe.frames(), c.pictures.size());
        EXPECT_EQ(probe.keyFrames, c.pictures.size());
        for (int i = 0; i < probe.frames(); ++i) {
            // Four frames must start at 0, 1, 2 and 3 times kFrameDuration. Together with the
            // equal durations this rules out gaps and overlaps.
            EXPECT_EQ(probe.pts[i], i * mv::kFrameDuration) << "frame " << i;
            EXPECT_EQ(probe.durations[i], mv::kFrameDuration) << "frame " << i;
        }
        // The packet list above says nothing about the picture data; a full decode does, and it
        // must give no message.
        EXPECT_EQ(fx::decodeErrors(movie_), QString());
        EXPECT_TRUE(workFiles().isEmpty());

        const qnd::Result<mv::MovieFacts> facts = mv::readFacts(movie_);
        ASSERT_TRUE(facts.ok());
        EXPECT_EQ(facts.value.frames, c.pictures.size());
        EXPECT_EQ(QSize(facts.value.width, facts.value.height), c.movie);
    }
}

// The second frame comes 1800 seconds later, at 14:30:30. Finding 14:00:30 afterwards shows that
// the time passed with a later frame does not replace the first one.
TEST_F(MovieWriterTest, TheCreationTimeOfTheFirstFrameSurvivesEveryRewrite) {
    ASSERT_TRUE(appended(movie_, fx::picture(320, 240, 1), kStarted, folder_));
    ASSERT_TRUE(appended(movie_, fx::picture(320, 240, 2), kStarted.addSecs(1800), folder_));

    EXPECT_EQ(mv::readFacts(movie_).value.created, kStarted);
    // Just the start is compared, because ffprobe prints a fraction and a zone after the seconds.
    EXPECT_TRUE(fx::probe(movie_).created.startsWith(QStringLiteral("2026-03-10T14:00:30")))
        << fx::probe(movie_).created.toStdString();
    // Other programs' readers see the movie as the web server serves it.
    EXPECT_TRUE(QFileInfo(movie_).permissions() & QFileDevice::ReadOther);
}

// A good movie of two frames is made first and its bytes kept. All the failing appends then run
// against that same file, so each must leave it byte for byte as it was for the next case to begin
// from the same state.
TEST_F(MovieWriterTest, AFailedWriteLeavesTheFormerMovieWholeAndNoWorkFile) {
    ASSERT_TRUE(appended(movie_, fx::picture(640, 480, 1), kStarted, folder_));
    ASSERT_TRUE(appended(movie_, fx::picture(640, 480, 2), kStarted, folder_));
    const QByteArray before = qnd::test::readFile(movie_);

    struct Case {
        const char* name;
        std::function<qnd::Status()> append;
    };
    const Case cases[] = {
        {"the disk fills up while the movie is written",
         [&] {
             // The new movie is larger than the old one: its end does not fit.
             qnd::test::FileSizeLimit full(static_cast<rlim_t>(before.size()));
             // The limit object lives until this lambda returns, so it spans the whole append. It
             // is set to the exact size of the two-frame movie, which a third frame must exceed.
             return mv::appendFrame(movie_, fx::picture(640, 480, 3), kStarted, folder_);
         }},
        {"the work folder is missing",
         [&] {
             // The movie and the picture are good here; the work folder is the sole reason for
             // failure.
             return mv::appendFrame(movie_, fx::picture(640, 480, 3), kStarted,
                                    folder_ + QStringLiteral("/gone"));
         }},
        {"no picture", [&] { return mv::appendFrame(movie_, QImage(), kStarted, folder_); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.append().ok());
        EXPECT_EQ(qnd::test::readFile(movie_), before);
        EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(QLatin1Char(' ')).toStdString();
    }
    // Equal bytes already imply this; the probe adds that the kept file still reads as a movie of
    // two frames.
    EXPECT_EQ(fx::probe(movie_).frames(), 2);
}

// Content that is no movie gives InvalidData from both the writer and the reader, while a missing
// file gives "not found". Callers can thus tell a damaged movie from one not yet started.
TEST_F(MovieWriterTest, AFileThatIsNoMovieIsReportedAndLeftAlone) {
    const QByteArray garbage("this is not a movie, only some bytes that were left here");
    ASSERT_TRUE(qnd::test::writeFile(movie_, garbage));

    const qnd::Status status = mv::appendFrame(movie_, fx::picture(320, 240, 1), kStarted, folder_);
    EXPECT_EQ(status.code(), qnd::Status::Code::InvalidData);
    EXPECT_EQ(mv::readFacts(movie_).status.code(), qnd::Status::Code::InvalidData);
    EXPECT_TRUE(mv::readFacts(folder_ + QStringLiteral("/none.mov")).status.isNotFound());
    EXPECT_EQ(qnd::test::readFile(movie_), garbage);
}

// Two files carry the work file prefix and one does not. The append in between succeeds despite
// the leftovers and adds none of its own, so the count must be exactly 2.
TEST_F(MovieWriterTest, WorkFilesLeftByACrashAreRemovedAndNothingElse) {
    ASSERT_TRUE(qnd::test::writeFile(folder_ + QStringLiteral("/QNDMovieWork-a1b2c3.mov"), "half"));
    ASSERT_TRUE(qnd::test::writeFile(folder_ + QStringLiteral("/QNDMovieWork-d4e5f6.mov"), "half"));
    ASSERT_TRUE(
        qnd::test::writeFile(folder_ + QStringLiteral("/QNDDailyMovie_2026_03_09"), "kept"));
    ASSERT_TRUE(appended(movie_, fx::picture(320, 240, 1), kStarted, folder_));

    EXPECT_EQ(mv::removeWorkFiles(folder_), 2);
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder_ + QStringLiteral("/QNDDailyMovie_2026_03_09")));
    // The movie in the subfolder is untouched by the removal and still holds its one frame.
    EXPECT_EQ(fx::probe(movie_).frames(), 1);
}

}  // namespace
