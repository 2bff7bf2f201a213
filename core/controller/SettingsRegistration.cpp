#include "core/controller/SettingsRegistration.h"

#include <initializer_list>
#include <utility>

#include "platform/Defaults.h"
#include "platform/Paths.h"

namespace {

using Entry = std::pair<const char*, const char*>;

// The folder below which the system keeps its working folders.
const QString kApplicationSupport = QStringLiteral("~/Library/Application Support");

// Defaults that name outside addresses: starting points the user edits in the
// preferences. Only the observation addresses are read from the first start (the
// second and third locations start in use); the rest wait until the user turns their
// feature on.
//
// The decoder tool that ships with the program, so that a new install's locations
// are fetched by a tool that is there. It reads an airport's METAR report by the
// airport's ICAO code, so the starting places are observed at their airports, and
// their search texts are the codes its place lookup finds them by.
constexpr const char* kShippedDecoder = "METAR decoder";
struct StartingPlace {
    const char* name;
    const char* airport;
};
constexpr StartingPlace kCupertino = {"Cupertino, California", "KSJC"};
constexpr StartingPlace kSydney = {"Sydney, New South Wales", "YSSY"};
// Satellite pictures (Europe, North America, Australia): the service's host with the
// picture paths of the three starting locations. Imagery is off until the user turns it
// on and normally sets their own picture addresses first.
constexpr const char* kImageryHost = "https://www.wunderground.com";
// APRS-IS servers for CWOP: the weather-program rotation first, then the core rotation
// and the public tier-2 rotations (worldwide, North America, Europe).
constexpr const char* kAprsHosts[5] = {"cwop.aprs.net", "rotate.aprs.net", "rotate.aprs2.net",
                                       "noam.aprs2.net", "euro.aprs2.net"};
// Sender address until the user sets theirs: a reserved, never-deliverable domain, so a
// mail sent before set-up bounces at the user's own server instead of reaching a stranger.
constexpr const char* kPlaceholderSender = "qnd@example.invalid";

void add(QVariantMap& table, std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries)
        table.insert(QString::fromLatin1(key), QString::fromUtf8(value));
}

void addEach(QVariantMap& table, std::initializer_list<const char*> keys, const char* value) {
    for (const char* key : keys) table.insert(QString::fromLatin1(key), QString::fromUtf8(value));
}

QString key(const char* pattern, int n) {
    return QString::fromLatin1(pattern).arg(n);
}

void addWindowState(QVariantMap& t) {
    addEach(t,
            {"TempGraphWinOpen", "DewGraphWinOpen", "PressureGraphWinOpen", "WindspeedGraphWinOpen",
             "WinddirectionGraphWinOpen", "PrecipitationGraphWinOpen", "PrecipitationCGraphWinOpen",
             "RHGraphWinOpen", "IntRHGraphWinOpen", "IntTempGraphWinOpen", "HeatindexGraphWinOpen",
             "CloudbaseGraphWinOpen", "SolarRadiationGraphWinOpen", "UVGraphWinOpen", "CCWinOpen",
             "StatsWinOpen", "JournalWinOpen"},
            "NO");
    add(t, {{"ImageViewerWinOpen", "0"},
            {"webcamWinOpen", "0"},
            {"logWinOpen", "1"},
            {"controllerWinOpen", "YES"},
            {"VControlPanel", "1"}});
}

void addLocations(QVariantMap& t) {
    add(t, {{"Location1", "Local"},
            {"Location2", kCupertino.name},
            {"Location3", kSydney.name},
            {"Location1search", "Local"},
            {"Location2search", kCupertino.airport},
            {"Location3search", kSydney.airport}});
    addEach(t, {"Location1InUse", "Location2InUse", "Location3InUse"}, "YES");
    add(t, {{"HWLocation", "0"}});

    // The station's own place has no airport of its own: its address is read only
    // when the station is moved to another location, and the user gives it then.
    add(t, {{"Location1_URL", ""},
            {"Location2_URL", kCupertino.airport},
            {"Location3_URL", kSydney.airport}});
    for (int n = 1; n <= 3; ++n) {
        t.insert(key("Location%1decoderName", n), QString::fromLatin1(kShippedDecoder));
        t.insert(key("Location%1_URL2", n), QString(""));
        t.insert(key("Location%1decoderName2", n), QString(""));
        t.insert(key("Location%1_URL3", n), QString(""));
        t.insert(key("Location%1decoderName3", n), QString(""));
    }
    add(t, {{"locLatitude", "0"},
            {"locLongitude", "0"},
            {"locElevation", "0"},
            {"locationSet", "NO"}});
}

