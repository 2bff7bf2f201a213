// Months kept by earlier releases (XML and binary property lists written by
// Python's plistlib) converted once into month files at the cache layout: the
// lines, the imagery, the old files removed only after the new ones are written,
// the binary file preferred over the XML one, one question per run, and a declined
// update or a failed write that leaves every old file as it was.

#include <QDirIterator>

#include "platform/PropertyList.h"
#include "store/DataManager_fixture.h"
#include "store/OldMonthFormat.h"
#include "store/OldMonth_fixture.h"

using namespace dmtest;
using oldmonthtest::jpegBytes;
using oldmonthtest::OldMonthShape;
using oldmonthtest::OldSample;
using oldmonthtest::writeOldMonth;

namespace {

// February 2024: 29 days of quarter hours.
constexpr int kFebruarySlots = 29 * 96;

// The stored times disagree with the month on purpose. Old files count seconds from the start of
// 2001, so 0 and 87300.5 fall in January 2001, and 2505600 is 29 full days, 900 seconds past slot
// 2783's own offset of 2504700. A conversion that dated its lines or images by these times instead
// of by the slot would fail the tests below.
OldMonthShape februaryOld() {
    OldMonthShape shape;
    shape.numberOfSamples = kFebruarySlots;
    shape.arrayLength = kFebruarySlots;
    // Each entry is a slot number, its fields and its picture. The three cover the first slot, one
    // just past a day's end and the last. Slot 0 has no picture, and only slot 97 has T1 and
    // monthly_rain_mm, so fields and images that were never there can be seen to stay out.
    shape.samples = {
        {0,
         {{"time_of_sample", 0},
          {"validation", 4},
          {"temperature_C", 12.5},
          {"dewpoint_C", 8.25},
          {"pressure_mB", 1013.25},
          {"windspeed_kph", 3.4},
          {"winddirection_degrees", 225},
          {"wind_chill_C", 12.5},
          {"windgust_kph", 6.1},
          {"precipitation_mm", 0},
          {"total_rain_in_mm", 102.4},
          {"rh", 76},
          {"int_rh", 45},
          {"int_temperature_C", 21},
          {"solar_radiation_WM2", 0},
          {"uv_index", 0},
          {"current_conditions", "Cloudy"}},
         {}},
        {97,
         {{"time_of_sample", 87300.5},
          {"validation", 1},
          {"temperature_C", 3},
          {"dewpoint_C", 1},
          {"pressure_mB", 1000},
          {"T1", 5.5},
          {"monthly_rain_mm", 12.25}},
         jpegBytes(1)},
        {kFebruarySlots - 1,
         {{"time_of_sample", 2505600},
          {"validation", 4},
          {"temperature_C", -2.75},
          {"dewpoint_C", -4},
          {"pressure_mB", 990.5}},
         jpegBytes(2)},
    };
    return shape;
}

// What the month file of February holds after the conversion: a quantity the old
// month did not hold stays out of its line.
std::string februaryGolden() {
    // Each line starts with its slot, then day, hour and minute worked out from it at 96 slots a
    // day: 97 = 96 + 1 gives day 2 at 00:15, and 2783 = 28 * 96 + 95 gives day 29 at 23:45. A
    // sample without current_conditions gets C:"N/A", the one quantity that is written although
    // the old month lacked it.
    return monthfile::header() +
           "    0 t:010000 T:12.50 Ti:21.00 D:8.25 Pr:1013.2500 W:3.40 Wd:225 Wc:12.50 Wg:6.10 "
           "Ph:0.00 P:102.40 H:76 Hi:45 S:0 U:0.0 C:\"Cloudy\" V:4 \n"
           "   97 t:020015 T:3.00 D:1.00 Pr:1000.0000 T1:5.5 Pm:12.25 C:\"N/A\" V:1 \n"
           " 2783 t:292345 T:-2.75 D:-4.00 Pr:990.5000 C:\"N/A\" V:4 \n";
}

// Puts old months where a start looks for them and lets the start itself convert them. Location
// numbers passed to monthFile and startAt count from 0 while the folders count from 1, so location
// 1 here is Location2; cacheForInspection().month(0, 1) is likewise February, its month index
// counting from 0.
class OldMonthTest : public DataManagerTest {
protected:
    static QString yearFolder() {
        return DataPaths::dataFolder() + QStringLiteral("/Location2/2024");
    }
    static QString oldFile(int month, const char* suffix) {
        // The month has no leading zero: February's files are 2_QND_Data.qnd (binary) and
        // 2_QND_Data.xml.
        return yearFolder() + QStringLiteral("/%1_QND_Data.").arg(month) + QLatin1String(suffix);
    }
    static QString imageFile(const char* name) {
        return DataPaths::dataFolder() + QStringLiteral("/Location2/Imagery/") +
               QLatin1String(name);
    }
    void SetUp() override {
        DataManagerTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(yearFolder()));
    }
    // Every file below the data folder with its bytes.
    static QMap<QString, QByteArray> allFiles() {
        QMap<QString, QByteArray> files;
        // Lists files only, so a folder that was created but left empty does not show in the
        // result; a test that cares about one has to check for it separately.
        QDirIterator it(DataPaths::dataFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, qnd::test::readFile(path));
        }
        return files;
    }
    // Location 1 set up in March 2024, which lays out its cache.
    std::unique_ptr<QNDDataManager> startInMarch() { return startAt(1, at(2024, 3, 10, 12, 0)); }
};

