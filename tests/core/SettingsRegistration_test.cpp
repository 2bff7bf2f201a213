// The registration table and the start-up folders, read back through the typed
// getters of a fresh settings file in a home folder of the test's own.

#include "core/controller/SettingsRegistration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <memory>

#include "core/decoder_fixture.h"
#include "core/tools/QNDToolManager.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace {

// Points HOME at a fresh folder for one test, so blocked folders stay private to it.
class SettingsRegistrationTest : public ::testing::Test {
protected:
    // HOME is saved before newHome() overwrites it. In the other order TearDown would put the
    // scratch folder back instead of the caller's home.
    void SetUp() override {
        savedHome_ = qgetenv("HOME");
        newHome();
    }
    void TearDown() override { qputenv("HOME", savedHome_); }

    // Starts a new install in the middle of a test. The settings path is derived from the home
    // folder, so the two are replaced together, and the log is emptied so that a loop's next case
    // sees only its own lines. `ok_` is left as it was, since the next registered() overwrites it.
    void newHome() {
        home_ = qnd::test::makeScratchFolder(QStringLiteral("home"));
        qputenv("HOME", home_.toLocal8Bit());
        file_ = home_ + QStringLiteral("/.config/Quillmoor/QND2.conf");
        log_.clear();
    }

    // Plays one program start: opens the settings file of the current home, registers the defaults
    // and keeps the result and the logged lines in the fixture. A second call without newHome()
    // reads the same file, which is how the tests check what survives a restart. Log lines are
    // appended, not replaced, so two starts in one home add up.
    std::unique_ptr<qnd::Defaults> registered() {
        auto d = std::make_unique<qnd::Defaults>(file_);
        ok_ = registerDefaultSettings(*d, [this](const QString& line) { log_ << line; });
        return d;
    }
    // Worked out from `home_` on each call, so it follows newHome(). It has no trailing slash;
    // callers append paths that begin with one.
    QString support() const { return home_ + QStringLiteral("/Library/Application Support"); }

    QByteArray savedHome_;
    QString home_;
    QString file_;
    QStringList log_;
    // Holds the result of the latest registered() and means nothing before that call. It reports
    // on the start-up folders: a settings file that could not be read leaves it true.
    bool ok_ = false;
};

// Selects the typed getter that reads an entry, and whether its registered text is compared as
// well.
enum class Kind { Bool, Int, Float, String };

// One row of the sample table. For Int rows `text` is the number expected, not necessarily the
// registered spelling: MovieCaptureRateInSeconds is listed as "30" but registered as "30.0".
struct Expected {
    const char* key;
    Kind kind;
    const char* text;  // the registered text, or the expected value's text
};

