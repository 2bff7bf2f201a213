#pragma once
// The importer's host on the desktop: real message boxes and file dialogs, and an end
// of the program through the event loop so every window and the child process are
// closed in order.
//
// Thread-safety: main thread only.

#include "importer/ImporterHost.h"

namespace qnd::importer {

class DesktopHost final : public ImporterHost {
public:
    void showMessage(const QString& text) override;
    void exitProgram(int code) override;
    std::optional<QString> chooseFolder() override;
    std::optional<QString> chooseFile() override;
    std::optional<ImportTargets> chooseTargets(const ImportTargets& proposed,
                                               const LocationNames& names) override;

private:
    bool exiting_ = false;
};

}  // namespace qnd::importer
