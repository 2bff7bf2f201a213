#pragma once
// The Help menu's fixed places: the maker's web pages, the support address and the
// user manual's file in the install tree, with the texts of the about box.
//
// Thread-safety: constants and pure functions; any thread.

#include <QString>
#include <QUrl>

enum class HelpLink {
    MakerHome,       ///< the maker's home page
    SitesDirectory,  ///< the directory of users' weather web sites
    Forums,          ///< the user forum
    ProductPage,     ///< the program's page on the maker's site
    ReportProblem,   ///< a new mail to the support address
};

namespace helplinks {

/// The address a help link opens.
QUrl url(HelpLink link);

/// The user manual in the install tree (share/qnd2/Documentation/), an HTML page the
/// desktop's browser shows.
QString manualPath();
/// The about box's credits file in the install tree; its rich text replaces the
/// fixed credits when it exists.
QString creditsPath();
/// The credits shown when there is no credits file.
QString fixedCredits();
/// "Version 2.10 Build 1813".
QString versionLine();

}  // namespace helplinks
