#pragma once
// Opens what a Help item names (a manual in the install tree, a web page, a mail
// address) with the desktop's program for it, the same way for every item: when the
// file is not there, or no program could take the address, the log says so and the
// user is told in a message that names the file or the address, so that they can
// open it themselves.
//
// Thread-safety: main thread only (it may show a message).

#include <QString>
#include <QUrl>
#include <functional>

#include "core/runtime/ControllerAlerts.h"

struct HelpOpener {
    /// Opens an address with the user's program for it; false when none took it.
    std::function<bool(const QUrl&)> openUrl;
    std::function<void(const QString&)> log;
    /// Shows a message and waits for it.
    AlertPresenter alert;

    /// Opens `address`; when nothing opened it, logs that and shows `notOpened` (which
    /// names the address) under `title`. True when it opened.
    bool open(const QUrl& address, const QString& title, const QString& notOpened) const;
    /// Opens the document at `path`: a missing file is never handed to the desktop,
    /// `missing` is shown instead; otherwise as open().
    bool openDocument(const QString& path, const QString& title, const QString& missing,
                      const QString& notOpened) const;

private:
    void tell(const QString& title, const QString& text) const;
};
