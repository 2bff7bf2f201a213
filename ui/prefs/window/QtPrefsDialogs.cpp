/*
 * Builds a fresh message box or file chooser for each request, runs it with exec() and returns the
 * answer as a bool or an optional path. The caller waits for that answer while exec() keeps events
 * flowing in a nested loop. Each dialog takes the current window_ as its parent, so setWindow()
 * has to come first for the modality to have a window to block.
 */
#include "ui/prefs/window/QtPrefsDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace qnd::prefs {
namespace {

QMessageBox::Icon iconFor(bool critical) {
    return critical ? QMessageBox::Critical : QMessageBox::Warning;
}

/// "Sounds (*.wav *.aiff)" for the suffixes "wav" and "aiff"; empty for any file.
QString filterFor(const QStringList& suffixes) {
    // An empty filter leaves the chooser showing files of every type.
    if (suffixes.isEmpty()) return {};
    QStringList patterns;
    for (const QString& suffix : suffixes) {
        // Leading dots are stripped, so "wav" and ".wav" both end up as "*.wav".
        QString bare = suffix;
        while (bare.startsWith(u'.')) bare.remove(0, 1);
        patterns << QStringLiteral("*.") + bare;
    }
    return QObject::tr("Files (%1)").arg(patterns.join(u' '));
}

}  // namespace

bool QtPrefsDialogs::ask(const QString& title, const QString& text, const QString& defaultButton,
                         const QString& alternateButton, bool critical) {
    QMessageBox box(iconFor(critical), title, text, QMessageBox::NoButton, window_);
    box.setWindowModality(Qt::WindowModal);
    QPushButton* yes = box.addButton(defaultButton, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(alternateButton, QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Escape, or closing the box by its title bar, counts as pressing this button, so ask()
    // returns true only when the default button was chosen.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void QtPrefsDialogs::inform(const QString& title, const QString& text, bool critical) {
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Information, title, text,
                    QMessageBox::Ok, window_);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

std::optional<QString> QtPrefsDialogs::chooseFile(const QString& startFolder,
                                                  const QStringList& suffixes) {
    QFileDialog chooser(window_, QString(), startFolder, filterFor(suffixes));
    chooser.setWindowModality(Qt::WindowModal);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    // The second test keeps constFirst() below from being called on an empty list.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    return chooser.selectedFiles().constFirst();
}

std::optional<QString> QtPrefsDialogs::chooseFolder() {
    QFileDialog chooser(window_);
    chooser.setWindowModality(Qt::WindowModal);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly, true);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    return chooser.selectedFiles().constFirst();
}

}  // namespace qnd::prefs