void addStation(QVariantMap& t) {
    add(t, {{"stationDriverName1", ""},
            {"stationCommsPort1", ""},
            {"stationIPAddress1", ""},
            {"SampleTime", "600"},
            {"AdaptiveSampleTimeCB", "YES"},
            {"rainSeasonOffset", "0"},
            {"rainSeasonStartMonth", "0"},
            {"rainAnnualOffset", "0"},
            {"CFUserItemCB", "0"},
            {"CFUserItemPath", ""},
            {"CFPlaySoundCB", "0"},
            {"CFSoundFilePath", ""},
            {"CFSoundRepeatInSecs", "60"}});
    // Read only by the station drivers.
    add(t, {{"SetHardwareClock", "YES"},
            {"ArchivePeriod", "60"},
            {"SendPowerEmail", "YES"},
            {"DeleteLog", "NO"},
            {"StationArchiveInterval", "1"},
            {"WizMonClearRainFall", "YES"},
            {"WS2300RainMultiplier", "1"},
            {kShareLoggerKey, "YES"}});
}

void addUnits(QVariantMap& t) {
    add(t, {{"temperatureUnitsMenu", "0"},
            {"dewpointUnitsMenu", "0"},
            {"pressureUnitsMenu", "0"},
            {"windspeedUnitsMenu", "0"},
            {"precipitationUnitsMenu", "0"},
            {"winddirectionUnitsMenu", "1"},
            {"heightUnitsMenu", "1"},
            {"timeUnitsMenu", "0"}});
}

void addGraphsAndColours(QVariantMap& t) {
    add(t, {{"Location1ColourRed", "0.0"},
            {"Location1ColourGreen", "0.0"},
            {"Location1ColourBlue", "1.000000"},
            {"Location2ColourRed", "0.209195"},
            {"Location2ColourGreen", "0.764706"},
            {"Location2ColourBlue", "0.143475"},
            {"Location3ColourRed", "1.000000"},
            {"Location3ColourGreen", "0.098005"},
            {"Location3ColourBlue", "0.133382"}});
    addEach(t, {"backgroundColourRed", "backgroundColourGreen", "backgroundColourBlue"}, "1.0");
    add(t, {{"backgroundAlpha", "0.8"}, {"foregroundAlpha", "0.8"}});
    addEach(t, {"dockTextRed", "dockTextGreen", "dockTextBlue"}, "0.000000");
    addEach(t,
            {"gaugeBackgroundColourRed", "gaugeBackgroundColourGreen", "gaugeBackgroundColourBlue"},
            "1.0");
    add(t, {{"graphLineWidth", "1.7"},
            {"missingDataStyle", "0"},
            {"missingDataColourRed", "1.0"},
            {"missingDataColourGreen", "0.0"},
            {"missingDataColourBlue", "0.0"},
            {"useGraphColorCB", "NO"},
            {"HTTPGraphScale", "1.0"},
            {"Scale", "1"},
            {"filter1", "0.0"}});
    addEach(t, {"showGraph1", "showGraph2", "showGraph3"}, "YES");
    add(t, {{"GaugeShadowsCB", "1"},
            {"GraphShadowsCB", "1"},
            {"GustDotsCB", "1"},
            {"LiveWindVectorCB", "0"},
            {"HighResGraphs", "0"},
            {"blueThermometersCB", "1"}});
    add(t, {{"tempGaugeMaxF", "100"},
            {"tempGaugeMinF", "0"},
            {"tempGaugeMaxC", "20"},
            {"tempGaugeMinC", "0"},
            {"floaterLocation", "0"},
            {"ShowSolar", "0"},
            {"ResetGaugesMinMaxAtMidnight", "YES"}});
}

void addDockIcon(QVariantMap& t) {
    addEach(t,
            {"dockShowTemperature", "dockShowDewpoint", "dockShowWindchill", "dockShowPressure",
             "dockShowWindspeed", "dockShowWinddirection", "dockShowPrecipitation", "dockShowTime",
             "dockShowCurrent"},
            "YES");
    add(t, {{"dockShowLocationMenu", "0"}, {"dockUpdateTime", "5.0"}});
}

