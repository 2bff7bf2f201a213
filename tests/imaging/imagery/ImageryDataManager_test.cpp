// Each location's imagery store: the names in local time (across the autumn clock
// change), the index built from the folder, the lookup rule, the files written
// whole with the fetch time as their modification time.

#include "imaging/imagery/ImageryDataManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimeZone>

#include "platform/Clock.h"
#include "support/ScopedTimeZone.h"
#include "support/TestSupport.h"

namespace {

// Keeps the log lines in order, for tests that compare their exact text, and counts the spinner
// stops.
class StoreHost final : public ImageryStoreHost {
public:
    void logEntry(const QString& line) override { lines << line; }
    void stopImagerySpinner() override { ++spinnerStops; }
    QStringList lines;
    int spinnerStops = 0;
};

double utc(int year, int month, int day, int hour, int minute) {
    // Built in UTC explicitly, so the result does not depend on the zone a test has set.
    return static_cast<double>(
        QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}

TEST(ImageryDataManager, NamesFollowLocalTimeAcrossTheAutumnClockChange) {
    qnd::test::ScopedTimeZone zone("Europe/London");
    // 25 October 2026: 02:00 BST becomes 01:00 GMT, so 01:xx comes twice.
    struct Case {
        double when;
        const char* name;
    } cases[] = {
        {utc(2026, 10, 24, 23, 45), "Imagery_00_45_25_10_26_.jpg"},  // BST
        {utc(2026, 10, 25, 0, 30), "Imagery_01_30_25_10_26_.jpg"},   // BST, first 01:30
        {utc(2026, 10, 25, 1, 30), "Imagery_01_30_25_10_26_.jpg"},   // GMT, second 01:30
        {utc(2026, 10, 25, 2, 15), "Imagery_02_15_25_10_26_.jpg"},   // GMT
        {utc(2009, 7, 3, 13, 5), "Imagery_14_05_03_07_09_.jpg"},     // the summer example
    };
    // The two 01:30 cases are an hour apart yet expect one name, so a name does not identify a
    // single instant in the repeated hour.
    for (const Case& c : cases) {
        EXPECT_EQ(ImageryDataManager::nameForDate(c.when), QString::fromLatin1(c.name));
    }
    // Away from the repeated hour a name gives back its time.
    for (const Case& c : {cases[0], cases[3], cases[4]}) {
        // Exact equality works because these times fall on whole minutes; a name carries no
        // seconds.
        EXPECT_EQ(ImageryDataManager::getDateFromName(QString::fromLatin1(c.name)), c.when)
            << c.name;
    }
}

TEST(ImageryDataManager, OnlyNamesOfARealTimeGiveADate) {
    qnd::test::ScopedTimeZone zone("UTC");
    // In turn: a wrong prefix, a letter in the hour, hour 25, 31 February, month 13, and missing
    // date fields.
    const char* refused[] = {"Picture_10_00_01_01_20_.jpg", "Imagery_1a_00_01_01_20_.jpg",
                             "Imagery_25_00_01_01_20_.jpg", "Imagery_10_00_31_02_20_.jpg",
                             "Imagery_10_00_01_13_20_.jpg", "Imagery_10_00.jpg"};
    for (const char* name : refused)
        EXPECT_FALSE(ImageryDataManager::getDateFromName(QString::fromLatin1(name))) << name;
    // The fields run hour, minute, day, month, year, so 01_02_20 is 1 February 2020.
    EXPECT_EQ(ImageryDataManager::getDateFromName(QStringLiteral("Imagery_10_15_01_02_20_.jpg")),
              utc(2020, 2, 1, 10, 15));
}

// Gives each test a scratch folder, a recording host and a clock set to noon. The zone is UTC, so
// the times in file names equal those passed to utc().
class ImageryStoreTest : public ::testing::Test {
protected:
    ImageryStoreTest()
        : zone_("UTC"), folder_(qnd::test::makeScratchFolder(QStringLiteral("img"))) {}

    std::unique_ptr<ImageryDataManager> makeStore() {
        // Each call makes a new store with an index of its own over the same folder, which lets a
        // test write with one store and index with another. The location number counts from 0: 1
        // is logged as location 2.
        return std::make_unique<ImageryDataManager>(1, folder_ + QStringLiteral("/Imagery"), host_,
                                                    clock_);
    }
    QString path(const QString& name) const { return folder_ + QStringLiteral("/Imagery/") + name; }

    qnd::test::ScopedTimeZone zone_;
    QString folder_;
    StoreHost host_;
    qnd::ManualClock clock_{utc(2020, 1, 1, 12, 0)};
};

TEST_F(ImageryStoreTest, LooksUpTheOldestPictureTakenAtOrAfterTheTime) {
    auto store = makeStore();
    for (int minute : {0, 15, 30})
        ASSERT_TRUE(store->insertImage("picture at " + QByteArray::number(minute),
                                       utc(2020, 1, 1, 10, minute)));
    // The answer is the oldest picture at or after the time, within two limits. 9:50 gets none,
    // because every picture is newer than it; 10:45 is past them all and falls back to the newest,
    // 10:30. At 10:10 the 10:00 picture is older, so 10:15 is the answer, and an exact match such
    // as 10:15 answers itself.
    struct Case {
        int hour, minute;
        const char* answer;  // null: none
    } cases[] = {
        {10, 10, "picture at 15"}, {10, 15, "picture at 15"}, {10, 45, "picture at 30"},
        {9, 50, nullptr},          {10, 0, "picture at 0"},   {10, 29, "picture at 30"},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> bytes =
            store->getPictureDataByDate(utc(2020, 1, 1, c.hour, c.minute));
        if (c.answer) {
            // A missing answer turns into "none", so a failure prints a readable difference.
            EXPECT_EQ(bytes.value_or("none"), QByteArray(c.answer)) << c.hour << ":" << c.minute;
        } else {
            EXPECT_FALSE(bytes) << c.hour << ":" << c.minute;
        }
    }
    // By minutes back from now (12:00): 100 minutes back is 10:20.
    EXPECT_EQ(store->getPictureDataByIndex(100).value_or("none"), QByteArray("picture at 30"));
    EXPECT_EQ(store->getLastImageDate(), utc(2020, 1, 1, 10, 30));
}

TEST_F(ImageryStoreTest, OnlyNewerPicturesOrNoneGiveNoAnswer) {
    auto store = makeStore();
    // This first lookup builds the index, even though the folder holds nothing to list.
    EXPECT_FALSE(store->getPictureDataByDate(utc(2020, 1, 1, 10, 45))) << "an empty folder";
    EXPECT_EQ(host_.spinnerStops, 1) << "building the index stops the viewer's spinner";
    ASSERT_TRUE(store->insertImage("late", utc(2020, 1, 1, 11, 5)));
    // The index now holds 11:05 alone, which is newer than 10:45, so there is no fallback to it.
    EXPECT_FALSE(store->getPictureDataByDate(utc(2020, 1, 1, 10, 45)));
    // A file that went since it was indexed gives none.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Imagery_11_05_01_01_20_.jpg"))));
    // By the lookup rule 11:30 falls back to the 11:05 entry, so an empty result here comes from
    // the absent file and not from the choice of entry.
    EXPECT_FALSE(store->getPictureDataByDate(utc(2020, 1, 1, 11, 30)));
}

TEST_F(ImageryStoreTest, TheFirstLookupIndexesTheFolderNewestFirstAndSkipsOtherFiles) {
    {
        // The writer lives in its own block, so the store made later has to learn of the pictures
        // from the folder.
        auto writer = makeStore();
        // Stored before any lookup: only the files are written.
        ASSERT_TRUE(writer->insertImage("a", utc(2020, 1, 1, 9, 0)));
        // 11:00 is stored before 10:00, so the order expected below cannot come from the order of
        // writing.
        ASSERT_TRUE(writer->insertImage("c", utc(2020, 1, 1, 11, 0)));
        ASSERT_TRUE(writer->insertImage("b", utc(2020, 1, 1, 10, 0)));
        // Storing a picture does not build the index; a lookup or initLocation does.
        EXPECT_FALSE(writer->initted());
    }
    ASSERT_TRUE(qnd::test::writeFile(path(QStringLiteral("notes.txt")), "x"));
    // This one has the right prefix and extension but no time fields, so a check of those two
    // alone would let it in.
    ASSERT_TRUE(qnd::test::writeFile(path(QStringLiteral("Imagery_xx.jpg")), "x"));

    auto store = makeStore();
    // 9:30 lies between "a" at 9:00 and "b" at 10:00, and the oldest picture at or after it is
    // "b".
    EXPECT_EQ(store->getPictureDataByDate(utc(2020, 1, 1, 9, 30)).value_or("none"), "b");
    QStringList names;
    for (const ImageryDataManager::Entry& e : store->index()) names << e.file_name;
    EXPECT_EQ(names, (QStringList{"Imagery_11_00_01_01_20_.jpg", "Imagery_10_00_01_01_20_.jpg",
                                  "Imagery_09_00_01_01_20_.jpg"}));
    EXPECT_TRUE(host_.lines.contains(QStringLiteral("Imagery: Preparing Imagery for location 2")));
    // The count is 3 although five files lie in the folder: the two strays are left out.
    EXPECT_TRUE(host_.lines.contains(
        QStringLiteral("Imagery: Initialised. 3 imagery files indexed at %1/Imagery/")
            .arg(folder_)));

    // A picture stored after the index was built is at its front.
    ASSERT_TRUE(store->insertImage("d", utc(2020, 1, 1, 11, 30)));
    EXPECT_EQ(store->index().front().file_name, QStringLiteral("Imagery_11_30_01_01_20_.jpg"));
    EXPECT_EQ(store->getLastImageDate(), utc(2020, 1, 1, 11, 30));
}

// An entry indexed as a picture and since replaced by a pipe, or grown far beyond any
// picture, is skipped at once with the reason: the viewer's thread never waits on it.
TEST_F(ImageryStoreTest, APictureReplacedByAPipeOrAHugeFileIsSkippedWithTheReason) {
    auto store = makeStore();
    ASSERT_TRUE(store->insertImage("at ten", utc(2020, 1, 1, 10, 0)));
    ASSERT_TRUE(store->insertImage("at quarter past", utc(2020, 1, 1, 10, 15)));
    // Indexed while both are still ordinary files; after the swap, the folder scan would meet the
    // pipe and the huge file instead of the lookup.
    store->initLocation();
    ASSERT_EQ(store->index().size(), 2u);
    const QString pipe = path(QStringLiteral("Imagery_10_15_01_01_20_.jpg"));
    const QString huge = path(QStringLiteral("Imagery_10_00_01_01_20_.jpg"));
    ASSERT_TRUE(QFile::remove(pipe));
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    QFile grown(huge);
    // One byte over 64 MB, the smallest size that must be refused.
    ASSERT_TRUE(grown.open(QIODevice::WriteOnly) && grown.resize(64 * 1024 * 1024 + 1));

    // 10:15 picks the pipe's entry exactly. The result is none and not the 10:00 picture, so a
    // skipped file is not replaced by a neighbour.
    EXPECT_FALSE(store->getPictureDataByDate(utc(2020, 1, 1, 10, 15)));
    EXPECT_FALSE(store->getPictureDataByDate(utc(2020, 1, 1, 10, 0)));
    EXPECT_TRUE(host_.lines.contains(
        QStringLiteral("Imagery: Skipped \"%1\": it is a named pipe, not a regular file.")
            .arg(pipe)));
    EXPECT_TRUE(host_.lines.contains(
        QStringLiteral("Imagery: Skipped \"%1\": it is larger than the 64 MB such a file may be.")
            .arg(huge)));
}

TEST_F(ImageryStoreTest, APictureIsWrittenWholeWithTheFetchTimeAndANameWrittenTwiceIsOneEntry) {
    auto store = makeStore();
    // With the index already built, both inserts below have to update it as well as the folder.
    store->initLocation();
    const double fetched = utc(2020, 1, 1, 10, 0) + 20.0;
    ASSERT_TRUE(store->insertImage("first", fetched));
    // 10:00:50 and the earlier 10:00:20 both give the name for 10:00, so the second picture
    // replaces the first file.
    ASSERT_TRUE(store->insertImage("second", fetched + 30.0));  // the same minute
    const QString file = path(QStringLiteral("Imagery_10_00_01_01_20_.jpg"));
    EXPECT_EQ(qnd::test::readFile(file), QByteArray("second"));
    // The modification time keeps the seconds that the name drops, and it follows the second
    // fetch.
    EXPECT_EQ(QFileInfo(file).lastModified().toSecsSinceEpoch(),
              static_cast<qint64>(fetched + 30.0));
    // A second entry under the same name would list one file twice.
    ASSERT_EQ(store->index().size(), 1u);
    // Nothing but the picture is left in the folder (no temporary files).
    EXPECT_EQ(
        QDir(folder_ + QStringLiteral("/Imagery")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ImageryStoreTest, AFolderThatCannotBeMadeIsLoggedAndNothingIsStored) {
    // A regular file already has the folder's name, so making the directory fails whatever rights
    // the user running the test has.
    ASSERT_TRUE(qnd::test::writeFile(folder_ + QStringLiteral("/Imagery"), "a file in the way"));
    auto store = makeStore();
    // The failure comes back as false from insertImage, and the log line below gives the path that
    // could not be made.
    EXPECT_FALSE(store->insertImage("x", clock_.now()));
    EXPECT_TRUE(host_.lines.contains(
        QStringLiteral(
            "Imagery: ***Error*** Couldn't make directory for imagery files. Path was: %1/Imagery/")
            .arg(folder_)));
}

}  // namespace
