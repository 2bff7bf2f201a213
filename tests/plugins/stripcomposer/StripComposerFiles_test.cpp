// StripComposer's own files: the settings file as Python's plistlib reads it, the
// items' RTF as unrtf reads it, items restored across a restart, the background as
// libtiff's tiffinfo reads it, and a settings file that cannot be read kept aside.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/PropertyList.h"
#include "plugins/stripcomposer/BannerImage.h"
#include "plugins/stripcomposer/BannerSettingsFile.h"
#include "plugins/stripcomposer/RtfText.h"
#include "plugins/stripcomposer/stripcomposer_fixture.h"
#include "support/CaseNames.h"
#include "support/HostileEntries.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

using qnd::test::PrintTo;
using StripComposerFiles = StripComposerFixture;

// Prints each item's keys with Python's type names, and its text data.
const char kReadItems[] = R"PY(
import json, plistlib, sys
with open(sys.argv[1], 'rb') as f:
    items = plistlib.load(f)
print(json.dumps([{k: type(v).__name__ for k, v in i.items()} for i in items]))
for i in items:
    sys.stdout.write(i['textData'].decode('latin-1') + '\n@@\n')
)PY";

// Names the five style values in one call, with the family as a plain literal.
TextStyle styled(const char* family, double size, bool bold, bool italic, QColor colour) {
    return {QString::fromLatin1(family), size, bold, italic, colour};
}

// Checks the file from outside the program: Python reads the property list, and unrtf reads the
// text data taken from it.
TEST_F(StripComposerFiles, SavesEveryItemWithItsSevenKeysInRtf) {
    start();
    model().addDataItem(static_cast<int>(ChannelType::WindSpeed));
    const int custom = model().addCustomTextItem();
    model().setItemText(custom, {{QStringLiteral("Hello Banner"),
                                  styled("DejaVu Sans", 14, true, false, Qt::red)}});
    ASSERT_TRUE(model().save());

    // The script prints one line of JSON with the key types, then each item's text data followed
    // by a line with @@.
    const QString out =
        run(QStringLiteral("python3"),
            {QStringLiteral("-c"), QString::fromLatin1(kReadItems), settingsPath()});
    const QStringList parts = out.split(QLatin1Char('\n'));
    const QJsonArray items = QJsonDocument::fromJson(parts.first().toUtf8()).array();
    ASSERT_EQ(items.size(), 2) << out.toStdString();
    // plistlib gives float for a real, int for an integer, bytes for data and str for a string.
    // Whole objects are compared, so an extra key fails as surely as a missing one or a coordinate
    // written as an integer.
    const QJsonObject expected{{QStringLiteral("origin_x"), QStringLiteral("float")},
                               {QStringLiteral("origin_y"), QStringLiteral("float")},
                               {QStringLiteral("width"), QStringLiteral("float")},
                               {QStringLiteral("height"), QStringLiteral("float")},
                               {QStringLiteral("viewType"), QStringLiteral("int")},
                               {QStringLiteral("textData"), QStringLiteral("bytes")},
                               {QStringLiteral("toolTip"), QStringLiteral("str")}};
    for (const QJsonValue& item : items) EXPECT_EQ(item.toObject(), expected);

    // Each item's text data is RTF that an outside reader turns back into its text.
    const QStringList texts = out.section(QLatin1Char('\n'), 1).split(QStringLiteral("\n@@\n"));
    // At least two, because what follows the last separator can count as one more part.
    ASSERT_GE(texts.size(), 2);
    // In the order the items were added: the wind speed's value, then the custom text.
    const QStringList shown = {QStringLiteral("12"), QStringLiteral("Hello Banner")};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(texts[i].startsWith(QLatin1String("{\\rtf1"))) << texts[i].toStdString();
        const QString rtfPath = folder + QStringLiteral("item%1.rtf").arg(i);
        // toLatin1() undoes the script's latin-1 decoding, so unrtf gets the same bytes that the
        // settings file holds.
        ASSERT_TRUE(writeFile(rtfPath, texts[i].toLatin1()));
        const QString plain = run(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtfPath});
        EXPECT_TRUE(plain.contains(shown[i])) << plain.toStdString();
    }
}