void addSpeech(QVariantMap& t) {
    add(t, {{"speechLocationMenu", "0"}});
    addEach(t, {"Speech", "SpeechDeltas", "SpeechTime", "SpeechIfChanged"}, "NO");
}

void addFixedAlerts(QVariantMap& t) {
    add(t, {{"iceAlertLocationMenu", "0"},
            {"iceAlertEmail", "YES"},
            {"iceAlertSMS", "NO"},
            {"iceAlertLaunch", "NO"},
            {"iceAlertLaunchPath", ""}});
    add(t, {{"rainAlertLocationMenu", "0"},
            {"rainAlertTriggerMenu", "0"},
            {"rainAlertEmail", "NO"},
            {"rainAlertSMS", "NO"},
            {"rainAlertLaunch", "NO"},
            {"rainAlertLaunchPath", ""}});
    add(t, {{"skyAlertLocationMenu", "0"},
            {"skyAlertTriggerMenu", "0"},
            {"skyAlertTriggerTimeMenu", "2"},
            {"skyAlertEmail", "NO"},
            {"skyAlertSMS", "NO"},
            {"skyAlertLaunch", "NO"},
            {"skyAlertLaunchPath", ""}});
    addEach(t,
            {"RBEmailWhenTriggeredCB", "RBSMSWhenTriggeredCB", "RBUserItemWhenTriggeredCB",
             "RBClearRainRateCB", "RBEmailWhenClearedCB", "RBSMSWhenClearedCB",
             "RBUserItemWhenClearedCB"},
            "0");
    add(t, {{"RBUserItemWhenTriggeredPath", ""},
            {"RBUserItemWhenClearedPath", ""},
            {"RBClearInSecs", "1200"},
            {"SendCustomClearsCB", "0"},
            {"TwoMinuteWindRainClear", "0"}});
}

void addMail(QVariantMap& t) {
    add(t, {{"Email1", ""},
            {"Email2", ""},
            {"sendAdminEmail", "YES"},
            {"sendRecordEmail", "YES"},
            {"DailyTestEmail", "YES"},
            {"emailDataMenu", "0"}});
    addEach(t, {"emailTemperature", "emailDewpoint", "emailPressure", "emailWindspeed"}, "YES");
    // The SMTP password is kept in the Secret Service, never in the settings, so
    // `emailPassword` has no entry here.
    add(t, {{"emailFrom", kPlaceholderSender},
            {"emailSMTPServer", ""},
            {"emailUserName", ""},
            {"emailAuth", "0"},
            {"emailSMTPPort", "25"},
            {"UserText", "Edit this text using QND's preferences to suit your needs..."},
            {"SMSCentreNumber", ""},
            {"SMSTelNumber", ""},
            {"SMSLog", "YES"}});
}

void addSimpleWebPages(QVariantMap& t) {
    add(t, {{"webPageMasterSwitch", "NO"},
            {"FTPEnabled", "NO"},
            {"FTPLog", "YES"},
            {"UsePortFTP", "NO"},
            {"enableBGCheckbox", "NO"},
            {"FTPUploadRateMenu", "0"},
            {"FTPUser", "Not Set"},
            {"FTPURL", "Not Set"},
            {"bgPathText", ""},
            {"wpTitleText", "QND"}});
    for (int n = 1; n <= 3; ++n) {
        t.insert(key("wpLoc%1Notes", n),
                 QStringLiteral(
                     "<H4> Page Notes</H4>You can enter information about the location in the "
                     "'Location %1 Notes' field of QND's Web 2 preference pane. You can use "
                     "HTML  tags and QND macro tokens. Useful items might be a description of "
                     "the location, its latitude and longitude, which direction the web cam is "
                     "facing etc.")
                     .arg(n));
    }
    add(t, {{"wpAddJournal", "0"},
            {"JournalLocation", "0"},
            {"numberOfFTPThreads", "2"},
            {"send_local_CB", "0"}});
}

