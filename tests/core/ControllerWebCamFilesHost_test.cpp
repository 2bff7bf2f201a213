// The controller's answers to the web cam files: the custom pages' sizes reach the
// right question (and a program without the pages thread, or with one that needs
// no size, needs none), the web folder follows the setting, and without the scripting keys
// the overlay shows no changes.

#include "core/controller/ControllerWebCamFilesHost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>

#include "core/log/LogManager.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/IdleUploadWorkers.h"
#include "support/TestSupport.h"

namespace {

/// Pages whose templates use exactly one of the four sizes.
class OneSizePages final : public IdleCustomWebPagesThread {
public:
    explicit OneSizePages(int width) : width_(width) {}
    bool needWebCam320() const override { return width_ == 320; }
    bool needWebCam640() const override { return width_ == 640; }
    bool needWebCam800() const override { return width_ == 800; }
    bool needWebCam1280() const override { return width_ == 1280; }

private:
    int width_;
};

class ControllerWebCamFilesHostTest : public ::testing::Test {
protected:
    QString root_ = qnd::test::makeScratchFolder(QStringLiteral("webcamhost"));
    qnd::Defaults settings_{root_ + QStringLiteral("/settings.plist")};
    LogManager log_;
    CustomWebPagesThread* pages_ = nullptr;

    ControllerWebCamFilesHost host() {
        return ControllerWebCamFilesHost(
            {[](DataTypeCode code) { return code * 1.5; },
             [] { return QStringLiteral("15-Dec-2026"); }, [] { return QStringLiteral("14:05"); },
             [] { return 2; }, settings_, [this] { return pages_; }, log_, [] { return nullptr; }});
    }
    static QList<int> needed(ControllerWebCamFilesHost& h) {
        QList<int> widths;
        if (h.needWebCam320()) widths << 320;
        if (h.needWebCam640()) widths << 640;
        if (h.needWebCam800()) widths << 800;
        if (h.needWebCam1280()) widths << 1280;
        return widths;
    }
};

TEST_F(ControllerWebCamFilesHostTest, TheCustomPagesSizesReachTheirOwnQuestion) {
    ControllerWebCamFilesHost h = host();
    EXPECT_TRUE(needed(h).isEmpty());  // no pages thread yet
    IdleCustomWebPagesThread idle;
    pages_ = &idle;
    EXPECT_TRUE(needed(h).isEmpty());
    for (const int width : {320, 640, 800, 1280}) {
        OneSizePages pages(width);
        pages_ = &pages;
        EXPECT_EQ(needed(h), QList<int>{width});
    }
    pages_ = nullptr;
}

TEST_F(ControllerWebCamFilesHostTest, TheWebFolderFollowsTheSetting) {
    ControllerWebCamFilesHost h = host();
    settings_.set(qnd::setting::webPath, QStringLiteral("~/Sites"));
    EXPECT_EQ(h.webFolder(), QDir::homePath() + QStringLiteral("/Sites/QNDWeb"));
    settings_.set(qnd::setting::webPath, root_);
    EXPECT_EQ(h.webFolder(), root_ + QStringLiteral("/QNDWeb"));
}

TEST_F(ControllerWebCamFilesHostTest, WithoutTheScriptingKeysEveryChangeIsMissing) {
    ControllerWebCamFilesHost h = host();
    const qnd::webcam::OverlayChanges c = h.changes();
    for (const double change : {c.temperature, c.dewPoint, c.humidity, c.pressure, c.windSpeed,
                                c.gust, c.windDirection, c.rainRate, c.dailyRain})
        EXPECT_TRUE(std::isnan(change));
    EXPECT_EQ(h.realTimeValue(DataType::Pressure), 6.0);
    EXPECT_FALSE(h.compassWords(180.0, 1).isEmpty());
}

}  // namespace
