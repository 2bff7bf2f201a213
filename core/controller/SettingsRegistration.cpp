/*
 * Turns the settings catalogue into a table of default values and hands it to the defaults store
 * at start-up, after creating the folders that some of those defaults point to.
 * registeredDefaultValues walks the catalogue and takes each value either from the entry's own
 * texts or from computedDefault. Folder creation and computedDefault use the same path helpers, so
 * a registered path and the folder made for it stay in step.
 */
#include "core/controller/SettingsRegistration.h"

#include <string_view>

#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SettingsCatalogue.h"

namespace {

using qnd::setting::Entry;
using qnd::setting::Registration;

// The folder below which the system keeps its working folders.
const QString kApplicationSupport = QStringLiteral("~/Library/Application Support");

QString base() {
    return qnd::paths::expandTilde(kApplicationSupport);
}
QString customWebSavePath() {
    return base() + QStringLiteral("/QNDCustomWeb/");
}
QString mediaPath() {
    return base() + QStringLiteral("/QNDMedia/");
}

// Compares the characters, not the pointers, so equal patterns match even when they are stored at
// different addresses.
bool is(const Entry& entry, const char* pattern) {
    return std::string_view(entry.pattern) == pattern;
}

// The defaults the catalogue leaves to start-up: member `n` of `entry`'s; an invalid
// value for an entry this does not know.
QVariant computedDefault(const Entry& entry, int n) {
    namespace setting = qnd::setting;
    if (is(entry, setting::CustomWebPageSavePath1.pattern())) return customWebSavePath();
    if (is(entry, setting::MediaPath.pattern())) return mediaPath();
    // The integer 0 makes a valid QVariant, so this entry passes the isValid() test in
    // registeredDefaultValues and is registered.
    if (is(entry, setting::buildNumber.pattern())) return 0;
    if (is(entry, setting::wpLocNotes.pattern())) {
        // The %1 inside the text takes the member number: for n = 2 it reads 'Location 2 notes'.
        return QStringLiteral(
                   "<H4> Page Notes</H4>You can enter information about the location in the "
                   "'Location %1 notes' field of the Web pane of QND's Preferences. You can "
                   "use HTML tags and QND macro tokens. Useful items might be a description of "
                   "the location, its latitude and longitude, which direction the web cam is "
                   "facing etc.")
            .arg(n);
    }
    return {};
}

}  // namespace

QVariantMap registeredDefaultValues() {
    QVariantMap table;
    for (const Entry& entry : qnd::setting::catalogue()) {
        const QString pattern = QString::fromLatin1(entry.pattern);
        // Members count from 1 while texts is indexed from 0, so texts must hold at least count
        // items. A family pattern "X%1" with a count of 3 gives the keys X1, X2 and X3 from
        // texts[0] to texts[2]. A count of 0 registers nothing.
        for (int n = 1; n <= entry.registered.count; ++n) {
            const QString key = entry.family ? pattern.arg(n) : pattern;
            if (entry.registered.how == Registration::Text) {
                table.insert(key, QString::fromUtf8(entry.registered.texts[n - 1]));
            } else if (const QVariant value = computedDefault(entry, n); value.isValid()) {
                // An invalid value is left out, so the key stays absent from the table instead of
                // being present with an empty value.
                table.insert(key, value);
            }
        }
    }
    return table;
}

bool registerDefaultSettings(qnd::Defaults& defaults,
                             const std::function<void(const QString&)>& log) {
    // The first the log service hears of a settings file that was set aside.
    if (const qnd::Status opened = defaults.openStatus(); !opened.ok() && log)
        log(opened.message());

    bool allMade = true;
    // A failure is recorded in allMade even when no log function was given, and the remaining
    // folders are still tried.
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
