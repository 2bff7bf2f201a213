// The imagery pane offscreen: its keys written as the controls are used, the
// desktop picture, and the preview fetched in the background from a real HTTP
// server on loopback (a picture, a missing one, one that never comes).

#include "ui/prefs/imagery/ImageryPane.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <memory>

#include "peers/LoopbackHttpServer.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakePrefsDialogs.h"
#include "support/TestSupport.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/imagery/FakeImageryHosts.h"

namespace {

using namespace qnd::setting;
using qnd::prefs::ImageryPane;
using qnd::prefs::LoadGroup;
using qnd::test::LoopbackHttpServer;

// Encodes a picture of one colour in memory. JPEG is lossy, so a caller can rely on the width and
// height coming back but not on exact pixel values.
QByteArray jpeg(const QColor& colour, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage made from a size starts with uninitialised pixels, so it has to be filled before it
    // is saved.
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

class ImageryPaneTest : public ::testing::Test {
protected:
    ImageryPaneTest()
        : folder_(qnd::test::makeScratchFolder(QStringLiteral("imagerypane"))),
          settings(folder_ + QStringLiteral("/QND2.conf")) {}

    // The pane is built and loaded on first use, so a test can store settings first and have the
    // load pick them up. Values stored after the first call, direct or through control(), are not
    // loaded by this helper.
    ImageryPane& pane() {
        if (!pane_) {
            pane_ = std::make_unique<ImageryPane>(recorder.context(settings), host);
            pane_->load(LoadGroup::CwopCustomImagery);
        }
        return *pane_;
    }
    // A missing control is reported by name, but EXPECT_NE does not end the test: the null pointer
    // still goes back to the caller.
    template <typename W = QWidget>
    W* control(const QString& name) {
        W* w = pane().findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    void choose(const QString& menu, int index) {
        auto* m = control<QComboBox>(menu);
        m->setCurrentIndex(index);
        // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so the
        // signal is sent by hand. It goes out even when the index is unchanged.
        Q_EMIT m->activated(index);
    }
    QImage shown() { return control<QLabel>("imageryPreviewNSImage")->pixmap().toImage(); }
    static QImage noImage() { return QImage(ImageryPane::noImagePath()); }
    /// Previews location 1's address and waits for the outcome.
    std::optional<bool> preview(const QString& address) {
        auto* field = control<QLineEdit>("imageryLoc1URL");
        field->setText(address);
        // Stays empty until the signal arrives, which lets a caller tell "no outcome in time" from
        // a reported failure.
        std::optional<bool> outcome;
        // Connected before the click, so that even an outcome reported during the click would be
        // caught.
        auto c = QObject::connect(&pane(), &ImageryPane::previewFinished,
                                  [&outcome](bool fetched) { outcome = fetched; });
        control<QPushButton>("imageryPreviewButton1")->click();
        // The busy state is sampled straight after the click, before the wait below, because by
        // the end of the wait the fetch may be over. The tests read the two samples afterwards.
        returnedBusy = pane().previewBusy();
        // The pane is never shown in these tests, so isVisible() would be false whatever the pane
        // did. isHidden() tells whether the bar itself was hidden.
        busyShown = !control<QProgressBar>("imageryPreviewBusy")->isHidden();
        qnd::test::waitUntil([&] { return outcome.has_value(); }, 60000);
        // The lambda refers to the local outcome, so it must not stay connected once this function
        // returns.
        QObject::disconnect(c);
        return outcome;
    }

    // Declared before settings because members are initialised in this order and the settings path
    // is built from the folder.
    QString folder_;
    qnd::Defaults settings;
    qnd::test::FakeImageryPaneHost host;
    qnd::test::PaneContextRecorder recorder;
    // Declared after the settings, host and recorder it is built with, so it is destroyed before
    // them.
    std::unique_ptr<ImageryPane> pane_;
    bool returnedBusy = false;
    bool busyShown = false;
};

// The failure tests compare the preview with this picture, so it has to load for those comparisons
// to mean anything.
TEST(ImageryPaneResources, NoImagePictureIsCompiledIn) {
    const QImage image(ImageryPane::noImagePath());
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 0);
}

TEST_F(ImageryPaneTest, EveryBoundControlRoundTripsItsKeyText) {
    const qnd::prefs::BindingTable table = ImageryPane::bindings();
    QMap<QString, QString> values;
    // Each location gets its own values, so a control bound to another location's key would show
    // up. For n = 2 they are "0", an address with sat2.jpg and n=2, and menu index "5".
    for (int n = 1; n <= 3; ++n) {
        values[QStringLiteral("imageryOn%1").arg(n)] = n == 2 ? "0" : "1";
        values[QStringLiteral("imageryLoc%1URL").arg(n)] =
            QStringLiteral("http://pictures.example/sat%1.jpg?size=large&n=%1").arg(n);
        values[QStringLiteral("imageryUpdateMenu%1").arg(n)] = QString::number(n + 3);
    }
    values["desktopImageMenu"] = "3";
    for (const auto& row : table) {
        // A binding added to the table without a value in the map above stops the test here.
        ASSERT_TRUE(values.contains(row.control)) << row.control.toStdString();
        settings.setString(row.keyName(), values.value(row.control));
    }
    // Written to disk now, because the plain QSettings further down reads the file itself.
    ASSERT_TRUE(settings.synchronize());
    // The first call builds the pane and loads the values just stored, so it has to come after
    // them.
    pane();
    const QString copyFile = folder_ + QStringLiteral("/copy.conf");
    {
        // The controls are saved to a second file, so the comparison cannot be met by the original
        // values still lying in the first. The block closes this object before the file is read
        // back.
        qnd::Defaults copy(copyFile);
        ASSERT_TRUE(qnd::prefs::saveControls(pane(), table, copy));
        ASSERT_TRUE(copy.synchronize());
    }
    QSettings original(settings.filePath(), QSettings::IniFormat);
    QSettings saved(copyFile, QSettings::IniFormat);
    for (const auto& row : table) {
        SCOPED_TRACE(row.control.toStdString());
        EXPECT_EQ(saved.value(row.keyName()).toString(), original.value(row.keyName()).toString());
    }
}

// Leaving an address field stores it as typed and fetches that location's picture
// at once, whether or not the location's pictures are on.
TEST_F(ImageryPaneTest, LeavingAnAddressFieldStoresItAndFetchesAtOnce) {
    // Location 2 is switched off, yet its fetch is expected in the list below like the other two.
    settings.setAs<int>(imageryOn(2), 0);
    for (int i = 0; i < 3; ++i) {
        // Controls and keys count locations from 1, the host from 0: leaving imageryLoc2URL must
        // give fetchImageryForLocation(1).
        auto* field = control<QLineEdit>(QStringLiteral("imageryLoc%1URL").arg(i + 1));
        field->setText(QStringLiteral("not even an address %1").arg(i));
        // setText does not send editingFinished, so leaving the field is imitated by sending it.
        Q_EMIT field->editingFinished();
        EXPECT_EQ(settings.get(imageryURL(i + 1)), QStringLiteral("not even an address %1").arg(i));
    }
    EXPECT_EQ(host.calls, (QStringList{"fetchImageryForLocation(0)", "fetchImageryForLocation(1)",
                                       "fetchImageryForLocation(2)"}));
}

TEST_F(ImageryPaneTest, CheckBoxesAndIntervalMenusStoreTheirLocationsKeys) {
    control<QCheckBox>("imageryOn3")->click();
    EXPECT_TRUE(settings.get(imageryOn(3)));
    // Clicking location 3's box must not write a value for location 1.
    EXPECT_FALSE(settings.hasStoredValue(imageryOn(1).name()));
    // Index 7 is the last of the menu's 8 entries.
    choose("imageryUpdateMenu2", 7);
    EXPECT_EQ(settings.get(imageryUpdateMenu(2)), 7);
    EXPECT_EQ(control<QComboBox>("imageryUpdateMenu2")->count(), 8);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(ImageryPaneTest, DesktopMenuSetsThePictureAtOnceOnlyForALocation) {
    // Entry 0 stands for no location, so entry 2 is the host's location 1. Going back to entry 0
    // stores the choice but adds no host call.
    choose("desktopImageMenu", 2);
    EXPECT_EQ(settings.get(desktopImageMenu), 2);
    EXPECT_EQ(host.calls, QStringList{"directSetDesktopImage(1)"});
    choose("desktopImageMenu", 0);
    EXPECT_EQ(settings.get(desktopImageMenu), 0);
    EXPECT_EQ(host.calls.size(), 1);
}

// The preview returns at once and shows what arrives later: the picture, or the
// "no image" picture for a missing one, one that is no picture, and one that
// never comes within the time limit.
TEST_F(ImageryPaneTest, PreviewFetchesInTheBackgroundAndShowsNoImageOnFailure) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const QByteArray picture = jpeg(Qt::red, 40, 30);
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply reply;
        bool fetched;
        /// Only the server that never answers is given a short limit: a busy machine
        /// may take its time over the others.
        std::chrono::milliseconds limit = ImageryPane::kPreviewTimeLimit;
    };
    const Case cases[] = {
        {"a picture", {200, picture, 0.0}, true},
        {"missing", {404, "not here\n", 0.0}, false},
        {"not a picture", {200, "<html>hello</html>\n", 0.0}, false},
        {"never answers",
         {200, picture, LoopbackHttpServer::kNever_s},
         false,
         std::chrono::milliseconds(300)},
    };
    // All cases share one pane. The picture comes first, so the missing one has to replace a 40 by
    // 30 picture already on show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply and the time limit must be in place before preview() clicks the button.
        server.setReply(c.reply);
        pane().setPreviewTimeLimit(c.limit);
        const std::optional<bool> outcome = preview(server.url(QStringLiteral("/sat.jpg")));
        EXPECT_TRUE(returnedBusy);
        EXPECT_TRUE(busyShown);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(*outcome, c.fetched);
        EXPECT_FALSE(pane().previewBusy());
        EXPECT_TRUE(control<QProgressBar>("imageryPreviewBusy")->isHidden());
        if (c.fetched) {
            // Only the size is compared, since the JPEG colours may differ slightly from the red
            // that was encoded.
            EXPECT_EQ(shown().size(), QSize(40, 30));
        } else {
            // Image equality also compares the pixel format, which a trip through a pixmap can
            // change, so both sides are brought to one format first.
            EXPECT_EQ(shown().convertToFormat(QImage::Format_RGB32),
                      noImage().convertToFormat(QImage::Format_RGB32));
        }
    }
    // The address stays as typed; previewing stores nothing.
    EXPECT_FALSE(settings.hasStoredValue(imageryURL(1).name()));
}

