/*
 * Supplies the addresses, file paths and texts behind the Help menu and the about box. Nothing is
 * opened or checked here: a path is returned whether or not its file exists.
 */
#include "core/controller/HelpLinks.h"

#include <QCoreApplication>

#include "platform/CFormat.h"
#include "platform/Paths.h"
#include "platform/ProgramVersion.h"

namespace helplinks {

QUrl url(HelpLink link) {
    switch (link) {
        case HelpLink::MakerHome:
            return QUrl(QStringLiteral("https://www.quillmoor.example/"));
        case HelpLink::SitesDirectory:
            return QUrl(QStringLiteral("https://www.quillmoor.example/qnd/directory/"));
        case HelpLink::Forums:
            return QUrl(QStringLiteral("https://forums.quillmoor.example/"));
        case HelpLink::ProductPage:
            return QUrl(QStringLiteral("https://www.quillmoor.example/qnd/"));
        case HelpLink::ReportProblem:
            return QUrl(QStringLiteral("mailto:support@quillmoor.example?subject=QND2%20problem"));
    }
    // Reached only by a value outside the enumeration; the empty address is not valid.
    return {};
}

QString manualPath() {
    return qnd::paths::shareDir() + QStringLiteral("/Documentation/QMD0100-QNDUserManual.html");
}

QString creditsPath() {
    return qnd::paths::shareDir() + QStringLiteral("/credits.html");
}

QString fixedCredits() {
    // The source text is also the lookup key for translations, so a changed word here loses its
    // translation until the table follows.
    return QCoreApplication::translate(
        "QNDController",
        "Quillmoor Nimbus Desk: weather station software by Quillmoor.\n"
        "Thanks to everyone who reported problems and tried the early versions.");
}

// Two decimals are always written, so a version of 2.1 reads 2.10.
QString versionLine() {
    return QCoreApplication::translate("QNDController", "Version %1 Build %2")
        .arg(qnd::cformat("%.2f", qnd::program::kVersion))
        .arg(qnd::program::kBuild);
}

}  // namespace helplinks