// ---- the month, whichever old form it came in ----

struct FormCase {
    // Also the last part of the test's name, so it has to keep to letters and digits, as
    // GoogleTest demands, and be unique among the cases.
    const char* name;
    bool xml;        // an XML file (plistlib) beside
    bool binary;     // a binary file (plistlib)
    // Looked at only when xml is set.
    bool brokenXml;  // the XML file is not a property list
};

class OldMonthForms : public OldMonthTest, public ::testing::WithParamInterface<FormCase> {};

// All forms run against the same expectations, so the result may not depend on which file was
// read; only the logged source path differs. The start does the whole conversion, which is why
// everything has to be on disk before startInMarch.
TEST_P(OldMonthForms, BecomeTheSameMonthFileAndImagesAndTheOldFilesGo) {
    const FormCase c = GetParam();
    if (c.xml) {
        if (c.brokenXml) {
            ASSERT_TRUE(qnd::test::writeFile(oldFile(2, "xml"), "<plist><dict><key>broken"));
        } else {
            ASSERT_TRUE(writeOldMonth(oldFile(2, "xml"), false, februaryOld()));
        }
    }
    if (c.binary) {
        ASSERT_TRUE(writeOldMonth(oldFile(2, "qnd"), true, februaryOld()));
    }
    // A month already converted by an interrupted run is converted again.
    ASSERT_TRUE(qnd::test::writeFile(monthFile(1, 2024, 2), "stale"));

    auto dm = startInMarch();

    // A comparison of the whole file, so it also shows that nothing of the "stale" text written
    // above survives.
    EXPECT_EQ(qnd::test::readFile(monthFile(1, 2024, 2)).toStdString(), februaryGolden());
    EXPECT_TRUE(QFileInfo(DataPaths::hourlyStatsPath(monthFile(1, 2024, 2))).size() > 4);
    // Image names carry hour, minute, day, month and year of the slot: slot 97 is 00:15 on 02 02
    // 24. Its stored time would have put it in January 2001.
    EXPECT_EQ(qnd::test::readFile(imageFile("Imagery_00_15_02_02_24_.jpg")), jpegBytes(1));
    EXPECT_EQ(qnd::test::readFile(imageFile("Imagery_23_45_29_02_24_.jpg")), jpegBytes(2));
    EXPECT_EQ(QDir(DataPaths::dataFolder() + QStringLiteral("/Location2/Imagery"))
                  .entryList(QDir::Files)
                  .size(),
              2);
    // Both are gone even when only the binary one was read, so an XML file beside it, readable or
    // not, is not left to be converted at a later start.
    EXPECT_FALSE(QFileInfo::exists(oldFile(2, "xml")));
    EXPECT_FALSE(QFileInfo::exists(oldFile(2, "qnd")));

    // Comparing with a list of one title also checks that the question came exactly once.
    EXPECT_EQ(host_.updateTitles, QStringList{QStringLiteral("Data Update")});
    EXPECT_EQ(host_.updateMessages.value(0),
              QStringLiteral("QND is going to update your data to the format required for this "
                             "release. This can take a very long time, please be patient."));
    // The binary file is the source whenever it exists, also beside a readable XML file.
    const QString source = c.binary ? oldFile(2, "qnd") : oldFile(2, "xml");
    EXPECT_TRUE(host_.logs.contains(QStringLiteral("Updating data at ") + source))
        << host_.logs.join('\n').toStdString();
    EXPECT_TRUE(host_.console.contains(QStringLiteral("sampleCache: Updating imagery at ") +
                                       monthFile(1, 2024, 2)));
    EXPECT_TRUE(host_.console.contains(QStringLiteral("sampleCache: Updating Data at ") +
                                       monthFile(1, 2024, 2)));
    EXPECT_TRUE(host_.fatalTitles.isEmpty());

    // The converted month is part of the cache and reads back by date.
    EXPECT_TRUE(dm->cacheForInspection().month(0, 1).laidOut());
    EXPECT_FLOAT_EQ(dm->getSample(at(2024, 2, 2, 0, 15)).temperature_C, 3.0f);
    EXPECT_FLOAT_EQ(dm->getSample(at(2024, 2, 29, 23, 45)).temperature_C, -2.75f);
}

