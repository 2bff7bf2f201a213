/*
 * Shows the shipped documents and runs the test-data action, working through the collaborators it
 * was given. The two HTML documents share show(), which makes each window at its first use and
 * keeps it for later calls, while the PDF goes to the help opener with one text for a missing file
 * and one for a missing viewer. The test-data action asks twice, works through locations 0 to 2 in
 * turn, tells the user and then quits. Collaborators other than the help opener are tested before
 * they are called, because they may be empty.
 */
#include "core/controller/ControllerDocuments.h"

#include <QCoreApplication>

#include "core/controller/ControllerWindows.h"
#include "platform/CFormat.h"
#include "platform/Paths.h"
#include "store/QNDDataManager.h"

namespace {

// The context string is part of the lookup key: with another context, translations filed under
// QNDController would no longer be found.
QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

}  // namespace

ControllerDocuments::ControllerDocuments(Collaborators with) : with_(std::move(with)) {}

// Defined here because the header only forward-declares DocumentWindowView, and the unique_ptr
// members need the complete type to delete it.
ControllerDocuments::~ControllerDocuments() = default;

QString ControllerDocuments::releaseNotesPath() {
    return qnd::paths::shareDir() + QStringLiteral("/docs/release_note.html");
}

QString ControllerDocuments::licencePath() {
    return qnd::paths::shareDir() + QStringLiteral("/docs/QND_license.html");
}

QString ControllerDocuments::technicalManualPath() {
    return qnd::paths::shareDir() + QStringLiteral("/Documentation/QMD0101-QNDTechnicalManual.pdf");
}

void ControllerDocuments::timedReleaseNotes(bool& installed) {
    if (!installed) return;
    // Cleared before the display, so the notes are tried once: a later call with the same flag
    // returns above, even if the window could not be shown.
    installed = false;
    displayReleaseNotes();
}

void ControllerDocuments::displayReleaseNotes() {
    show(Document::ReleaseNotes);
}

void ControllerDocuments::displayLicense() {
    show(Document::Licence);
}

void ControllerDocuments::show(Document which) {
    const bool notes = which == Document::ReleaseNotes;
    // A reference to the member, so a window made below is kept and the next call shows the
    // document in it again.
    std::unique_ptr<DocumentWindowView>& window = notes ? releaseNotes_ : licence_;
    if (!window && with_.makeWindow)
        window = with_.makeWindow(notes ? tr("Release Notes") : tr("License"));
    const QString path = notes ? releaseNotesPath() : licencePath();
    // A null window and a showDocument that returns false both end at the log line.
    if (window && window->showDocument(path)) return;
    if (with_.log) with_.log(tr("Could not show %1.").arg(path));
}

void ControllerDocuments::displayTechManual() {
    const QString path = technicalManualPath();
    static_cast<void>(with_.help.openDocument(
        path, tr("QND Technical Manual"),
        tr("The QND Technical Manual is not installed: %1 is missing. It comes with the QND2 "
           "distribution.")
            .arg(path),
        tr("No program to show the QND Technical Manual could be started. Open %1 in a PDF "
           "viewer.")
            .arg(path)));
}

void ControllerDocuments::debugGenArchive() {
    const auto log = [this](const QString& line) {
        if (with_.log) with_.log(line);
    };
    const auto ask = [this](AlertRequest::Style style, const QString& title, const QString& text,
                            const QStringList& buttons) {
        AlertRequest request;
        request.style = style;
        request.title = title;
        request.text = text;
        request.buttons = buttons;
        return with_.alert ? with_.alert(request) : AlertAnswer(0);
    };
    const double start = with_.now ? with_.now() : 0.0;
    log(QStringLiteral("Generating test archive."));

    const QStringList yesNo{tr("Yes"), tr("No")};
    // Button 0 is Yes in both questions. The && stops at the first other answer, so the second
    // question appears only after a Yes to the first.
    const bool sure =
        ask(AlertRequest::Style::Critical, tr("Sure you want to generate a test data set?"),
            tr("This will generate data from beginning of 1999 to end of 2004 for each location. "
               "This will create about 200 Megabytes of data and could take a while to run. "
               "\n\nYour locations will be changed to debug locations and you will need to "
               "restart QND at the end of this operation."),
            yesNo)
            .is(0) &&
        ask(AlertRequest::Style::Critical, tr("Are you really sure?"),
            tr("This will change your current locations to debug locations. Your data will "
               "remain intact but you will need to reset the locations.If you do click 'Yes' "
               "then the action will be performed. "),
            yesNo)
            .is(0);
    if (!sure) {
        log(QStringLiteral("User cancelled test archive creation."));
        return;
    }

    log(QStringLiteral("Proceeeding with test archive generation."));
    for (int location = 0; location < 3; ++location) {
        QNDDataManager* dm = with_.dataManager ? with_.dataManager(location) : nullptr;
        if (dm) {
            // The location becomes a debug location, in use, before its months are made.
            dm->setLocationForTest();
            if (with_.generate) with_.generate(*dm);
        }
        log(QStringLiteral("Test archive for location %1 generated.").arg(location + 1));
    }
    const double took = (with_.now ? with_.now() : 0.0) - start;
    // Two decimals: a run of 754.128 seconds is logged as 754.13.
    log(QStringLiteral("QND has finished generating the test data. Took ") +
        qnd::cformat("%.2f", took) + QStringLiteral(" seconds"));
    // The answer is not used: there is one button, and the quit follows whatever comes back.
    ask(AlertRequest::Style::Informational, tr("Debug data created"), tr("Click OK to quit QND. "),
        {tr("OK")});
    if (with_.quit) with_.quit();
}
