#include "store/DataPaths.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Paths.h"
#include "store/LocalCalendar.h"
#include "store/StoreHost_fixture.h"
#include "support/RecordingStoreHost.h"
#include "support/TestSupport.h"

namespace {

using RecordingHost = qnd::test::RecordingStoreHost;
using storetest::ScopedTimeZone;

class DataPathsTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(qnd::paths::dataFolder()).removeRecursively(); }
    QString data(const QString& below) const {
        return qnd::paths::dataFolder() + QLatin1Char('/') + below;
    }

    RecordingHost host_;
    ScopedTimeZone zone_{"Europe/Berlin"};
};

TEST_F(DataPathsTest, DataFolderIsMadeOnceAndMarksTheFirstRun) {
    DataPaths paths(0, host_);
    EXPECT_FALSE(paths.wasQNDInstalled());
    EXPECT_TRUE(paths.check_QND_data_directory());
    EXPECT_TRUE(paths.wasQNDInstalled());
    EXPECT_TRUE(QFileInfo(qnd::paths::dataFolder()).isDir());
    EXPECT_EQ(host_.logs, QStringList{QStringLiteral("Made data directory in ~/Library")});

    DataPaths again(1, host_);
    EXPECT_TRUE(again.check_QND_data_directory());
    EXPECT_FALSE(again.wasQNDInstalled());
    EXPECT_EQ(host_.logs.size(), 1);
}

// The home's lock keeps its file in the data folder, so on a first start the folder
// is there before any data manager looks: it is still the first run, said once.
TEST_F(DataPathsTest, ADataFolderMadeAtThisStartBeforeTheCheckIsStillTheFirstRun) {
    ASSERT_TRUE(QDir().mkpath(qnd::paths::dataFolder()));
    host_.dataFolderMadeAtStart = true;
    DataPaths paths(0, host_);
    EXPECT_TRUE(paths.check_QND_data_directory());
    EXPECT_TRUE(paths.wasQNDInstalled());
    EXPECT_EQ(host_.logs, QStringList{QStringLiteral("Made data directory in ~/Library")});

    // Checked again, by the same location or another: nothing more.
    EXPECT_TRUE(paths.check_QND_data_directory());
    DataPaths other(1, host_);
    EXPECT_TRUE(other.check_QND_data_directory());
    EXPECT_TRUE(paths.wasQNDInstalled());
    EXPECT_FALSE(other.wasQNDInstalled());
    EXPECT_EQ(host_.logs.size(), 1);
}

TEST_F(DataPathsTest, MonthPathsAndTheirFolders) {
    const double march9 = storecal::localMidnight(2008, 3, 9) + 14 * 3600 + 5 * 60;
    struct Case {
        int location;
        bool write;
        const char* expected;  // below the data folder; nullptr: none
    };
    const Case cases[] = {
        {0, false, nullptr},  // nothing exists yet
        {3, true, nullptr},   // no such location
        {-1, true, nullptr},
        {0, true, "Location1/2008/3_QND_Data.qn2"},
        {0, false, "Location1/2008/3_QND_Data.qn2"},  // the folders exist now
        {2, true, "Location3/2008/3_QND_Data.qn2"},
        {1, false, nullptr},
    };
    for (const Case& c : cases) {
        DataPaths paths(c.location, host_);
        const std::optional<QString> p = paths.getNewPathForDate(march9, c.write);
        if (c.expected) {
            ASSERT_TRUE(p.has_value()) << c.location;
            EXPECT_EQ(*p, data(QLatin1String(c.expected)));
        } else {
            EXPECT_FALSE(p.has_value()) << c.location << " " << p.value_or(QString()).toStdString();
        }
    }
    // A new year folder is logged once, with its path.
    EXPECT_EQ(host_.logs
                  .filter(QStringLiteral("Made directory for year 2008. Path: ") +
                          data(QStringLiteral("Location1/2008")))
                  .size(),
              1);
    EXPECT_EQ(host_.logs.filter(QStringLiteral("Made directory for year")).size(), 2);

    DataPaths paths(0, host_);
    EXPECT_EQ(paths.getCorePath().value(), data(QStringLiteral("Location1")));
    EXPECT_FALSE(DataPaths(5, host_).getCorePath().has_value());
    EXPECT_EQ(paths.getNewPathForYear(2008, 12, false).value(),
              data(QStringLiteral("Location1/2008/12_QND_Data.qn2")));
    EXPECT_FALSE(paths.getNewPathForYear(2009, 1, false).has_value());
    EXPECT_EQ(paths.getXMLPathForDate(march9, false).value(),
              data(QStringLiteral("Location1/2008/3_QND_Data.xml")));
    EXPECT_EQ(paths.getV2PathForDate(march9, false).value(),
              data(QStringLiteral("Location1/2008/3_QND_Data.qnd")));
    EXPECT_EQ(DataPaths::hourlyStatsPath(QStringLiteral("/x/3_QND_Data.qn2")),
              QStringLiteral("/x/3_QND_Data.qn2.hrs"));
    // The month is the local one: 23:30 UTC on 31 March is already April in Berlin.
    const double lateUtc = QDateTime(QDate(2008, 3, 31), QTime(23, 30), Qt::UTC).toSecsSinceEpoch();
    EXPECT_EQ(paths.getNewPathForDate(lateUtc, true).value(),
              data(QStringLiteral("Location1/2008/4_QND_Data.qn2")));
}

