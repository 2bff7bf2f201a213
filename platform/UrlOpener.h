#pragma once
// Opening an address with the user's default application: a web page in the
// browser, a "mailto:" address in the mail program, a local file (the manual) in
// its viewer. Every such opening of the program goes through openUrl(), so that
// tests can watch it instead of starting a browser on the machine that runs them.
//
// Lives apart from the platform's shared library (qnd_platform_desktop), which
// links no Qt GUI module.
//
// Thread-safety: both functions may be called from any thread; the desktop's own
// opening is done on the calling thread, which should be the main thread.

#include <QUrl>
#include <functional>

namespace qnd {

/// Opens `url` with the user's default application; true when the desktop took it.
bool openUrl(const QUrl& url);

/// What a test sees instead of the opening (answers whether it "opened"); an empty
/// function restores the desktop's opening.
using UrlOpenerHook = std::function<bool(const QUrl& url)>;
void setUrlOpenerHook(UrlOpenerHook hook);

}  // namespace qnd