// A sample from every topic and of every type, including the forms that are easy to
// read wrongly ("30.0" as an integer, "1.000000" as a float, "1"/"0" as booleans).
const Expected kDefaults[] = {
    // Window state
    {"TempGraphWinOpen", Kind::Bool, "NO"},
    {"JournalWinOpen", Kind::Bool, "NO"},
    {"logWinOpen", Kind::Bool, "1"},
    {"ImageViewerWinOpen", Kind::Bool, "0"},
    {"controllerWinOpen", Kind::Bool, "YES"},
    {"VControlPanel", Kind::Bool, "1"},
    // Locations
    {"Location2", Kind::String, "Cupertino, California"},
    {"Location3search", Kind::String, "YSSY"},
    {"Location3InUse", Kind::Bool, "YES"},
    {"HWLocation", Kind::Int, "0"},
    {"Location2decoderName", Kind::String, "METAR decoder"},
    {"Location2_URL", Kind::String, "KSJC"},
    {"Location3_URL2", Kind::String, ""},
    {"Location1decoderName3", Kind::String, ""},
    {"locElevation", Kind::Float, "0"},
    {"locationSet", Kind::Bool, "NO"},
    // Station and sampling
    {"stationCommsPort1", Kind::String, ""},
    {"SampleTime", Kind::Int, "600"},
    {"AdaptiveSampleTimeCB", Kind::Bool, "YES"},
    {"rainSeasonOffset", Kind::Float, "0"},
    {"CFSoundRepeatInSecs", Kind::Int, "60"},
    {"CFPlaySoundCB", Kind::Bool, "0"},
    // Read by the station drivers
    {"SetHardwareClock", Kind::Bool, "YES"},
    {"ArchivePeriod", Kind::Int, "60"},
    {"DeleteLog", Kind::Bool, "NO"},
    {"WS2300RainMultiplier", Kind::Float, "1"},
    {"com.quillmoor.qnd.nlgr.ShareWL", Kind::Bool, "YES"},
    // Units
    {"winddirectionUnitsMenu", Kind::Int, "1"},
    {"timeUnitsMenu", Kind::Int, "0"},
    // Graphs, gauges and colours
    {"Location1ColourBlue", Kind::Float, "1.000000"},
    {"Location2ColourRed", Kind::Float, "0.209195"},
    {"Location3ColourBlue", Kind::Float, "0.133382"},
    {"backgroundAlpha", Kind::Float, "0.8"},
    {"dockTextGreen", Kind::Float, "0.000000"},
    {"graphLineWidth", Kind::Float, "1.7"},
    {"Scale", Kind::Int, "1"},
    {"useGraphColorCB", Kind::Bool, "NO"},
    {"showGraph3", Kind::Bool, "YES"},
    {"GustDotsCB", Kind::Bool, "1"},
    {"LiveWindVectorCB", Kind::Bool, "0"},
    {"tempGaugeMaxC", Kind::Float, "20"},
    {"ResetGaugesMinMaxAtMidnight", Kind::Bool, "YES"},
    // Dock icon and speech
    {"dockShowCurrent", Kind::Bool, "YES"},
    {"dockUpdateTime", Kind::Float, "5.0"},
    {"SpeechIfChanged", Kind::Bool, "NO"},
    // Fixed alerts
    {"iceAlertEmail", Kind::Bool, "YES"},
    {"skyAlertTriggerTimeMenu", Kind::Int, "2"},
    {"rainAlertLaunchPath", Kind::String, ""},
    {"RBUserItemWhenClearedCB", Kind::Bool, "0"},
    {"RBClearInSecs", Kind::Int, "1200"},
    // Mail and SMS
    {"Email1", Kind::String, ""},
    {"emailWindspeed", Kind::Bool, "YES"},
    {"emailFrom", Kind::String, "qnd@example.invalid"},
    {"emailSMTPPort", Kind::Int, "25"},
    {"emailAuth", Kind::Bool, "0"},
    {"UserText", Kind::String, "Edit this text using QND's preferences to suit your needs..."},
    {"SMSLog", Kind::Bool, "YES"},
    // Simple web pages and FTP
    {"FTPUser", Kind::String, "Not Set"},
    {"FTPLog", Kind::Bool, "YES"},
    {"wpTitleText", Kind::String, "QND"},
    {"numberOfFTPThreads", Kind::Int, "2"},
    // Custom web pages and CGI
    {"CustomWebPagesSync", Kind::Bool, "1"},
    {"customWebUploadRateMenu", Kind::Int, "900"},
    {"CustomWebFTPURL", Kind::String, "Not Set"},
    {"CustomCGIUpdateRate", Kind::Float, "5"},
    // Weather-service upload
    {"wundergroundRapdFire", Kind::Bool, "1"},
    {"wundergroundUpdateRFRate", Kind::Float, "2.5"},
    {"wundergroundCameraUpdateStepper", Kind::Int, "5"},
    // CWOP
    {"CWOPURL3Port", Kind::Int, "14580"},
    {"CWOPURL5PortFactory", Kind::Int, "14580"},
    {"CWOPUpdateTimeFactory", Kind::Int, "10"},
    {"CWOPDontSendHumidity", Kind::Bool, "NO"},
    // Imagery
    {"imageryOn2", Kind::Bool, "0"},
    {"imageryUpdateMenu3", Kind::Int, "5"},
    {"animationspeed", Kind::Float, "2.0"},
    {"showColourBars", Kind::Bool, "1"},
    // Web cam and movie
    {"WebCamLog", Kind::Bool, "YES"},
    {"overlayHeaderText", Kind::String, "Please Set Header Text in Web Cam Preferences"},
    {"WebCamNoiseLevel", Kind::Float, "0.02"},
    {"WebCamSharpness", Kind::Float, "0.4"},
    {"MovieCaptureRateInSeconds", Kind::Int, "30"},
    {"EnableHistoricalMovies", Kind::Bool, "1"},
    // Export and housekeeping
    {"exportLocationMenu", Kind::Int, "6"},
    {"MaintenancePeriod", Kind::Int, "6"},
    {"MaintenanceStartDate", Kind::String, ""},
    {"kicker", Kind::Bool, "NO"},
    {"QNDServer", Kind::Bool, "YES"},
    {"webPath", Kind::String, "~/Library/Application Support"},
    // Registered and read by nothing
    {"AppleDockIconEnabled", Kind::Bool, "YES"},
    {"MovieSize", Kind::Float, "320.0"},
    {"WebCamPictureQualitySlider", Kind::Float, "0.9"},
};