void addCustomWebPages(QVariantMap& t, const QString& customWebSavePath) {
    add(t, {{"CustomWebPagesEnabled", "NO"},
            {"CustomWebPagesFTPEnabled", "NO"},
            {"CustomWebPagesSync", "1"},
            {"customWebUploadRateMenu", "900"},
            {"CustomWebFTPUser", "Not Set"},
            {"CustomWebFTPURL", "Not Set"},
            {"CustomWebPageHTMLPath", ""},
            {"CustomWebPageImagesPath", ""},
            {"CustomCGIEnabled", "NO"},
            {"CustomCGIUpdateRate", "5"},
            {"CustomCGIURL", ""}});
    t.insert(QStringLiteral("CustomWebPageSavePath1"), customWebSavePath);
}

void addWeatherServiceUpload(QVariantMap& t) {
    // The station password lives in the Secret Service: no `wundergroundStationPwd` entry.
    add(t, {{"wundergroundEnabled", "0"},
            {"wundergroundRapdFire", "1"},
            {"wundergroundEnableHistoricalUploads", "1"},
            {"wundergroundEnableHistoricalLogging", "1"},
            {"wundergroundCameraEnabledCB", "0"},
            {"wundergroundStationID", ""},
            {"wundergroundCameraID", ""},
            {"wundergroundUpdateRate", "5"},
            {"wundergroundUpdateRFRate", "2.5"},
            {"wundergroundCameraUpdateRate", "5"},
            {"wundergroundCameraUpdateStepper", "5"}});
}

void addCwop(QVariantMap& t) {
    add(t, {{"CWOPEnabled", "0"}, {"CWOPStationID", ""}});
    for (int n = 1; n <= 5; ++n) {
        const QString host = QString::fromLatin1(kAprsHosts[n - 1]);
        t.insert(key("CWOPURL%1", n), host);
        t.insert(key("CWOPURL%1Factory", n), host);
        t.insert(key("CWOPURL%1Port", n), QStringLiteral("14580"));
        t.insert(key("CWOPURL%1PortFactory", n), QStringLiteral("14580"));
    }
    add(t, {{"CWOPUpdateTime", "10"}, {"CWOPUpdateTimeFactory", "10"}});
    addEach(t,
            {"CWOPSaveWXNOW", "CWOPDontSendTemperature", "CWOPDontSendWind", "CWOPDontSendPressure",
             "CWOPDontSendRain", "CWOPDontSendHumidity"},
            "NO");
}

void addImagery(QVariantMap& t) {
    addEach(t, {"imageryOn1", "imageryOn2", "imageryOn3"}, "0");
    const QString host = QString::fromLatin1(kImageryHost);
    t.insert(QStringLiteral("imageryURL1"),
             host + QStringLiteral("/images/sat/europesat_440x297.jpg"));
    t.insert(QStringLiteral("imageryURL2"), host + QStringLiteral("/GIFS/WCIR.JPG"));
    t.insert(QStringLiteral("imageryURL3"),
             host + QStringLiteral("/weather/twc_images/aussiesat_440x297.jpg"));
    addEach(t, {"imageryUpdateMenu1", "imageryUpdateMenu2", "imageryUpdateMenu3"}, "5");
    add(t, {{"imageryLocation", "0"},
            {"desktopImageMenu", "0"},
            {"animationlength", "0"},
            {"animationspeed", "2.0"},
            {"showColourBars", "1"}});
}

void addWebCam(QVariantMap& t, const QString& mediaPath) {
    add(t, {{"WebCamGlobalEnabled", "0"},
            {"WebCamUseOldCodeCB", "0"},
            {"remoteWebCam", "NO"},
            {"MissingWebCamStopsLaunch", "NO"},
            {"MissingWebCamCausesRelaunch", "NO"},
            {"WebCamLog", "YES"},
            {"webcamRebootCount", "0"}});
    add(t, {{"webCamSource", "0"},
            {"webCamLocationMenu", "0"},
            {"webCamSizeMenu", "0"},
            {"WebCamMovieSizeMenu", "0"},
            {"remoteWebCamURL", ""},
            {"webcamRemoteFileURL", ""},
            {"webcamLocalFilePath", ""}});
    t.insert(QStringLiteral("MediaPath"), mediaPath);
    add(t, {{"WebCamOverlayWeather", "1"},
            {"WebCamOverlayTime", "1"},
            {"WCoverlayDeltasCB", "0"},
            {"overlayHeaderText", "Please Set Header Text in Web Cam Preferences"}});
    add(t, {{"WebCamBrightness", "0.0"},
            {"WebCamContrast", "1.0"},
            {"WebCamSaturation", "1.0"},
            {"WebCamExposure", "0"},
            {"WebCamNoiseLevel", "0.02"},
            {"WebCamSharpness", "0.4"},
            {"WebCamEnableCameraAdjustments", "0"},
            {"previewImageScales", "1"}});
    add(t, {{"EnableMovie", "1"},
            {"EnableHistoricalImages", "0"},
            {"EnableHistoricalMovies", "1"},
            {"MovieCaptureRateInSeconds", "30.0"}});
}

