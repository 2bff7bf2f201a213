#pragma once
// What the importer asks of the desktop: message boxes, the folder and file choice
// dialogs, the choice of the locations the data goes into, and ending the program. The program ends
// only through `exitProgram` (0 on Quit, 1 to 3 on the refusals of a run), so tests can see every
// way out without ending; after calling it the caller returns at once and does nothing more.
//
// Thread-safety: main thread only.

#include <QString>
#include <optional>

#include "importer/ImportTargets.h"

namespace qnd::importer {

class ImporterHost {
public:
    virtual ~ImporterHost() = default;
    /// A message box the user must acknowledge.
    virtual void showMessage(const QString& text) = 0;
    /// Ends the program with `code` once control is back in the event loop.
    virtual void exitProgram(int code) = 0;
    /// The folder-choice dialog; nothing when cancelled.
    virtual std::optional<QString> chooseFolder() = 0;
    /// The open-file dialog admitting a file of any type; nothing when cancelled.
    virtual std::optional<QString> chooseFile() = 0;
    /// Where the data goes, starting from `proposed`, among QND2's locations `names`;
    /// nothing when cancelled.
    virtual std::optional<ImportTargets> chooseTargets(const ImportTargets& proposed,
                                                       const LocationNames& names) = 0;
};

/// A refusal of the run: the message box, then the exit code.
inline void refuse(ImporterHost& host, const QString& text, int code) {
    host.showMessage(text);
    host.exitProgram(code);
}

}  // namespace qnd::importer
