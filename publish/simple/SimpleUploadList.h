#pragma once
// Which files of the simple page set go to the web server, and in what order.
//
// The queues pair two consecutive requests of one account into one upload and
// deal requests to the queues in turn, so the order decides which files travel
// together: the shared pages first, the local web cam picture, then each location
// in use (location 1 with its conditions page, the gauge panel and its journal;
// locations 2 and 3 their journal first), the graphs in a fixed order. Nothing here
// checks that a file was written: the queue drops a request whose file is missing,
// with its own line of advice.
//
// Thread-safety: simpleUploadNames() is pure; queueSimpleUploads() and
// addToUploadList() run on the thread of the run (the simple pages' worker) and
// reach the program only through the host.

#include <QString>
#include <QStringList>
#include <array>

class SimplePagesHost;

namespace qnd {
class Defaults;
}

namespace qnd::publish {

/// What the list depends on.
struct SimpleUploadSettings {
    bool webCamEnabled = false;
    bool remoteWebCam = false;
    /// The program's web cam status: 2 is a camera running.
    int webCamStatus = 0;
    std::array<bool, 3> inUse{};
};

/// The names of the files to upload, in upload order.
QStringList simpleUploadNames(const SimpleUploadSettings& settings);

/// Queues one file of the web folder for the simple pages' account. When the web
/// folder is missing and cannot be made, nothing is queued and the failure is
/// logged to the web log while FTPLog is on.
void addToUploadList(SimplePagesHost& host, const qnd::Defaults& defaults, const QString& name);

/// Queues the whole set, as the settings and the web cam's status are now.
void queueSimpleUploads(SimplePagesHost& host, const qnd::Defaults& defaults);

}  // namespace qnd::publish
