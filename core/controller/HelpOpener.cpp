/*
 * Hands an address or document to the desktop and reports failure in the log and in a message. A
 * document passes a file check first and then takes the same route as an address.
 */
#include "core/controller/HelpOpener.h"

#include <QCoreApplication>
#include <QFileInfo>

bool HelpOpener::open(const QUrl& address, const QString& title, const QString& notOpened) const {
    // An opener that is not set counts as one that failed, so the user is still told.
    if (openUrl && openUrl(address)) return true;
    if (log) {
        log(QCoreApplication::translate("QNDController", "Could not open %1.")
                .arg(address.isLocalFile() ? address.toLocalFile() : address.toDisplayString()));
    }
    tell(title, notOpened);
    return false;
}

bool HelpOpener::openDocument(const QString& path, const QString& title, const QString& missing,
                              const QString& notOpened) const {
    // A directory at this path fails the test too. Returning here keeps the user from getting a
    // second message out of open().
    if (!QFileInfo(path).isFile()) {
        if (log) {
            log(QCoreApplication::translate("QNDController",
                                            "Could not open %1: there is no such "
                                            "file.")
                    .arg(path));
        }
        tell(title, missing);
        return false;
    }
    return open(QUrl::fromLocalFile(path), title, notOpened);
}

void HelpOpener::tell(const QString& title, const QString& text) const {
    // With no presenter the message is dropped; the caller still returns false.
    if (!alert) return;
    AlertRequest request;
    request.style = AlertRequest::Style::Informational;
    request.title = title;
    request.text = text;
    request.buttons = {QCoreApplication::translate("QNDController", "OK")};
    alert(request);
}