// Works out the expected boolean without asking Defaults, so the getter is not checked against its
// own conversion. Text other than "YES" and "1" counts as false, which suits the "NO" and "0" of
// the table but would also hide a mistyped row.
bool truthOf(const char* text) {
    const QString t = QString::fromLatin1(text);
    return t == "YES" || t == "1";
}

// Nothing has been stored in the fresh home, so what the getters return here can only come from
// the registration table.
TEST_F(SettingsRegistrationTest, EmptyFileReadsEveryDefaultThroughTheTypedGetters) {
    const auto d = registered();
    for (const Expected& e : kDefaults) {
        SCOPED_TRACE(e.key);
        const QString key = QString::fromLatin1(e.key);
        const QString text = QString::fromUtf8(e.text);
        // Needed because the getters alone cannot tell a missing key from an empty default: Email1
        // would read as "" either way, and a "0" integer as 0.
        EXPECT_TRUE(d->registeredDefaults().contains(key));
        switch (e.kind) {
            case Kind::Bool:
                EXPECT_EQ(d->boolForKey(key), truthOf(e.text));
                // The truth value alone would not notice "1" turning into "YES", so the next check
                // also holds the exact spelling.
                EXPECT_EQ(d->stringForKey(key), text);  // registered as text, as listed
                break;
            case Kind::Int:
                // Compares the number only, so a registered text may be written with a fraction.
                EXPECT_EQ(d->integerForKey(key), text.toInt());
                break;
            case Kind::Float:
                // Both the spelling and the number are held: "1.000000" must stay that text and
                // also read as 1.0.
                EXPECT_EQ(d->stringForKey(key), text);
                EXPECT_DOUBLE_EQ(d->doubleForKey(key), text.toDouble());
                break;
            case Kind::String:
                EXPECT_EQ(d->stringForKey(key), text);
                break;
        }
    }
    // The row for this key says 30 and passes through the integer getter. This line pins the text
    // behind it, so the pair shows that "30.0" reads as the integer 30.
    EXPECT_EQ(d->stringForKey("MovieCaptureRateInSeconds"), "30.0");
}

// Unlike the defaults sampled in the table above, this one is registered as a real integer and not
// as text, hence the check of the variant's type. A stored number then takes its place.
TEST_F(SettingsRegistrationTest, BuildNumberIsTheIntegerZero) {
    const auto d = registered();
    const QVariant v = d->objectForKey("buildNumber");
    EXPECT_EQ(v.typeId(), QMetaType::Int);
    EXPECT_EQ(d->integerForKey("buildNumber"), 0);
    d->setInteger("buildNumber", 1813);
    EXPECT_EQ(d->integerForKey("buildNumber"), 1813);
}

