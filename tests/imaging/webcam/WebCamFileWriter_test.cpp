// The web cam files as the uploads, pages and movie read them: which files one
// save writes and at what size, image.jpg within its byte limit (judged by
// jpeginfo and ffprobe), the movie's identical pair, the pending weather-service
// request, and the log lines of a folder or file that cannot be written.

#include "imaging/webcam/WebCamFileWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "imaging/webcam/WebCamJpeg.h"
#include "imaging/webcam/webcam_fixture.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeWebCamFilesHost.h"
#include "support/TestSupport.h"

namespace {

namespace wc = qnd::webcam;
namespace fx = qnd::test::webcam;
namespace setting = qnd::setting;

// Calls the writer on a scratch folder with made-up pictures and judges it by the files left on
// disk, the host's log lines and the requests it hands back. save() returns the requests that are
// still unanswered, so an empty result means that nothing is left to do, and a test can pass the
// result into the next save. The fixture fills the settings first and builds the writer last,
// because the overlay settings are read when the writer is made. The picture sizes and the wind
// units are looked up again at every save.
class WebCamFileWriter : public ::testing::Test {
protected:
    QString root_ = qnd::test::makeScratchFolder(QStringLiteral("webcamfiles"));
    // A settings file of its own inside the scratch folder, so the shared standard settings are
    // not touched. It must be declared after root_, which its path is built from.
    qnd::Defaults settings_{root_ + QStringLiteral("/settings.plist")};
    qnd::test::FakeWebCamFilesHost host_;
    std::unique_ptr<wc::WebCamFileWriter> writer_;

    void SetUp() override {
        host_.web = root_ + QStringLiteral("/QNDWeb");
        settings_.set(setting::WebCamOverlayWeather, true);
        settings_.set(setting::WebCamOverlayTime, true);
        settings_.set(setting::WCoverlayDeltasCB, false);
        settings_.set(setting::overlayHeaderText, QStringLiteral("Hilltop Station"));
        settings_.set(setting::winddirectionUnitsMenu, 1);
        sizes(1, 1);
        writer_ = std::make_unique<wc::WebCamFileWriter>(host_, settings_);
    }
    // Sets the menu indexes for the main and the movie picture. Index 0 gives a width of 320, 1
    // gives 640 and 6 gives 1600. It can be called after the writer is made, since the next save
    // picks the values up.
    void sizes(int main, int movie) {
        settings_.set(setting::webCamSizeMenu, main);
        settings_.set(setting::WebCamMovieSizeMenu, movie);
    }
    QString file(const QString& name) const { return host_.web + QLatin1Char('/') + name; }
    // A missing or unreadable file loads as a null image of size 0x0, so it fails the size check.
    QSize sizeOf(const QString& name) const { return QImage(file(name)).size(); }
    // Lists plain files only, sorted by name, and gives an empty list if the folder does not
    // exist. Expected lists must be in the same order: webcam.jpg, then webcam1280.jpg before
    // webcam640.jpg, because names compare as text.
    QStringList written() const { return QDir(host_.web).entryList(QDir::Files, QDir::Name); }
    static wc::SaveRequests only(bool simple, bool weather, bool movie, bool custom) {
        return {simple, weather, movie, custom};
    }
};

TEST_F(WebCamFileWriter, EachRequestWritesItsFilesAndIsAnswered) {
    // Only the 640 and 1280 sizes are asked for, so a webcam320.jpg or webcam800.jpg would make
    // the lists differ.
    host_.need640 = true;
    host_.need1280 = true;
    struct Case {
        wc::SaveRequests requests;
        QStringList files;
    };
    const Case cases[] = {
        {only(true, false, false, false), {"webcam.jpg"}},
        {only(false, true, false, false), {"image.jpg"}},
        {only(false, false, true, false), {"webcamForMovie.jpg", "webcamForPicture.jpg"}},
        // The custom pages get only the sizes their templates use.
        {only(false, false, false, true), {"webcam.jpg", "webcam1280.jpg", "webcam640.jpg"}},
        {only(true, true, true, true),
         {"image.jpg", "webcam.jpg", "webcam1280.jpg", "webcam640.jpg", "webcamForMovie.jpg",
          "webcamForPicture.jpg"}},
        {only(false, false, false, false), {}},
    };
    const QImage picture = fx::scenePicture(640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.join(QLatin1Char(' ')).toStdString());
        // Removed before each case, so the list shows this save's files alone and the writer has
        // to make the folder itself.
        QDir(host_.web).removeRecursively();
        EXPECT_EQ(writer_->save(c.requests, picture, {}), wc::SaveRequests{});
        EXPECT_EQ(written(), c.files);
    }
    EXPECT_TRUE(host_.logLines.isEmpty()) << host_.logLines.join('\n').toStdString();
}

