/*
 * Turns the current settings into an ordered list of file names and hands each one to the host's
 * FTP queues. queueSimpleUploads() collects the settings, simpleUploadNames() derives the names
 * from them alone, and addToUploadList() puts the web folder in front and makes the request. The
 * settings are read once before the list is built, so a change while the names are being queued
 * does not alter the list.
 */
#include "publish/simple/SimpleUploadList.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/FTPAccounts.h"
#include "publish/simple/SimplePageSet.h"
#include "publish/simple/SimplePagesHost.h"
#include "publish/worker/WebFolder.h"

namespace qnd::publish {

namespace {

constexpr int kCamRunning = 2;

/// A location's graphs in upload order; %i is the location number.
constexpr const char* kGraphs[] = {
    "dewpoint%i.jpg",  "temperature%i.jpg",   "windchill%i.jpg",     "rh%i.jpg",
    "windspeed%i.jpg", "winddirection%i.jpg", "precipitation%i.jpg", "precipitationc%i.jpg",
    "pressure%i.jpg"};

void appendGraphs(QStringList& names, int number) {
    for (const char* graph : kGraphs)
        names.append(
            QString::fromLatin1(graph).replace(QLatin1String("%i"), QString::number(number)));
}

}  // namespace

// With everything on, the list has 39 names: 4 shared pages, the camera picture, 12 for location 1
// and 11 each for locations 2 and 3.
QStringList simpleUploadNames(const SimpleUploadSettings& s) {
    QStringList names{QStringLiteral("background.jpg"), QStringLiteral("index.html"),
                      QStringLiteral("menu.html"), QStringLiteral("stats.html")};
    // A remote camera's picture is on another server already.
    if (s.webCamEnabled && !s.remoteWebCam && s.webCamStatus == kCamRunning)
        names.append(QStringLiteral("webcam.jpg"));
    if (s.inUse[0]) {
        names << QStringLiteral("conditions1.html") << QStringLiteral("all_dials.jpg")
              << QStringLiteral("journal1.html");
        appendGraphs(names, 1);
    }
    // Journal pages are generated for all three locations, but one whose location is not in use is
    // not queued.
    for (int number : {2, 3}) {
        if (!s.inUse[static_cast<size_t>(number - 1)]) continue;
        names << QStringLiteral("journal%1.html").arg(number)
              << QStringLiteral("conditions%1.html").arg(number);
        appendGraphs(names, number);
    }
    return names;
}

void addToUploadList(SimplePagesHost& host, const qnd::Defaults& defaults, const QString& name) {
    const QString folder = webFolder(defaults) + QLatin1Char('/');
    // A failure gives up this name only. The next name tries the folder again, so a whole set can
    // log the same line once per file.
    if (!QFileInfo::exists(folder) && !qnd::paths::makeFolder(folder)) {
        if (defaults.get(qnd::setting::FTPLog)) {
            host.do_log_entry_web(
                QCoreApplication::translate(
                    "SimpleWebPages",
                    "***Error*** Couldn't make directory for temporary web files. Path was: %@")
                    .replace(QLatin1String("%@"), folder));
        }
        return;
    }
    host.ftpThis(folder + name, kSimplePagesKind);
}

void queueSimpleUploads(SimplePagesHost& host, const qnd::Defaults& defaults) {
    // The camera status starts at 0, so when it is not asked for, "webcam.jpg" stays off the list.
    SimpleUploadSettings s;
    s.webCamEnabled = defaults.get(qnd::setting::webCamEnabled);
    s.remoteWebCam = defaults.get(qnd::setting::remoteWebCam);
    // Asked only when it can matter: the status crosses to the camera's owner.
    if (s.webCamEnabled && !s.remoteWebCam) s.webCamStatus = host.getWebCamStatus();
    for (int i = 0; i < 3; ++i)
        s.inUse[static_cast<size_t>(i)] = defaults.get(qnd::setting::LocationInUse(i + 1));
    for (const QString& name : simpleUploadNames(s)) addToUploadList(host, defaults, name);
}

}  // namespace qnd::publish