// The whole text is compared, markup and spacing included, with only the location number varying:
// for n = 2 it must speak of the 'Location 2 notes' field.
TEST_F(SettingsRegistrationTest, LocationNotesKeepTheirNumberAndTheDoubleBlank) {
    const auto d = registered();
    for (int n = 1; n <= 3; ++n) {
        const QString notes = d->stringForKey(QStringLiteral("wpLoc%1Notes").arg(n));
        EXPECT_EQ(
            notes,
            QStringLiteral(
                "<H4> Page Notes</H4>You can enter information about the location in the "
                "'Location %1 notes' field of the Web pane of QND's Preferences. You can "
                "use HTML tags and QND macro tokens. Useful items might be a description of the "
                "location, its latitude and longitude, which direction the web cam is facing "
                "etc.")
                .arg(n));
    }
}

// Checks the form of the addresses and how they relate, not their exact values; the hosts
// themselves can change without touching this test as long as the two sets change together.
TEST_F(SettingsRegistrationTest, OutsideAddressesAreSetAndBothServerSetsAgree) {
    const auto d = registered();
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // A key that is not registered reads as an empty string, so this also fails when the
        // address is missing.
        EXPECT_TRUE(d->stringForKey(QStringLiteral("imageryURL%1").arg(n)).startsWith("https://"));
    }
    QStringList hosts;
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const QString host = d->stringForKey(QStringLiteral("CWOPURL%1").arg(n));
        EXPECT_FALSE(host.isEmpty());
        EXPECT_FALSE(host.contains(':') || host.contains('/'));  // a host name, no port or scheme
        // The Factory key must hold the same host as the working key with the same number.
        EXPECT_EQ(d->stringForKey(QStringLiteral("CWOPURL%1Factory").arg(n)), host);
        hosts << host;
    }
    // Five hosts went in, so five remain only if no two are equal.
    hosts.removeDuplicates();
    EXPECT_EQ(hosts.size(), 5);
}

// A new install fetches its internet locations with the decoder tool that ships with
// the program, at addresses that tool reads; a lookup of the search text the
// preferences start with finds the same address again.
TEST_F(SettingsRegistrationTest, InternetLocationsStartWithTheShippedDecoder) {
    // The log is declared before the tool manager that is given its address, so it is destroyed
    // after it. The log is also set before the decoders are registered.
    const auto d = registered();
    decoder_test::MemoryLog log;
    QNDToolManager tools;
    tools.setLogManager(&log.log);
    tools.registerDecoders();

    struct Place {
        int n;
        const char* name;
        const char* airport;
    };
    // Location 1 is left out here because it has no airport to compare; its decoder names are
    // covered by the loop at the end.
    for (const Place& p :
         {Place{2, "Cupertino, California", "KSJC"}, Place{3, "Sydney, New South Wales", "YSSY"}}) {
        SCOPED_TRACE(p.n);
        // Fills the location number into a key pattern and reads that key: for location 2,
        // "Location%1_URL" becomes Location2_URL, which holds KSJC.
        const auto read = [&](const char* pattern) {
            return d->stringForKey(QString::fromLatin1(pattern).arg(p.n));
        };
        EXPECT_TRUE(d->boolForKey(QStringLiteral("Location%1InUse").arg(p.n)));
        EXPECT_EQ(read("Location%1"), QString::fromLatin1(p.name));
        const QString decoder = read("Location%1decoderName");
        EXPECT_TRUE(tools.getToolPath(decoder).has_value()) << decoder.toStdString();
        EXPECT_EQ(read("Location%1_URL"), QString::fromLatin1(p.airport));

        // The lookup must give exactly one place. The size is asserted, not merely expected,
        // because the next lines index the first element.
        const QList<DecoderPlace> found = tools.getLocationLookup(read("Location%1search"));
        ASSERT_EQ(found.size(), 1);
        // Closes the circle: searching for the registered text must lead to the registered code
        // and to the registered decoder.
        EXPECT_EQ(found[0].code, read("Location%1_URL"));
        EXPECT_EQ(found[0].decoderName, decoder);
    }
    // No location starts out naming a tool that is not installed.
    for (int n = 1; n <= 3; ++n) {
        // Three decoder keys per location, the first without a digit after the name.
        for (const char* pattern :
             {"Location%1decoderName", "Location%1decoderName2", "Location%1decoderName3"}) {
            const QString name = d->stringForKey(QString::fromLatin1(pattern).arg(n));
            // An empty name means no decoder has been chosen and is allowed; a name that is given
            // must lead to an installed tool.
            EXPECT_TRUE(name.isEmpty() || tools.getToolPath(name).has_value())
                << QString::fromLatin1(pattern).arg(n).toStdString() << " = " << name.toStdString();
        }
    }
}

