// The driver's channels: their fixed quantities and the names the user keeps in
// the channel-names file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "drivers/NetLoggerDriver/NetLoggerChannels.h"
#include "drivers/NetLoggerDriver/NetLoggerHost_fixture.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::RecordingHost;

// Every test starts with no names file, and driver_ stays uninitialised until driver() is called,
// so a test can first put its own file in place for the driver to find.
class ChannelNames : public ::testing::Test {
protected:
    void SetUp() override {
        // The data folder outlives a test, so a names file or a set-aside copy left by an earlier
        // one would change what the next driver loads.
        QFile::remove(path());
        for (const QString& bad :
             QDir(qnd::paths::dataFolder()).entryList({QStringLiteral("*.bad*")}))
            QFile::remove(qnd::paths::dataFolder() + QLatin1Char('/') + bad);
    }
    static QString path() { return nlgr::channelNamesFilePath(); }
    // Writes "Mine 0" to "Mine count-1"; a count of 0 stores an empty list. A failed ASSERT here
    // returns from this helper only, and the calling test runs on, marked as failed.
    static void writeNames(int count) {
        QStringList names;
        for (int i = 0; i < count; ++i) names.append(QStringLiteral("Mine %1").arg(i));
        ASSERT_TRUE(qnd::paths::makeFolder(qnd::paths::dataFolder()));
        ASSERT_TRUE(qnd::writePropertyListFile(path(), QVariant(names)).ok());
    }
    // Each call initialises the driver again, so tests call this once and then use driver_
    // directly.
    NetLoggerDriver& driver() {
        driver_.initWithQND(&host_);
        return driver_;
    }

    // Declared before driver_ so that it is destroyed after it: the driver is given this object's
    // address.
    RecordingHost host_;
    NetLoggerDriver driver_;
};

TEST_F(ChannelNames, QuantitiesInTheDriversOrder) {
    // The position in the list is the channel number and the value is its type code, so channel 2
    // has code 14. The parts add up to 24 + 7 + 7 + 25 = 63; codes 32 and 40 are skipped.
    QList<int> expected = {1, 12, 14, 13, 2,  4,  9,  10, 11, 5,  7,  8,
                           3, 6,  15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    for (int c = 25; c <= 31; ++c) expected.append(c);
    for (int c = 33; c <= 39; ++c) expected.append(c);
    for (int c : {45, 46, 47, 48, 41, 42, 43, 44, 53,   54,   55,   56,  49,
                  50, 51, 52, 57, 58, 59, 60, 61, 1000, 1001, 1002, 1003})
        expected.append(c);
    ASSERT_EQ(expected.size(), 63);
    ASSERT_EQ(driver().getNumberOfChannels(), 63u);
    for (int channel = 0; channel < 63; ++channel)
        EXPECT_EQ(channelCode(driver_.getChannelType(channel)), expected[channel]) << channel;
    EXPECT_TRUE(host_.logs.filter(QStringLiteral("hit default")).isEmpty());
}

TEST_F(ChannelNames, ChannelsTheDriverDoesNotHave) {
    driver();
    // Drops what initialising logged, so that the final comparison sees only the lines from the
    // lookups.
    host_.logs.clear();
    // One past the last channel, and one below the first.
    for (const int channel : {63, -1}) {
        EXPECT_EQ(driver_.getChannelType(channel), ChannelType::OutOfRange);
        EXPECT_EQ(driver_.getChannelName(channel), QString());
        const ChannelData d = driver_.getChannelData(channel);
        EXPECT_EQ(d.value, kNoChannelValue);
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(d.sensor_error_count, 0);
    }
    const QStringList each = {QStringLiteral("Vantage driver - Get channel type hit default!"),
                              QStringLiteral("NLGR driver - Get channel name hit default!"),
                              QStringLiteral("NLGR driver - Get channel value hit default!")};
    // One line for each of the three getters, in call order, repeated for the second channel
    // number.
    EXPECT_EQ(host_.logs, each + each);
}

TEST_F(ChannelNames, MissingFileIsWrittenWithTheDefaultNames) {
    driver();
    const qnd::PropertyListResult written = qnd::readPropertyListFile(path());
    ASSERT_TRUE(written.ok());
    const QStringList names = written.value.toStringList();
    // The file holds names for channels 0 to 58 only; the last four, 59 to 62, still get a name
    // from the driver.
    ASSERT_EQ(names.size(), 59);
    EXPECT_EQ(names.first(), QStringLiteral("Ext. temperature"));
    EXPECT_EQ(names[13], QStringLiteral("Wind speed (10 Min. average)"));
    EXPECT_EQ(names[30], QStringLiteral("Aux. Temp 7"));
    EXPECT_EQ(names.last(), QStringLiteral("Annual E.T."));
    EXPECT_EQ(driver_.getChannelName(59), QStringLiteral("Comms Count"));
    EXPECT_EQ(driver_.getChannelName(62), QStringLiteral("Sensor Errors"));
}

TEST_F(ChannelNames, StoredNamesCoverTheChannelsTheyReach) {
    struct Row {
        int stored;
        int first_default;  // the first channel that keeps its default name
    };
    // With 70 stored names all 63 channels use them and the surplus is ignored; with 10, channels
    // 0 to 9 do and channel 10 onwards keeps its default; with none, every channel does.
    for (const Row& r : {Row{70, 63}, Row{10, 10}, Row{0, 0}}) {
        writeNames(r.stored);
        // A new driver for each row, so no names carry over from the row before.
        NetLoggerDriver d;
        d.initWithQND(&host_);
        for (int channel = 0; channel < 63; ++channel) {
            const QString expected = channel < r.first_default
                                         ? QStringLiteral("Mine %1").arg(channel)
                                         : d.getDefaultChannelName(channel);
            EXPECT_EQ(d.getChannelName(channel), expected) << r.stored << " " << channel;
        }
    }
}

TEST_F(ChannelNames, UnreadableFileIsKeptAsideAndTheDefaultsUsed) {
    ASSERT_TRUE(qnd::test::writeFile(path(), "<plist><array><string>half"));
    driver();
    EXPECT_TRUE(QFile::exists(path() + QStringLiteral(".bad")));
    EXPECT_EQ(driver_.getChannelName(0), QStringLiteral("Ext. temperature"));
    // The defaults have been written back to the original path, beside the set-aside copy.
    EXPECT_EQ(qnd::readPropertyListFile(path()).value.toStringList().size(), 59);
    ASSERT_EQ(host_.logs.size(), 2);
    EXPECT_TRUE(host_.logs[1].contains(QLatin1String(".bad"))) << qPrintable(host_.logs[1]);
}

TEST_F(ChannelNames, RenamedChannelIsSavedAtOnce) {
    driver();
    driver_.getChannelNamesArray()[5] = QStringLiteral("Barometer");
    ASSERT_TRUE(driver_.saveChannelNamesArray());
    EXPECT_EQ(driver_.getChannelName(5), QStringLiteral("Barometer"));
    // A second driver has only the file to learn the new name from, so this shows the save reached
    // the disk.
    NetLoggerDriver again;
    again.initWithQND(&host_);
    EXPECT_EQ(again.getChannelName(5), QStringLiteral("Barometer"));
}

}  // namespace