TEST_F(StripComposerFiles, RestoresItemsAcrossARestart) {
    // A custom text keeps its text and style exactly; a wind-speed item keeps its style
    // and shows today's wind.
    const StyledText custom = {
        {QStringLiteral("Welcome to "), styled("DejaVu Sans", 13, false, true, Qt::darkGreen)},
        {QStringLiteral("Quill Hill"), styled("DejaVu Serif", 20, true, false, Qt::yellow)}};
    const TextStyle windStyle = styled("DejaVu Sans Mono", 16, true, true, QColor(250, 10, 20));
    // The wind-speed item is stored with an outdated text on purpose: only its style may survive
    // the restart, not the 99.
    const BannerItems stored = {{QRectF(10, 5, 180, 30), 0, custom, QStringLiteral("Custom Text")},
                                {QRectF(300, 40, 90, 22),
                                 static_cast<int>(ChannelType::WindSpeed),
                                 {{QStringLiteral("99 stale"), windStyle}},
                                 QStringLiteral("Wind Speed")}};
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(BannerSettingsFile::write(settingsPath(), stored).ok());

    // Set before start(), so that the restored item has a current value to show from the
    // beginning.
    host.setValue(kWindSpeed, 23.0f);
    start();
    ASSERT_EQ(model().items().size(), 2);
    // Compares the whole item: frame, view type, styled text and tool tip.
    EXPECT_EQ(model().items()[0], stored[0]);
    const BannerItem& wind = model().items()[1];
    EXPECT_EQ(wind.frame, stored[1].frame);
    EXPECT_EQ(wind.toolTip, QStringLiteral("Wind Speed"));
    // One run is left, with the host's 23 in place of the stored text and the stored style
    // unchanged.
    EXPECT_EQ(wind.text, (StyledText{{QStringLiteral("23"), windStyle}}));

    // And the next start reads what this one saves at quit.
    plugIn().quit();
    // quit() does the saving, so it has to come before stop(). The start() after it then builds a
    // plug-in that knows the items from the file alone.
    stop();
    start();
    EXPECT_EQ(model().items()[0], stored[0]);
}

// A live item takes its text from the host at update() and its style from what the user gave it.
// The test goes through the two states that hold this back, a held mouse button and an item being
// edited.
TEST_F(StripComposerFiles, LiveItemsFollowTheHostAndKeepTheirStyle) {
    start();
    const int wind = model().addDataItem(static_cast<int>(ChannelType::WindSpeed));
    const int custom = model().addCustomTextItem();
    const TextStyle red = styled("DejaVu Sans", 15, true, false, Qt::red);
    model().setItemText(wind, {{QStringLiteral("12"), red}});
    // The item still says 12 after this. The new value reaches it only through update().
    host.setValue(kWindSpeed, 31.0f);

    // Not while an item is held: the refresh is suspended.
    model().mouseDown(custom);
    model().update();
    EXPECT_EQ(styledtext::plainText(model().items()[wind].text), QStringLiteral("12"));
    model().mouseUp(custom);

    model().update();
    EXPECT_EQ(model().items()[wind].text, (StyledText{{QStringLiteral("31"), red}}));
    // A custom text has no channel behind it, so an update leaves it alone.
    EXPECT_EQ(styledtext::plainText(model().items()[custom].text), QStringLiteral("Custom Text"));

    // The item being edited keeps what the user typed until the editing ends.
    model().setItemText(wind, {{QStringLiteral("typed"), red}});
    // Marking the item as edited is what protects the typed text. Without it, the next update
    // would put 31 back.
    model().setObjectBeingEdited(wind);
    model().update();
    EXPECT_EQ(styledtext::plainText(model().items()[wind].text), QStringLiteral("typed"));
    model().stopEditingOnAllViews();
    // Ending the editing gives the item back to the host, and the typed text is replaced at the
    // next update.
    model().update();
    EXPECT_EQ(styledtext::plainText(model().items()[wind].text), QStringLiteral("31"));
}

// content holds the raw bytes of the settings file, which are compared byte for byte with the copy
// kept aside.
struct DamagedCase {
    const char* name;
    QByteArray content;
};

class StripComposerDamagedSettings : public StripComposerFixture,
                                     public ::testing::WithParamInterface<DamagedCase> {};

// Damage must cost the user nothing: the file is kept under another name, the reason is both shown
// and logged, and the banner starts empty but can be saved again.
TEST_P(StripComposerDamagedSettings, AreKeptAsideNeverReplacedByAnEmptyBanner) {
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(settingsPath(), GetParam().content));
    start(/*withWindow=*/true);

    // The suffix is added to the whole file name, extension included.
    const QString aside = settingsPath() + QStringLiteral(".bad");
    EXPECT_EQ(readFile(aside), GetParam().content);
    EXPECT_FALSE(model().problem().isEmpty());
    // The message has to name the kept file, or the user could not find it.
    EXPECT_TRUE(model().problem().contains(aside)) << model().problem().toStdString();
    EXPECT_TRUE(host.logged(model().problem()));
    EXPECT_TRUE(model().items().isEmpty());

    // The next save writes a new file; the user's old one stays as it was.
    model().addCustomTextItem();
    // The save comes after the file was put aside, so the new file holds only the item just added.
    ASSERT_TRUE(model().save());
    EXPECT_EQ(readFile(aside), GetParam().content);
    EXPECT_EQ(BannerSettingsFile::read(settingsPath()).value.size(), 1);
}

