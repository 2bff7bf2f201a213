#pragma once
// The web folder: where the simple pages, the web cam's pictures, the weather
// service's web cam picture and the weather report file are written, and where the
// FTP queues take the simple pages' and the web cam's files from. It is the setting
// webPath with "~" expanded, followed by "/QNDWeb".
//
// Thread-safety: reads the settings only; any thread.

#include <QString>

namespace qnd {
class Defaults;
}

namespace qnd::publish {

/// The web folder, without a closing "/".
QString webFolder(const qnd::Defaults& defaults);

}  // namespace qnd::publish