// Booleans may be stored as YES/NO or as 1/0. Both spellings are tried in both directions, and
// each is read before and after a restart.
TEST_F(SettingsRegistrationTest, StoredBooleansOverrideTheirDefaults) {
    struct Case {
        const char* key;  // its default is the opposite of `reads`
        const char* stored;
        bool reads;
    };
    // Each stored value is the opposite of the default. With a value equal to the default the test
    // would pass even if the stored text were ignored.
    const Case cases[] = {
        {"iceAlertEmail", "0", false},  {"iceAlertEmail", "NO", false},
        {"GaugeShadowsCB", "0", false}, {"GaugeShadowsCB", "NO", false},
        {"Speech", "1", true},          {"Speech", "YES", true},
        {"HighResGraphs", "1", true},   {"HighResGraphs", "YES", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        // Keys repeat in the table, so each case needs its own file. Otherwise the "0" stored for
        // iceAlertEmail by the first case would still be there when the second one checks that the
        // default is true.
        newHome();
        {
            const auto d = registered();
            // Confirms the premise of the case, that the default differs from what will be stored.
            ASSERT_EQ(d->boolForKey(c.key), !c.reads);
            d->setString(c.key, c.stored);
            EXPECT_EQ(d->boolForKey(c.key), c.reads);
            // Writes the value to the file, which the second start below reads. The block ends
            // here so that the first Defaults object is gone before another opens the same file.
            ASSERT_TRUE(d->synchronize());
        }
        // and the same after the next start
        const auto again = registered();
        EXPECT_EQ(again->boolForKey(c.key), c.reads);
    }
}

// Stores three values, looks at the raw bytes of the file, then starts again and reads through the
// getters. The block closes the first object before the file is examined.
TEST_F(SettingsRegistrationTest, StoredValuesOverrideAndDefaultsNeverReachTheFile) {
    {
        const auto d = registered();
        d->setString("SampleTime", "300");
        d->setString("Location2", "Oslo, Norway");
        // The same text as the registered default, stored on purpose: a value the user saved must
        // be written even when it equals the default.
        d->setString("Email1", "");
        ASSERT_TRUE(d->synchronize());
    }
    const QByteArray bytes = qnd::test::readFile(file_);
    EXPECT_TRUE(bytes.contains("SampleTime=300"));
    for (const char* key : {"SampleTime", "Location2", "Email1"}) {
        // The "=" keeps longer names out of the count, so Location2 is not confused with
        // Location2search, and a count of one also rules out a key written twice.
        EXPECT_EQ(bytes.count(QByteArray(key) + "="), 1) << key;
    }
    // These are matched anywhere in the file, so a fragment is enough: "Location3" also catches
    // Location3search, and "ShareWL" catches the long dotted key that ends in it.
    for (const char* unwritten : {"AdaptiveSampleTimeCB", "Location3", "buildNumber", "webPath",
                                  "MediaPath", "wpLoc1Notes", "CWOPURL1", "ShareWL"}) {
        EXPECT_FALSE(bytes.contains(unwritten)) << unwritten;
    }

    const auto d = registered();
    EXPECT_EQ(d->integerForKey("SampleTime"), 300);
    EXPECT_EQ(d->stringForKey("Location2"), "Oslo, Norway");
    EXPECT_EQ(d->stringForKey("Location3"), "Sydney, New South Wales");
    // The default is empty too, so only this call shows that the value came from the file.
    EXPECT_TRUE(d->hasStoredValue("Email1"));
    EXPECT_EQ(d->stringForKey("Email1"), "");
}

TEST_F(SettingsRegistrationTest, KeysReadWithoutRegistrationAreAbsent) {
    const auto d = registered();
    const QVariantMap table = d->registeredDefaults();
    // Names are matched whole: stationCommsPort is absent although stationCommsPort1 is
    // registered.
    QStringList unregistered = {"osCheck", "WindchillGraphWinOpen", "OPSpeechCB", "webCamEnabled",
                                "lockTempDew", "CWOPLogOperationCheckBox", "wpJournalLocationMenu",
                                "factoryWindowPositions1", "CamSettingsData", "mySavedCamID",
                                "VantageRainCollectorOverrideToInches", "stationCommsPort",
                                "floaterWinOpen", "CWOPUpdateTimeStepper",
                                // passwords are kept in the Secret Service
                                "emailPassword", "wundergroundStationPwd"};
    for (int n = 1; n <= 5; ++n) unregistered << QStringLiteral("windowPositions%1").arg(n);
    // The first of a location's addresses and decoders has no digit in its registered key
    // (Location2_URL), so the forms ending in 1 must not appear.
    for (int n = 1; n <= 3; ++n) {
        unregistered << QStringLiteral("Location%1_URL1").arg(n)
                     << QStringLiteral("Location%1decoderName1").arg(n);
    }
    for (const QString& key : unregistered) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(table.contains(key));
        EXPECT_FALSE(d->objectForKey(key).isValid());
        EXPECT_FALSE(d->boolForKey(key));
        EXPECT_EQ(d->integerForKey(key), 0);
        EXPECT_EQ(d->doubleForKey(key), 0.0);
        EXPECT_TRUE(d->stringForKey(key).isEmpty());
    }
    // The table is the same with or without the folders.
    EXPECT_EQ(table, registeredDefaultValues());
}

