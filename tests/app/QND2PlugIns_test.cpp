// End to end: the real QND2 loads the program's own application plug-ins at start-up
// and says so in its log; with a rules file of one rule that always holds (written by
// Python's plistlib, as an outside program would), every minute it stores carries
// that rule's result as its conditions text. StripComposer, asked for a banner at
// every update, writes it into the custom web output folder and, with its upload on,
// sends it through the custom pages' FTP account to a real FTP server on loopback.

#include <gtest/gtest.h>

#include <QFile>

#include "app/qnd2_fixture.h"
#include "peers/LoopbackFtpServer.h"
#include "publish/ftp/FTPAccounts.h"
#include "store/MonthFile.h"
#include "support/SharedFtpPassword.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

const SettingsList kSimulatorSettings = {
    {QStringLiteral("seed"), QStringLiteral("11")},
    {QStringLiteral("archive_records"), QStringLiteral("0")},
    {QStringLiteral("loop_interval_ms"), QStringLiteral("2000")},
};

// Any channel 0 value a working station gives is above -9000; a channel without data
// holds no rule at all.
const char kRulesScript[] = R"PY(
import plistlib, sys
rule = dict(rule_name='Always', result_string='Breezy Test Weather',
            station_channel_number_1=0, value_1=-9000.0, compare_operation_1=2,
            logical_operation=0, station_channel_number_2=-1, value_2=0.0,
            compare_operation_2=2)
with open(sys.argv[1], 'wb') as f:
    plistlib.dump([rule], f)
)PY";

using QND2PlugIns = QND2Test;

TEST_F(QND2PlugIns, NowcasterLoadsAndItsRuleNamesEveryStoredMinute) {
    ASSERT_TRUE(startSimulator(kSimulatorSettings)) << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-plugins-home"));
    ASSERT_TRUE(writeSettings(home, quietSettings()));
    const QString rules = home + QStringLiteral("/Library/QNDData/QNDCurrentConditionsRules.plist");
    ASSERT_TRUE(writeFile(rules, {}));
    ASSERT_EQ(runProgram(QStringLiteral("python3"),
                         {QStringLiteral("-c"), QString::fromLatin1(kRulesScript), rules}),
              0);
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    ASSERT_TRUE(pollUntil([&] { return output().contains(QLatin1String("QND is running...")); },
                          kStartUpLimit_ms))
        << "QND2 did not complete its start-up\n"
        << diagnosis();
    for (const char* line : {"QND Plugin Manager loading...", "QND Nowcaster initialising.",
                             "QNDPlugInManager: Loaded Nowcaster."}) {
        EXPECT_TRUE(output().contains(QString::fromLatin1(line))) << line << "\n" << diagnosis();
    }
    EXPECT_FALSE(output().contains(QLatin1String("not able to find a valid QNDPlugIns folder")));

    ASSERT_TRUE(pollUntil([&] { return storedLines(home) >= 1; }, kSamplesLimit_ms))
        << "no minute was stored\n"
        << diagnosis();
    int minutes = 0;
    for (const MonthFileFound& file : monthFiles(home)) {
        const monthfile::ReadResult read =
            monthfile::readMonthFile(file.path, file.month, file.year, nullptr);
        ASSERT_EQ(read.status, monthfile::ReadStatus::Ok);
        const MonthSamples& month = read.month->samples;
        for (int slot = 0; slot < month.slotCount(); ++slot) {
            const DMSample& d = month.at(slot);
            if (d.validation == kNoSample || d.validation == kFillCopy) continue;
            ++minutes;
            EXPECT_EQ(month.record(slot).conditions, "Breezy Test Weather") << "slot " << slot;
        }
    }
    EXPECT_GE(minutes, 1);
    // The user's rules file was followed, not replaced.
    EXPECT_TRUE(readFile(rules).contains("Breezy Test Weather"));
}

/// QND2's settings for a banner at every 10-second update, into `webOut`.
SettingsList bannerSettings(SettingsList settings, const QString& webOut) {
    settings.append({QStringLiteral("CustomWebPageSavePath1"), webOut});
    settings.append({QStringLiteral("com.quillmoor.qnd.StripComposer.minutesForGeneration"),
                     QStringLiteral("0")});
    return settings;
}

TEST_F(QND2PlugIns, StripComposerWritesItsBannerIntoTheCustomWebFolder) {
    ASSERT_TRUE(startSimulator(kSimulatorSettings)) << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-banner-home"));
    const QString webOut = home + QStringLiteral("/web-out");
    ASSERT_TRUE(writeSettings(home, bannerSettings(quietSettings(), webOut)));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    const QString banner = webOut + QStringLiteral("/QNDBanner.jpg");
    ASSERT_TRUE(pollUntil([&] { return QFile::exists(banner); }, kStartUpLimit_ms))
        << "no banner was written\n"
        << diagnosis();
    for (const char* line :
         {"Strip Composer initialising.", "QNDPlugInManager: Loaded Strip Composer."}) {
        EXPECT_TRUE(output().contains(QString::fromLatin1(line))) << line << "\n" << diagnosis();
    }
    QByteArray out;
    ASSERT_EQ(runProgram(QStringLiteral("identify"),
                         {QStringLiteral("-format"), QStringLiteral("%m %w %h"), banner}, {}, &out),
              0);
    EXPECT_EQ(out, "JPEG 500 80");
}

TEST_F(QND2PlugIns, StripComposerUploadsItsBannerWhenAsked) {
    LoopbackFtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const SecretResult stored =
        qnd::publish::writeFTPPassword(qnd::publish::kCustomPagesKind, kSharedFtpPassword);
    if (stored.status == SecretResult::Status::NoService)
        GTEST_SKIP() << "no Secret Service: run under scripts/with-test-session";
    ASSERT_TRUE(stored.ok) << stored.error.toStdString();

    // The minutes of sampling the test waits for pass in seconds.
    runClockFaster(kFasterClockRate);
    ASSERT_TRUE(startSimulator(kSimulatorSettings)) << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-banner-ftp-home"));
    SettingsList settings = bannerSettings(quietSettings(), home + QStringLiteral("/web-out"));
    settings.append(
        {QStringLiteral("com.quillmoor.qnd.StripComposer.FTPUpload"), QStringLiteral("YES")});
    settings.append({QStringLiteral("CustomWebFTPUser"), QStringLiteral("station")});
    settings.append({QStringLiteral("CustomWebFTPURL"), server.url()});
    ASSERT_TRUE(writeSettings(home, settings));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    // The server makes the file as a transfer starts: only a completed one counts.
    const QString banner = QStringLiteral("QNDBanner.jpg");
    ASSERT_TRUE(pollUntil([&] { return server.receivedOrder().contains(banner); },
                          kStartUpLimit_ms + kSamplesLimit_ms))
        << "no upload of the banner completed\n"
        << diagnosis();
    // Every update sends the banner again, and each transfer starts by emptying the
    // file: the one read may be the next, under way.
    EXPECT_TRUE(
        pollUntil([&] { return server.uploaded(banner).startsWith("\xFF\xD8"); }, kSamplesLimit_ms))
        << "what the server holds is no JPEG: "
        << server.uploaded(banner).left(16).toHex(' ').toStdString();
}

}  // namespace
}  // namespace qnd::test
