#pragma once
// The journal and data export windows (store/windows) as the controller keeps
// them: brought forward from the main window's menu, the journal told when the
// location names change.
//
// Thread-safety: widgets; main thread only.

#include <QString>
#include <functional>
#include <memory>

#include "core/controller/ControllerWindows.h"

class ExportWindow;
class JournalModel;
class JournalWindow;

namespace dataexport {
class DataExporter;
}
namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

class JournalWindowHolder final : public JournalView {
public:
    /// `model`, `defaults` and `clock` must outlive this object.
    JournalWindowHolder(JournalModel& model, qnd::Defaults& defaults, qnd::Clock& clock,
                        std::function<void(const QString&)> viewDate);
    ~JournalWindowHolder() override;

    JournalWindow& window() { return *window_; }

    void bringForward() override;
    void locationsChanged() override;

private:
    qnd::Defaults& defaults_;
    std::unique_ptr<JournalWindow> window_;
};

class ExportWindowHolder final : public DataExportView {
public:
    /// `exporter`, `defaults` and `clock` must outlive this object.
    ExportWindowHolder(dataexport::DataExporter& exporter, qnd::Defaults& defaults,
                       qnd::Clock& clock);
    ~ExportWindowHolder() override;

    ExportWindow& window() { return *window_; }

    /// A window brought forward after it was closed starts again from midnight to now.
    void bringForward() override;
    void setDates(const QString& from, const QString& to) override;

private:
    std::unique_ptr<ExportWindow> window_;
};
