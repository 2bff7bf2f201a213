// End to end: the real QND2, offscreen in a scratch home against the console
// simulator, with the web pages on and a local picture file as the web cam. After
// the first sample the sampling cycle asks the web cam for the simple pages'
// picture; 8 preview ticks and a save tick later, webcam.jpg lies in the web
// folder at the main size.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "app/qnd2_fixture.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

class QND2WebCam : public QND2Test {};

}  // namespace

TEST_F(QND2WebCam, TheWebCamPictureAppearsAtTheMainSizeAfterTheFirstSample) {
    // The minutes of sampling the test waits for pass in seconds.
    runClockFaster(kFasterClockRate);
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-webcam-home"));
    const QString still = home + QStringLiteral("/still.png");
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(still));
    const QString web = home + QStringLiteral("/site");

    SettingsList settings = quietSettings();
    settings.append({QStringLiteral("webPageMasterSwitch"), QStringLiteral("YES")});
    settings.append({QStringLiteral("webCamEnabled"), QStringLiteral("1")});
    settings.append({QStringLiteral("webCamLocationMenu"), QStringLiteral("0")});
    settings.append({QStringLiteral("remoteWebCam"), QStringLiteral("NO")});
    settings.append({QStringLiteral("WebCamGlobalEnabled"), QStringLiteral("YES")});
    settings.append({QStringLiteral("webCamSource"), QStringLiteral("1")});
    settings.append({QStringLiteral("webcamLocalFilePath"), still});
    settings.append({QStringLiteral("webCamSizeMenu"), QStringLiteral("1")});  // 640 × 480
    settings.append({QStringLiteral("webPath"), web});
    ASSERT_TRUE(writeSettings(home, settings));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    const QString webcam = web + QStringLiteral("/QNDWeb/webcam.jpg");
    ASSERT_TRUE(
        pollUntil([&] { return QFileInfo::exists(webcam); }, kStartUpLimit_ms + kSamplesLimit_ms))
        << "no webcam.jpg\n"
        << diagnosis();
    QImageReader reader(webcam);
    EXPECT_EQ(QString::fromLatin1(reader.format()), QStringLiteral("jpeg"));
    EXPECT_EQ(reader.size(), QSize(640, 480));
}

}  // namespace qnd::test