// Neither address can deliver a picture, but previewFinished must still be sent with false, or
// preview() would wait until its limit and return nothing.
TEST_F(ImageryPaneTest, PreviewOfAnEmptyOrClosedAddressShowsNoImage) {
    for (const QString& address :
         {QString(),
          QStringLiteral("http://127.0.0.1:%1/x.jpg").arg(LoopbackHttpServer::closedPort())}) {
        SCOPED_TRACE(address.toStdString());
        const std::optional<bool> outcome = preview(address);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_FALSE(*outcome);
        EXPECT_EQ(shown().convertToFormat(QImage::Format_RGB32),
                  noImage().convertToFormat(QImage::Format_RGB32));
    }
}

}  // namespace

namespace {

// A window closed while a preview is on its way takes the fetch with it.
TEST_F(ImageryPaneTest, ClosingThePaneWhileAPreviewIsOnItsWayIsSafe) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    server.setReply({200, "late\n", LoopbackHttpServer::kNever_s});
    // The button is clicked directly and not through preview(), which would wait for an outcome
    // that is not wanted here.
    control<QLineEdit>("imageryLoc2URL")->setText(server.url(QStringLiteral("/late.jpg")));
    control<QPushButton>("imageryPreviewButton2")->click();
    ASSERT_TRUE(pane().previewBusy());
    // Waits until the server has seen the request, so the pane is destroyed with a fetch really
    // under way and not merely queued.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !server.requests().isEmpty(); }));
    pane_.reset();
    EXPECT_TRUE(qnd::test::waitUntil([] { return true; }, 100));
}

}  // namespace