// Registration also makes folders, and a successful start reports true and logs nothing.
TEST_F(SettingsRegistrationTest, CreatesTheFoldersOfThePathDefaults) {
    const auto d = registered();
    EXPECT_TRUE(ok_);
    EXPECT_TRUE(log_.isEmpty()) << log_.join('\n').toStdString();

    // These defaults are full paths below the current home, ending in a slash, unlike `webPath`,
    // which is registered with a tilde.
    EXPECT_EQ(d->stringForKey("CustomWebPageSavePath1"), support() + "/QNDCustomWeb/");
    EXPECT_EQ(d->stringForKey("MediaPath"), support() + "/QNDMedia/");
    for (const QString& folder : {support() + "/QNDCustomWeb", support() + "/QNDMedia",
                                  support() + "/QNDMedia/Pictures", support() + "/QNDWeb"}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }
    // The web folder its readers derive from `webPath` is the one made here.
    const QString webFolder = qnd::paths::expandTilde(d->stringForKey("webPath")) + "/QNDWeb";
    // `webPath` names the parent folder, and its readers add "/QNDWeb" after expanding the tilde.
    // Both ways of arriving at the folder must agree, or pages would be written where no folder
    // was made.
    EXPECT_EQ(webFolder, support() + "/QNDWeb");
    EXPECT_TRUE(QFileInfo(webFolder).isDir());
}

TEST_F(SettingsRegistrationTest, ExistingFoldersAreLeftAlone) {
    // The files are put in place before registration, so the folders already exist when it runs. A
    // folder emptied or made anew would lose them.
    ASSERT_TRUE(qnd::test::writeFile(support() + "/QNDWeb/index.html", "<html/>"));
    ASSERT_TRUE(qnd::test::writeFile(support() + "/QNDMedia/Pictures/webcam.jpg", "jpeg"));
    // The returned object is dropped at once, as only the effect on the folders matters here.
    registered();
    EXPECT_TRUE(ok_);
    EXPECT_TRUE(log_.isEmpty());
    EXPECT_EQ(qnd::test::readFile(support() + "/QNDWeb/index.html"), "<html/>");
    EXPECT_EQ(qnd::test::readFile(support() + "/QNDMedia/Pictures/webcam.jpg"), "jpeg");
}

