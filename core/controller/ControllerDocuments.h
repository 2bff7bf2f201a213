#pragma once
// The documents that ship with the program and the test-data action: the release
// notes and the licence (HTML in share/qnd2/docs/) in windows of their own, the
// release notes shown by themselves once after a new build first started, the
// technical manual (a PDF in share/qnd2/Documentation/) opened with the user's
// viewer (a message says where it is when it cannot be), and the action that fills all three
// locations with generated test data after two confirmations and then quits.
//
// Thread-safety: main thread only.

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "core/controller/HelpOpener.h"
#include "core/runtime/ControllerAlerts.h"

class DocumentWindowView;
class QNDDataManager;

class ControllerDocuments {
public:
    enum class Document { ReleaseNotes, Licence };

    struct Collaborators {
        std::function<void(const QString&)> log;
        /// Asks the user and waits for the answer.
        AlertPresenter alert;
        /// A window for a document (null: there is no display).
        std::function<std::unique_ptr<DocumentWindowView>(const QString& title)> makeWindow;
        /// Opens the technical manual as every Help item opens what it names.
        HelpOpener help;
        /// The data manager of a location (0-2); null when it has none.
        std::function<QNDDataManager*(int location)> dataManager;
        /// Fills a location, already made a debug location, with its test data (the data
        /// manager's generateDebugArchive).
        std::function<void(QNDDataManager&)> generate;
        /// The orderly quit.
        std::function<void()> quit;
        /// Seconds, for the time the test data took.
        std::function<double()> now;
    };

    explicit ControllerDocuments(Collaborators with);
    ~ControllerDocuments();

    /// The files, in the install tree.
    static QString releaseNotesPath();
    static QString licencePath();
    static QString technicalManualPath();

    /// The clock service's one-off after the first sample was armed: the release notes
    /// when this is the first start of a new build (`installed`, cleared after).
    void timedReleaseNotes(bool& installed);
    void displayReleaseNotes();
    void displayLicense();
    void displayTechManual();
    /// Two confirmations, then the test data of the three locations, then the quit.
    void debugGenArchive();

private:
    void show(Document which);

    Collaborators with_;
    std::unique_ptr<DocumentWindowView> releaseNotes_;
    std::unique_ptr<DocumentWindowView> licence_;
};
