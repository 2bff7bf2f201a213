/*
 * Wraps the journal and export windows for the controller. Each holder builds its window in the
 * constructor without showing it, owns it until destruction and shows it in bringForward(). The
 * journal's holder also records that it was opened, while the export's holder looks after the date
 * range.
 */
#include "core/windows/DataToolWindows.h"

#include <QComboBox>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/windows/WindowFrameMemory.h"
#include "store/journal/JournalModel.h"
#include "store/windows/ExportWindow.h"
#include "store/windows/JournalWindow.h"

JournalWindowHolder::JournalWindowHolder(JournalModel& model, qnd::Defaults& defaults,
                                         qnd::Clock& clock,
                                         std::function<void(const QString&)> viewDate)
    : defaults_(defaults) {
    JournalWindow::Hooks hooks;
    hooks.viewDate = std::move(viewDate);
    window_ = std::make_unique<JournalWindow>(model, defaults, clock, std::move(hooks));
    WindowFrameMemory::keep(*window_, QStringLiteral("QNDJournal"), defaults);
}

// Defined here because unique_ptr needs the complete window type to delete it, and the header only
// declares that type.
JournalWindowHolder::~JournalWindowHolder() = default;

void JournalWindowHolder::bringForward() {
    defaults_.set(qnd::setting::JournalWinOpen, true);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void JournalWindowHolder::locationsChanged() {
    window_->refreshLocationNames();
    // An empty menu has the index -1, which becomes 0; an index of 2 stays 2.
    window_->changeJournalLocation(std::max(0, window_->locationMenu()->currentIndex()));
}

ExportWindowHolder::ExportWindowHolder(dataexport::DataExporter& exporter, qnd::Defaults& defaults,
                                       qnd::Clock& clock)
    : window_(std::make_unique<ExportWindow>(exporter, defaults, clock, ExportWindow::Hooks{})) {}

ExportWindowHolder::~ExportWindowHolder() = default;

void ExportWindowHolder::bringForward() {
    // Dates in a window that is already open are kept. On a hidden window this reset overwrites an
    // earlier setDates(), so a caller with its own range must set it after this call.
    if (!window_->isVisible()) {
        window_->setFromDate(QStringLiteral("midnight"));
        window_->setToDate(QStringLiteral("now"));
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ExportWindowHolder::setDates(const QString& from, const QString& to) {
    window_->setFromDate(from);
    window_->setToDate(to);
}