// The log service hears of a settings file that was set aside, in the words the
// user is shown, and the program goes on as a new install.
TEST_F(SettingsRegistrationTest, UnreadableSettingsFileIsLogged) {
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end: four bytes, a blank and seven letters make 12.
    ASSERT_TRUE(qnd::test::writeFile(file_, QByteArray("\0\x01\xff\xfe garbage", 12)));
    const auto d = registered();
    ASSERT_FALSE(d->openStatus().ok());
    // Equality with a one-line list means the message is logged exactly once and nothing else is
    // logged beside it.
    EXPECT_EQ(log_, QStringList{d->openStatus().message()});
    EXPECT_TRUE(ok_);
    EXPECT_EQ(d->integerForKey("SampleTime"), 600);
    // The old file is kept under a new name beside the settings file, so its contents are not
    // lost.
    EXPECT_TRUE(QFileInfo::exists(file_ + ".bad"));
}

// A plain file standing where a folder belongs makes creating that folder fail. Each failure must
// be logged, in the order custom, media, pictures, web, and must not stop the folders after it
// from being tried.
TEST_F(SettingsRegistrationTest, FolderThatCannotBeMadeIsLoggedAndRegistrationGoesOn) {
    const QString custom =
        "***Error*** Couldn't make directory for temporary custom web files. Path was: ";
    const QString media = "***Error*** Couldn't make directory for daily movie files. Path was: ";
    const QString pictures = "***Error*** Couldn't make directory for webcam files. Path was: ";
    const QString web =
        "***Error*** Couldn't make directory for temporary simple web files. Path was: ";
    struct Case {
        const char* blocker;  // a plain file where a folder belongs, below Application Support
        QStringList expected;
    };
    // An empty blocker turns Application Support itself into a file, so all four folders fail.
    // Blocking QNDMedia takes Pictures inside it down too, giving two lines, while blocking
    // Pictures or QNDWeb gives one.
    const Case cases[] = {
        {"",
         {custom + "%1/QNDCustomWeb/", media + "%1/QNDMedia/", pictures + "%1/QNDMedia/Pictures/",
          web + "%1/QNDWeb"}},
        {"/QNDMedia", {media + "%1/QNDMedia/", pictures + "%1/QNDMedia/Pictures/"}},
        {"/QNDMedia/Pictures", {pictures + "%1/QNDMedia/Pictures/"}},
        {"/QNDWeb", {web + "%1/QNDWeb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocker);
        // Removes the previous case's blocker from view and clears its log lines, which would
        // otherwise be counted again.
        newHome();
        ASSERT_TRUE(qnd::test::writeFile(support() + c.blocker, "not a folder"));
        const auto d = registered();
        // One folder that could not be made is enough for a false result.
        EXPECT_FALSE(ok_);
        QStringList expected;
        // The expected lines carry %1 because the home folder changes with each case; the path is
        // filled in only now that it is known.
        for (const QString& line : c.expected) expected << line.arg(support());
        EXPECT_EQ(log_, expected);
        // Start-up goes on with the default paths.
        EXPECT_EQ(d->integerForKey("SampleTime"), 600);
        // The default still names the media folder, even in the cases where that folder could not
        // be made.
        EXPECT_EQ(d->stringForKey("MediaPath"), support() + "/QNDMedia/");
        // With an empty blocker there is no Application Support folder to hold this one. In the
        // other cases it must exist despite the failures elsewhere.
        if (QString(c.blocker) != "") {
            EXPECT_TRUE(QFileInfo(support() + "/QNDCustomWeb").isDir());
        }
    }
}

}  // namespace
