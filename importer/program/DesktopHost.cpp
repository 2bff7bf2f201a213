/*
 * Answers the importer's requests with Qt's modal dialogs, each of which holds its caller in a
 * nested event loop until the user responds. A cancelled dialog becomes an empty optional, so
 * callers need not know how each dialog reports it.
 */
#include "importer/program/DesktopHost.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "importer/windows/LocationsDialog.h"

namespace qnd::importer {

void DesktopHost::showMessage(const QString& text) {
    QMessageBox::warning(nullptr, QStringLiteral("QNDImporter"), text);
}

void DesktopHost::exitProgram(int code) {
    // The first way out decides the code; a close that follows it changes nothing.
    if (exiting_) return;
    // Set before the exit call and never cleared: after exitProgram(2), a later exitProgram(0)
    // leaves the code at 2.
    exiting_ = true;
    QApplication::exit(code);
}

std::optional<QString> DesktopHost::chooseFolder() {
    const QString folder = QFileDialog::getExistingDirectory(nullptr, QString());
    // Qt reports a cancelled choice as an empty string.
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

std::optional<QString> DesktopHost::chooseFile() {
    // Files of any type are admitted.
    const QString file =
        QFileDialog::getOpenFileName(nullptr, QString(), QString(), QStringLiteral("Any file (*)"));
    if (file.isEmpty()) return std::nullopt;
    return file;
}

std::optional<ImportTargets> DesktopHost::chooseTargets(const ImportTargets& proposed,
                                                        const LocationNames& names) {
    LocationsDialog dialog(proposed, names);
    // The dialog lives only for this call, so its targets are taken out before it is destroyed.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.targets();
}

}  // namespace qnd::importer