INSTANTIATE_TEST_SUITE_P(Forms, OldMonthForms,
                         ::testing::Values(FormCase{"Xml", true, false, false},
                                           FormCase{"Binary", false, true, false},
                                           FormCase{"BinaryBesideXml", true, true, false},
                                           FormCase{"BinaryBesideBrokenXml", true, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- the conversion of one dictionary ----

TEST_F(OldMonthTest, TimesCountFrom1970AndImagesLeaveTheirMinutes) {
    // Calls the conversion directly, without a manager or month files, to see the times and the
    // pictures it hands out.
    OldMonthShape shape = februaryOld();
    // The array now ends at slot 2781, so the sample at slot 2783 has no place in it and is taken
    // out of the shape below.
    shape.arrayLength = kFebruarySlots - 2;  // the last two slots lack their samples
    shape.samples.pop_back();
    ASSERT_TRUE(writeOldMonth(oldFile(2, "qnd"), true, shape));
    const qnd::PropertyListResult read = qnd::readPropertyListFile(oldFile(2, "qnd"));
    ASSERT_TRUE(read.ok()) << read.status.message().toStdString();

    std::vector<std::pair<QByteArray, double>> images;
    const oldmonth::Conversion c = oldmonth::monthFromDictionary(
        read.value, 2024, 2,
        [&](const QByteArray& jpeg, double when) { images.emplace_back(jpeg, when); }, &host_);
    ASSERT_NE(c.month, nullptr) << c.error.toStdString();
    // The count comes from number_of_samples, not from the shorter array: the month keeps all 2784
    // slots.
    EXPECT_EQ(c.month->number_of_samples(), kFebruarySlots);
    // 978307200 is the number of seconds from 1970 to 2001, added to each stored time. Slot 97's
    // 87300.5 also loses its half second and becomes 978307200 + 87300.
    EXPECT_EQ(c.month->samples.at(0).time_of_sample, 978307200.0);
    EXPECT_EQ(c.month->samples.at(97).time_of_sample, 978307200.0 + 87300.0);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].first, jpegBytes(1));
    // The picture is dated by its slot in February 2024, unlike the sample's time, which still
    // follows the stored one.
    EXPECT_EQ(images[0].second, at(2024, 2, 2, 0, 15, 1.0));
    // One message for each slot beyond the array, 2782 and 2783; neither stops the conversion.
    EXPECT_EQ(host_.console.count(QStringLiteral("index error in sampleCacheInit (1)")), 2);
}

TEST_F(OldMonthTest, DictionariesThatAreNoMonthAreRefused) {
    // The smallest month that is accepted, two empty samples. Each case changes one thing in a
    // copy of it, and the last check of the test converts it unchanged, so a refusal can only come
    // from that change.
    const QVariantMap month{{"number_of_samples", qint64(2)},
                            {"sampleArray", QVariantList{QVariantMap{}, QVariantMap{}}}};
    struct Case {
        const char* name;
        QVariant root;
    };
    const auto without = [&](const char* key) {
        QVariantMap m = month;
        m.remove(QLatin1String(key));
        return QVariant(m);
    };
    const auto with = [&](const char* key, const QVariant& v) {
        QVariantMap m = month;
        m.insert(QLatin1String(key), v);
        return QVariant(m);
    };
    // 31 * 1440 + 1 = 44641 is one more than the minutes of the longest month.
    const std::vector<Case> cases = {
        {"an array", QVariantList{}},
        {"no sample array", without("sampleArray")},
        {"a sample array that is a text", with("sampleArray", QStringLiteral("x"))},
        {"no number of samples", without("number_of_samples")},
        {"a negative number", with("number_of_samples", qint64(-1))},
        {"more than a month of minutes", with("number_of_samples", qint64(31 * 1440 + 1))},
        {"a fraction", with("number_of_samples", 2.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const oldmonth::Conversion got =
            oldmonth::monthFromDictionary(c.root, 2024, 2, {}, nullptr);
        EXPECT_EQ(got.month, nullptr);
        EXPECT_FALSE(got.error.isEmpty());
    }
    EXPECT_NE(oldmonth::monthFromDictionary(QVariant(month), 2024, 2, {}, nullptr).month, nullptr);
}

// ---- one question per run ----

TEST_F(OldMonthTest, TheUserIsAskedOnceForAllMonthsAndLocations) {
    ASSERT_TRUE(writeOldMonth(oldFile(2, "qnd"), true, februaryOld()));
    // January gets February's 2784 slots, fewer than the 31 * 96 = 2976 quarter hours it has, and
    // is still expected to convert.
    ASSERT_TRUE(writeOldMonth(oldFile(1, "xml"), false, februaryOld()));
    const QString otherYear = DataPaths::dataFolder() + QStringLiteral("/Location3/2024");
    ASSERT_TRUE(QDir().mkpath(otherYear));
    ASSERT_TRUE(writeOldMonth(otherYear + QStringLiteral("/2_QND_Data.qnd"), true, februaryOld()));

    auto second = startInMarch();
    // A second manager for another location, started while the first still exists: it converts its
    // month without asking again.
    auto third = startAt(2, at(2024, 3, 10, 12, 0));

    EXPECT_EQ(host_.updateTitles.size(), 1);
    for (int location : {1, 2}) {
        EXPECT_TRUE(QFileInfo::exists(monthFile(location, 2024, 2))) << location;
    }
    EXPECT_TRUE(QFileInfo::exists(monthFile(1, 2024, 1)));
    EXPECT_FALSE(QFileInfo::exists(oldFile(1, "xml")));
    EXPECT_TRUE(second->cacheForInspection().month(0, 0).laidOut());
}

// ---- nothing old is lost ----

TEST_F(OldMonthTest, DecliningTheUpdateLeavesEveryFileAsItWas) {
    ASSERT_TRUE(writeOldMonth(oldFile(2, "xml"), false, februaryOld()));
    ASSERT_TRUE(writeOldMonth(oldFile(1, "qnd"), true, februaryOld()));
    writeMonth(1, 2024, 3, {{100, 5.0f}});
    // Taken after the last file is set up and before the start, so any later difference is the
    // start's doing.
    const QMap<QString, QByteArray> before = allFiles();
    host_.chooseQuitUpdate = true;

    auto dm = startInMarch();

    EXPECT_EQ(host_.updateTitles.size(), 1);
    QMap<QString, QByteArray> after = allFiles();
    // Only the current month's statistics file is new; nothing else changed.
    EXPECT_TRUE(after.remove(DataPaths::hourlyStatsPath(monthFile(1, 2024, 3))));
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_TRUE(after == before);
    // Checked separately because allFiles would not show an empty folder.
    EXPECT_FALSE(QFileInfo::exists(DataPaths::dataFolder() + QStringLiteral("/Location2/Imagery")));
    EXPECT_FALSE(dm->cacheForInspection().month(0, 1).laidOut());
}

TEST_F(OldMonthTest, AFailedWriteKeepsTheOldFiles) {
    ASSERT_TRUE(writeOldMonth(oldFile(2, "qnd"), true, februaryOld()));
    ASSERT_TRUE(writeOldMonth(oldFile(2, "xml"), false, februaryOld()));
    const QByteArray binary = qnd::test::readFile(oldFile(2, "qnd"));
    const QByteArray xml = qnd::test::readFile(oldFile(2, "xml"));
    // A folder where the month file belongs: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(monthFile(1, 2024, 2)));

    auto dm = startInMarch();

    EXPECT_EQ(host_.fatalTitles, QStringList{QStringLiteral("Fatal Error.")});
    // The XML file was not the source, yet it has to stay too: nothing old may go until the month
    // file is written.
    EXPECT_EQ(qnd::test::readFile(oldFile(2, "qnd")), binary);
    EXPECT_EQ(qnd::test::readFile(oldFile(2, "xml")), xml);
    EXPECT_TRUE(Host::has(host_.logs, QStringLiteral("Couldn't write the month file")));
    EXPECT_FALSE(dm->cacheForInspection().month(0, 1).laidOut());
}

TEST_F(OldMonthTest, OldFilesThatDoNotReadStayAndAreTriedOncePerRun) {
    struct Case {
        const char* name;
        const char* suffix;
        // Empty stands for a well-formed binary list with a negative number of samples, written in
        // the loop below.
        QByteArray bytes;
        bool asked;  // the update was asked about (the file is an old month to convert)
    };
    // The broken binary file gives its length, 8 + 2 = 10 bytes, because its text holds a zero
    // byte at which a plain C string would end. A broken XML file alone is refused before the
    // question, the binary ones only after it.
    const std::vector<Case> cases = {
        {"a broken binary file", "qnd", QByteArray("bplist00\x00\x01", 10), true},
        {"a binary list that is no month", "qnd", QByteArray(), true},
        {"a broken XML file alone", "xml", QByteArray("<plist><dict>"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataPaths::dataFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(yearFolder()));
        // The counts below are per case, so each starts with a host that has logged nothing.
        host_ = Host();
        const QString path = oldFile(2, c.suffix);
        if (c.bytes.isEmpty()) {
            OldMonthShape notAMonth;
            notAMonth.numberOfSamples = -5;
            ASSERT_TRUE(writeOldMonth(path, true, notAMonth));
        } else {
            ASSERT_TRUE(qnd::test::writeFile(path, c.bytes));
        }
        const QByteArray bytes = qnd::test::readFile(path);

        auto dm = startInMarch();
        // Goes over the cache a second time in the same run; the counts of one below show that the
        // bad file is not asked about, tried or reported again.
        dm->sampleCacheInit();

        EXPECT_EQ(qnd::test::readFile(path), bytes);
        EXPECT_FALSE(QFileInfo::exists(monthFile(1, 2024, 2)));
        EXPECT_EQ(host_.updateTitles.size(), c.asked ? 1 : 0);
        EXPECT_EQ(host_.logs.filter(QStringLiteral("Updating data at")).size(), c.asked ? 1 : 0);
        EXPECT_EQ(host_.logs.filter(QStringLiteral("Couldn't convert ") + path).size(), 1)
            << host_.logs.join('\n').toStdString();
        EXPECT_TRUE(host_.fatalTitles.isEmpty());
    }
}

}  // namespace
