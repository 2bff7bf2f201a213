// StripComposer's generation: its timing on a driven clock, each output format read
// back by ImageMagick, and a banner that cannot be written never queued for upload.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/SettingsCatalogue.h"
#include "plugins/stripcomposer/stripcomposer_fixture.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

using qnd::test::PrintTo;
using StripComposerGeneration = StripComposerFixture;

TEST_F(StripComposerGeneration, MinutesZeroGeneratesAtEveryTenSecondUpdate) {
    settings->set(setting::StripComposerMinutesForGeneration, 0);
    settings->set(setting::StripComposerFTPUpload, true);
    start();
    EXPECT_TRUE(host.logged(QStringLiteral("Strip Composer initialising.")));
    startUpdates();

    clock.advance(9.0);
    EXPECT_TRUE(outputFiles().isEmpty()) << "nothing before the first update";
    clock.advance(1.0);
    EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("QNDBanner.jpg")});
    clock.advance(30.0);
    EXPECT_EQ(host.ftpRequests(), QStringList(4, output + QStringLiteral("QNDBanner.jpg")));
}

TEST_F(StripComposerGeneration, WaitsForItsPeriodAndTypingPostponesIt) {
    // Period 5 minutes; the user starts typing 4 min 50 s after the last banner: the
    // next one comes 5 minutes after the typing began (at the first update past it).
    settings->set(setting::StripComposerFTPUpload, true);
    const double t0 = clock.now();
    start();
    startUpdates();
    clock.advanceTo(t0 + 290.0);
    plugIn().resetUploadTimer();
    clock.advanceTo(t0 + 590.0);
    EXPECT_TRUE(host.ftpRequests().isEmpty()) << "the typing postponed the banner";
    clock.advanceTo(t0 + 600.0);
    EXPECT_EQ(host.ftpRequests().size(), 1);

    // Undisturbed, the next comes a full period (plus the update's step) later.
    clock.advanceTo(t0 + 900.0);
    EXPECT_EQ(host.ftpRequests().size(), 1);
    clock.advanceTo(t0 + 910.0);
    EXPECT_EQ(host.ftpRequests().size(), 2);
}

TEST_F(StripComposerGeneration, UploadsOnlyWhenAsked) {
    start();
    ASSERT_TRUE(plugIn().saveForUpload().ok());
    EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("QNDBanner.jpg")});
    EXPECT_TRUE(host.ftpRequests().isEmpty());
}

struct FormatCase {
    const char* name;
    int outputFormat;
    const char* file;
    const char* identified;  // ImageMagick's format, width and height
};

class StripComposerFormats : public StripComposerFixture,
                             public ::testing::WithParamInterface<FormatCase> {};

TEST_P(StripComposerFormats, WritesTheBannerAnOutsideReaderTakes) {
    const FormatCase& c = GetParam();
    settings->set(setting::StripComposerOutputFormat, c.outputFormat);
    start();
    model().addDataItem(static_cast<int>(ChannelType::OutsideTemperature));
    ASSERT_TRUE(plugIn().saveForUpload().ok());
    ASSERT_EQ(outputFiles(), QStringList{QString::fromLatin1(c.file)});
    const QString path = output + QString::fromLatin1(c.file);
    EXPECT_EQ(run(QStringLiteral("identify"),
                  {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path}),
              QString::fromLatin1(c.identified));
    if (c.outputFormat == 1) {
        EXPECT_EQ(run(QStringLiteral("identify"),
                      {QStringLiteral("-format"), QStringLiteral("%Q"), path}),
                  QStringLiteral("99"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StripComposerFormats,
    ::testing::Values(FormatCase{"Jpeg", 1, "QNDBanner.jpg", "JPEG 500 80"},
                      FormatCase{"Gif", 2, "QNDBanner.gif", "GIF 500 80"},
                      FormatCase{"Png", 3, "QNDBanner.png", "PNG 500 80"},
                      FormatCase{"AnyOtherIsPng", 7, "QNDBanner.png", "PNG 500 80"}),
    [](const ::testing::TestParamInfo<FormatCase>& p) { return std::string(p.param.name); });

TEST_F(StripComposerGeneration, AGifKeepsTheBannersColours) {
    // The reduction to 256 colours must not lose the blue of a banner without background.
    settings->set(setting::StripComposerOutputFormat, 2);
    start();
    ASSERT_TRUE(plugIn().saveForUpload().ok());
    const QString pixel = run(QStringLiteral("convert"),
                              {output + QStringLiteral("QNDBanner.gif"), QStringLiteral("-format"),
                               QStringLiteral("%[pixel:p{10,10}]"), QStringLiteral("info:")});
    EXPECT_TRUE(pixel == QLatin1String("blue") || pixel.contains(QLatin1String("(0,0,255)")))
        << pixel.toStdString();
}

TEST_F(StripComposerGeneration, AFailedWriteIsLoggedAndQueuesNothing) {
    settings->set(setting::StripComposerFTPUpload, true);
    // The banner's name is taken by a folder: the file cannot be put in its place.
    ASSERT_TRUE(QDir().mkpath(output + QStringLiteral("QNDBanner.jpg")));
    ASSERT_TRUE(writeFile(output + QStringLiteral("QNDBanner.jpg/keep"), "x"));
    start();
    EXPECT_FALSE(plugIn().saveForUpload().ok());
    EXPECT_TRUE(host.ftpRequests().isEmpty());
    const QStringList log = host.log().filter(QStringLiteral("could not be written"));
    ASSERT_EQ(log.size(), 1) << host.log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.first().contains(output + QStringLiteral("QNDBanner.jpg")));
    EXPECT_EQ(readFile(output + QStringLiteral("QNDBanner.jpg/keep")), "x");
    EXPECT_EQ(QDir(output).entryList(QDir::Files | QDir::Hidden).size(), 0)
        << "no temporary file left behind";
}

TEST_F(StripComposerGeneration, NoOutputFolderMeansNoBannerAndNoUpload) {
    settings->set(setting::StripComposerFTPUpload, true);
    host.setCustomWebOutputPath(std::nullopt);
    start();
    EXPECT_FALSE(plugIn().saveForUpload().ok());
    EXPECT_TRUE(host.ftpRequests().isEmpty());
}

}  // namespace
}  // namespace qnd::test