void addExport(QVariantMap& t) {
    add(t, {{"exportShowLocationCheckBox", "YES"},
            {"exportShowHeaderCheckBox", "YES"},
            {"exportLocationMenu", "6"}});
}

void addHousekeeping(QVariantMap& t) {
    t.insert(QStringLiteral("buildNumber"), 0);
    add(t, {{"kicker", "NO"},
            {"MaintenancePeriod", "6"},
            {"MaintenanceStartDate", ""},
            {"checkUpdates", "YES"},
            {"displayedUpdateVersion", "0"},
            {"docsVersion", "0"},
            {"CopyLogCB", "0"},
            {"QNDServer", "YES"}});
    // Kept with its tilde: readers expand it and append "/QNDWeb".
    t.insert(QStringLiteral("webPath"), kApplicationSupport);
}

// Registered for settings files written by earlier versions; nothing reads them.
void addUnread(QVariantMap& t) {
    add(t, {{"MultiGraph", "NO"},
            {"Email3", ""},
            {"GaugesWinOpen", "NO"},
            {"AppleDockIconEnabled", "YES"},
            {"lockDewTemp", "0"},
            {"DataConverted200", "NO"},
            {"imageFailEmail", "1"},
            {"stationType", "0"},
            {"stationCommsPort2", ""},
            {"stationCommsPort3", ""},
            {"stationDriverName2", ""},
            {"stationDriverName3", ""},
            {"stationIPAddress2", ""},
            {"stationIPAddress3", ""},
            {"CWOPLogCheckBox", "NO"},
            {"MovieSize", "320.0"},
            {"WebCamPictureQualitySlider", "0.9"},
            {"WebCamNoiseReduction", "0"},
            {"lastWundergroundUploadDate", "0"}});
}

QString base() {
    return qnd::paths::expandTilde(kApplicationSupport);
}
QString customWebSavePath() {
    return base() + QStringLiteral("/QNDCustomWeb/");
}
QString mediaPath() {
    return base() + QStringLiteral("/QNDMedia/");
}

}  // namespace

QVariantMap registeredDefaultValues() {
    QVariantMap t;
    addWindowState(t);
    addLocations(t);
    addStation(t);
    addUnits(t);
    addGraphsAndColours(t);
    addDockIcon(t);
    addSpeech(t);
    addFixedAlerts(t);
    addMail(t);
    addSimpleWebPages(t);
    addCustomWebPages(t, customWebSavePath());
    addWeatherServiceUpload(t);
    addCwop(t);
    addImagery(t);
    addWebCam(t, mediaPath());
    addExport(t);
    addHousekeeping(t);
    addUnread(t);
    return t;
}

bool registerDefaultSettings(qnd::Defaults& defaults,
                             const std::function<void(const QString&)>& log) {
    // The first the log service hears of a settings file that was set aside.
    if (const qnd::Status opened = defaults.openStatus(); !opened.ok() && log)
        log(opened.message());

    bool allMade = true;
    const auto make = [&](const QString& path, const char* failureText) {
        if (qnd::paths::makeFolder(path)) return;
        allMade = false;
        if (log) log(QString::fromLatin1(failureText) + path);
    };
    make(customWebSavePath(),
         "***Error*** Couldn't make directory for temporary custom web files. Path was: ");
    make(mediaPath(), "***Error*** Couldn't make directory for daily movie files. Path was: ");
    make(mediaPath() + QStringLiteral("Pictures/"),
         "***Error*** Couldn't make directory for webcam files. Path was: ");
    make(base() + QStringLiteral("/QNDWeb"),
         "***Error*** Couldn't make directory for temporary simple web files. Path was: ");

    defaults.registerDefaults(registeredDefaultValues());
    return allMade;
}