TEST_F(WebCamFileWriter, FilesComeOutAtTheirSizesWithTheAspectKept) {
    host_.need320 = host_.need640 = host_.need800 = host_.need1280 = true;
    struct Case {
        QSize picture;
        int mainIndex;
        QString name;
        QSize expected;
    };
    // The pictures are all 4:3, so the height is three quarters of the width: 768 gives 576. Small
    // pictures are enlarged too, as 320x240 becomes 1280x960, and indexes 4 and 5 give the same
    // result for this shape.
    const Case cases[] = {
        // A 640 × 480 camera at every main size.
        {{640, 480}, 0, "webcam.jpg", {320, 240}},
        {{640, 480}, 1, "webcam.jpg", {640, 480}},
        {{640, 480}, 2, "webcam.jpg", {768, 576}},
        {{640, 480}, 3, "webcam.jpg", {800, 600}},
        {{640, 480}, 4, "webcam.jpg", {1280, 960}},
        {{640, 480}, 5, "webcam.jpg", {1280, 960}},
        {{640, 480}, 6, "webcam.jpg", {1600, 1200}},
        {{1600, 1200}, 0, "webcam.jpg", {320, 240}},
        // The custom pages' sizes whatever the main size.
        {{320, 240}, 0, "webcam1280.jpg", {1280, 960}},
        {{320, 240}, 0, "webcam800.jpg", {800, 600}},
        {{320, 240}, 0, "webcam640.jpg", {640, 480}},
        {{1600, 1200}, 6, "webcam320.jpg", {320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " at " + std::to_string(c.mainIndex));
        // The movie index plays no part here: the custom request writes webcam.jpg and the sized
        // files, and no movie file.
        sizes(c.mainIndex, 0);
        (void)writer_->save(only(false, false, false, true),
                            fx::scenePicture(c.picture.width(), c.picture.height()), {});
        EXPECT_EQ(sizeOf(c.name), c.expected);
    }
}

TEST_F(WebCamFileWriter, TheMovieFilesAreOneJpegWhenTheSizesAreEqual) {
    const QImage picture = fx::noisePicture(640, 480);
    sizes(1, 1);
    (void)writer_->save(only(false, false, true, false), picture, {});
    // Compared byte for byte, which is stricter than matching sizes or similar pixels.
    EXPECT_EQ(qnd::test::readFile(file("webcamForMovie.jpg")),
              qnd::test::readFile(file("webcamForPicture.jpg")));
    // Unequal: each at its own size.
    sizes(6, 0);
    (void)writer_->save(only(false, false, true, false), picture, {});
    EXPECT_EQ(sizeOf("webcamForMovie.jpg"), QSize(320, 240));
    EXPECT_EQ(sizeOf("webcamForPicture.jpg"), QSize(1600, 1200));
}

TEST_F(WebCamFileWriter, TheWeatherServicePictureStaysWithinItsLimit) {
    sizes(6, 0);
    // Noise compresses badly, so a 1600x1200 picture of it puts the byte limit under real strain.
    const wc::SaveRequests pending =
        writer_->save(only(false, true, false, false), fx::noisePicture(1600, 1200), {});
    EXPECT_FALSE(pending.weatherService);
    const QString path = file("image.jpg");
    EXPECT_LE(QFileInfo(path).size(), wc::kWeatherServiceJpegLimit);
    EXPECT_GT(QFileInfo(path).size(), 0);
    EXPECT_EQ(fx::jpegProblems(path), QString());
    // The full size is kept, so here the limit is met by lowering the JPEG quality and not by
    // shrinking the picture.
    EXPECT_EQ(fx::probedSize(path), QSize(1600, 1200));
}

TEST_F(WebCamFileWriter, WithoutAPictureNothingIsWrittenAndTheWeatherServiceWaits) {
    const wc::SaveRequests pending = writer_->save(only(true, true, true, true), QImage(), {});
    // Without a picture the simple, movie and custom requests are dropped, and only the
    // weather-service request is handed back for the next save.
    EXPECT_EQ(pending, only(false, true, false, false));
    EXPECT_FALSE(QFileInfo::exists(host_.web));
    // The next save with a picture writes it and answers it.
    EXPECT_EQ(writer_->save(pending, fx::scenePicture(640, 480), {}), wc::SaveRequests{});
    // Only image.jpg appears, because the three dropped requests do not come back with the pending
    // one.
    EXPECT_EQ(written(), QStringList{"image.jpg"});
}

TEST_F(WebCamFileWriter, APictureTooBigEvenAtQualityZeroIsHalvedAndSaidSo) {
    const QImage picture = fx::noisePicture(640, 480);
    // Half the size of the quality 0 encoding, so no quality can fit the full 640x480 picture and
    // the writer is forced to make it smaller.
    const qint64 limit = wc::encodeJpeg(picture, 0).size() / 2;
    const QByteArray bytes = writer_->getAsJPEG(picture, {640, 480}, true, limit, {}, true);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_LE(bytes.size(), limit);
    const QSize size = QImage::fromData(bytes, "jpeg").size();
    // At most half the width; noise may need more than one halving, so the exact size is left open
    // and the log line is checked against the decoded one.
    EXPECT_LE(size.width(), 320);
    // One line for the whole call, however many qualities and sizes were tried.
    ASSERT_EQ(host_.logLines.size(), 1);
    EXPECT_EQ(host_.logLines.first(),
              QStringLiteral("Web-cam picture still over %1 bytes at the lowest JPEG quality: "
                             "written at %2x%3 instead of 640x480.")
                  .arg(limit)
                  .arg(size.width())
                  .arg(size.height()));
}

TEST_F(WebCamFileWriter, AFolderThatCannotBeMadeIsLoggedAndNothingWritten) {
    // A plain file where the web folder's parent should be.
    ASSERT_TRUE(qnd::test::writeFile(root_ + QStringLiteral("/blocker"), "x"));
    host_.web = root_ + QStringLiteral("/blocker/QNDWeb");
    (void)writer_->save(only(true, false, false, false), fx::scenePicture(640, 480), {});
    EXPECT_EQ(host_.logLines,
              QStringList{QStringLiteral("***Error*** Couldn't make directory for web-cam file. "
                                         "Path was: ") +
                          host_.web + QStringLiteral("/")});
}

TEST_F(WebCamFileWriter, AFileThatCannotBeWrittenIsLoggedAndTheOldOneKept) {
    // A folder of the file's name cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(file("webcam.jpg")));
    ASSERT_TRUE(qnd::test::writeFile(file("image.jpg"), "old"));
    // The inner folder keeps webcam.jpg from being empty, so it cannot be replaced as an empty
    // folder might be.
    ASSERT_TRUE(QDir().mkpath(file("webcam.jpg") + QStringLiteral("/inside")));
    (void)writer_->save(only(true, false, false, false), fx::scenePicture(640, 480), {});
    EXPECT_EQ(host_.logLines,
              QStringList{QStringLiteral("***Error*** Couldn't write temporary web-cam file. "
                                         "File was: ") +
                          file("webcam.jpg")});
    EXPECT_TRUE(QFileInfo(file("webcam.jpg")).isDir());
    // No temporary file is left behind.
    EXPECT_EQ(written(), QStringList{"image.jpg"});
}

TEST_F(WebCamFileWriter, TheOverlaySettingsAreReadWhenAskedAndTheWindUnitsAtEverySave) {
    EXPECT_EQ(writer_->overlaySettings().header, QStringLiteral("Hilltop Station"));
    settings_.set(setting::overlayHeaderText, QString());
    settings_.set(setting::winddirectionUnitsMenu, 0);
    // The writer still shows the header it read when it was made; changing the setting has no
    // effect until setOverlayAttributes() is called.
    EXPECT_EQ(writer_->overlaySettings().header, QStringLiteral("Hilltop Station"));
    writer_->setOverlayAttributes();
    EXPECT_EQ(writer_->overlaySettings().header, QString());
    // setOverlayAttributes() refreshed the header but not the wind units, which still hold the 1
    // from SetUp. The save below picks up the 0, even with no request and no picture.
    EXPECT_EQ(writer_->overlaySettings().windUnits, 1);
    (void)writer_->save({}, QImage(), {});
    EXPECT_EQ(writer_->overlaySettings().windUnits, 0);
}

TEST_F(WebCamFileWriter, TheWeatherServicePictureHasItsOwnLayout) {
    // image.jpg shows the time and no weather lines or date, even with the
    // weather lines on; webcam.jpg of the same save shows them.
    host_.date = QStringLiteral("DATE");
    host_.time = QStringLiteral("TIME");
    const QImage picture = fx::scenePicture(640, 480);
    (void)writer_->save(only(true, true, false, false), picture, {});
    // Counts the pixels in the bottom left 200x120 that differ from the bare picture by more than
    // 60 grey levels. The bare picture goes through JPEG as well, and the wide margin keeps
    // compression differences from counting as drawn text.
    const auto bottomLeftDrawn = [&](const QString& name) {
        const QImage jpeg(file(name));
        const QImage plain = QImage::fromData(wc::encodeJpeg(picture, 90), "jpeg");
        int different = 0;
        for (int y = 480 - 120; y < 480; ++y)
            for (int x = 0; x < 200; ++x)
                if (qAbs(qGray(jpeg.pixel(x, y)) - qGray(plain.pixel(x, y))) > 60) ++different;
        return different;
    };
    EXPECT_EQ(bottomLeftDrawn(QStringLiteral("image.jpg")), 0);
    // webcam.jpg comes from the same save and picture, so it shows that the count does find
    // overlay text where there is some; a zero for image.jpg would mean little without it.
    EXPECT_GT(bottomLeftDrawn(QStringLiteral("webcam.jpg")), 100);
}

}  // namespace