// A folder that cannot be made is never said to be made: in each case something
// stands in its way (a link to a folder that is not there, as an older layout's
// location may be, or a file), the path is still given for the writer to fail on
// with its own words, and no line claims a folder that does not exist.
TEST_F(DataPathsTest, AFolderThatCannotBeMadeIsNotSaidToBeMade) {
    const double march9 = storecal::localMidnight(2008, 3, 9) + 14 * 3600 + 5 * 60;
    struct Case {
        const char* name;
        const char* inTheWay;  // below the data folder
        bool link;             // a link to a folder that is not there, else a file
        const char* folder;    // the folder the path asks for, below the data folder
    };
    const Case cases[] = {
        {"the location's folder is a link to nowhere", "Location2", true, "Location2/2008"},
        {"a file stands where the location's folder goes", "Location2", false, "Location2/2008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(qnd::paths::dataFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(data(QLatin1String(c.inTheWay))).absolutePath()));
        if (c.link) {
            ASSERT_TRUE(QFile::link(QStringLiteral("../Outside"), data(QLatin1String(c.inTheWay))));
        } else {
            QFile file(data(QLatin1String(c.inTheWay)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        host_.logs.clear();

        const std::optional<QString> path = DataPaths(1, host_).getNewPathForDate(march9, true);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, data(QLatin1String(c.folder)) + QStringLiteral("/3_QND_Data.qn2"));
        EXPECT_FALSE(QFileInfo(data(QLatin1String(c.folder))).isDir());
        EXPECT_TRUE(host_.logs.filter(QStringLiteral("Made directory")).isEmpty())
            << host_.logs.join(QLatin1Char('\n')).toStdString();
    }

    // The data folder itself, where a link to nowhere stands in its place.
    QDir(qnd::paths::dataFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(qnd::paths::library()));
    ASSERT_TRUE(QFile::link(QStringLiteral("Outside"), qnd::paths::dataFolder()));
    host_.logs.clear();
    DataPaths paths(0, host_);
    EXPECT_FALSE(paths.check_QND_data_directory());
    EXPECT_TRUE(host_.logs.isEmpty()) << host_.logs.join(QLatin1Char('\n')).toStdString();
    QFile::remove(qnd::paths::dataFolder());
}

TEST_F(DataPathsTest, DaysInYearsAndMonths) {
    struct Case {
        int year, month, days, yearDays;
    };
    const Case cases[] = {
        {2000, 2, 29, 366}, {2008, 2, 29, 366}, {1900, 2, 28, 365},  {2100, 2, 28, 365},
        {2023, 2, 28, 365}, {2024, 4, 30, 366}, {2024, 12, 31, 366}, {2023, 9, 30, 365},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataPaths::getDaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
        EXPECT_EQ(DataPaths::getDaysInYear(c.year), c.yearDays) << c.year;
        const double mid = storecal::localMidnight(c.year, c.month, 15);
        EXPECT_EQ(DataPaths::getDaysInMonthOfDate(mid), c.days);
        EXPECT_EQ(DataPaths::getDaysInYearOfDate(mid), c.yearDays);
    }
}

TEST_F(DataPathsTest, ImageryFilesAreNamedByTheirLocalTimeAndCarryIt) {
    DataPaths paths(0, host_);
    const double when = storecal::localMidnight(2008, 3, 9) + 14 * 3600 + 5 * 60;
    const QByteArray jpeg("\xff\xd8\xff\xe0 not really a picture");
    ASSERT_TRUE(paths.insertImage(jpeg, when));
    const QString file = data(QStringLiteral("Location1/Imagery/Imagery_14_05_09_03_08_.jpg"));
    EXPECT_EQ(qnd::test::readFile(file), jpeg);
    EXPECT_EQ(QFileInfo(file).lastModified().toSecsSinceEpoch(), static_cast<qint64>(when));
    // Stored again under the same minute, the image is replaced.
    ASSERT_TRUE(paths.insertImage("second", when + 30));
    EXPECT_EQ(qnd::test::readFile(file), QByteArray("second"));
    EXPECT_TRUE(host_.logs.isEmpty());

    // A file standing where the imagery folder should be.
    DataPaths other(1, host_);
    ASSERT_TRUE(qnd::test::writeFile(data(QStringLiteral("Location2/Imagery")), "in the way"));
    EXPECT_FALSE(other.insertImage(jpeg, when));
    EXPECT_EQ(host_.logs,
              QStringList{QStringLiteral("Imagery: ***Error*** Couldn't make directory for imagery "
                                         "files. Path was: ") +
                          data(QStringLiteral("Location2/Imagery"))});
    // A folder standing where the image file should be.
    DataPaths third(2, host_);
    QDir().mkpath(data(QStringLiteral("Location3/Imagery/Imagery_14_05_09_03_08_.jpg")));
    EXPECT_FALSE(third.insertImage(jpeg, when));
    EXPECT_EQ(host_.logs.last(), QStringLiteral("Couldn't save satellite imagery to disk."));
}

}  // namespace