// Each case fails one level deeper: no property list at all, a valid one with a dictionary where
// the list should be, and a proper list with an item whose text data is not RTF. In the last case,
// one bad item is enough to put the whole file aside.
INSTANTIATE_TEST_SUITE_P(
    Files, StripComposerDamagedSettings,
    ::testing::Values(
        DamagedCase{"NotAPropertyList", "this is not a property list"},
        DamagedCase{"NotAList", "<plist version=\"1.0\"><dict/></plist>"},
        DamagedCase{"TextNotRtf",
                    "<plist version=\"1.0\"><array><dict><key>viewType</key><integer>0</integer>"
                    "<key>textData</key><data>SGVsbG8=</data></dict></array></plist>"}),
    [](const ::testing::TestParamInfo<DamagedCase>& p) { return std::string(p.param.name); });

TEST_F(StripComposerFiles, ADroppedPictureBecomesA500By80RgbaTiff) {
    const QString jpeg = folder + QStringLiteral("dropped.jpg");
    ASSERT_TRUE(QDir().mkpath(folder));
    // 640 by 480 has another shape than the banner, so the size check below proves a conversion. A
    // single colour survives any scaling, which leaves JPEG as the only source of difference.
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    ASSERT_TRUE(picture.save(jpeg, "JPEG"));
    start();
    ASSERT_TRUE(model().dropFile(jpeg));

    const QString tif = folder + QStringLiteral("StripComposerImage.tif");
    const QString info = run(QStringLiteral("tiffinfo"), {tif});
    EXPECT_TRUE(info.contains(QLatin1String("Image Width: 500 Image Length: 80")))
        << info.toStdString();
    // Four samples of eight bits are red, green, blue and alpha.
    EXPECT_TRUE(info.contains(QLatin1String("Samples/Pixel: 4"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QLatin1String("Bits/Sample: 8"))) << info.toStdString();

    // The banner is drawn over it, and the next start has it again.
    const QImage banner = model().render();
    // The pixel is the middle of the banner, and no item has been added that could cover it.
    EXPECT_NEAR(QColor(banner.pixel(250, 40)).red(), 200, 4) << "JPEG's own rounding only";
    EXPECT_NEAR(QColor(banner.pixel(250, 40)).blue(), 40, 4);
    // Restarting shows that the background is loaded from the TIFF file and not just kept in
    // memory.
    stop();
    start();
    EXPECT_EQ(model().background().size(), QSize(500, 80));

    // What is no picture changes nothing.
    const QString text = folder + QStringLiteral("notes.txt");
    ASSERT_TRUE(writeFile(text, "not a picture"));
    // A file that cannot be decoded and a null image are both turned down, and the earlier
    // background has to outlast both.
    EXPECT_FALSE(model().dropFile(text));
    EXPECT_FALSE(model().dropImage(QImage()));
    EXPECT_EQ(model().background().size(), QSize(500, 80));
}

// A dropped pipe would hold the window for good, /dev/zero would be read without
// end; a background file replaced by either must not stop the next start.
TEST_F(StripComposerFiles, APipeADeviceOrAnOversizeFileIsRefusedUnreadWithTheReason) {
    ASSERT_TRUE(QDir().mkpath(folder));
    // One byte above the limit is the smallest size that must be refused.
    const HostileEntries made = makeHostileEntries(folder, QStringLiteral("drop.jpg"),
                                                   BannerImage::kPictureLimit_bytes + 1);
    // Without this check, a pipe that could not be made would leave its case untested.
    ASSERT_FALSE(made.pipe.isEmpty());
    start();
    const QStringList lines = made.skipLines(QStringLiteral("64 MB"));
    // lines and made.all() run in parallel, so each entry is matched with the log line that gives
    // its own reason.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(model().dropFile(made.all()[i])) << lines[i].toStdString();
        EXPECT_TRUE(host.logged(QStringLiteral("Strip Composer: ") + lines[i]))
            << host.log().join(u'\n').toStdString();
    }
    EXPECT_TRUE(model().background().isNull());
    stop();

    const QString background = folder + QStringLiteral("StripComposerImage.tif");
    // QFile::link() fails when the name is already taken, so any file there has to go first.
    QFile::remove(background);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), background));
    // Getting past this call is half of the check: reading the link to its end would never finish.
    // The other half is that no background is taken from it.
    start();
    EXPECT_TRUE(model().background().isNull());
}

}  // namespace
}  // namespace qnd::test
