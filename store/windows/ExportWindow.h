#pragma once
// The data export window: the date range typed as text ("midnight" and "now" to
// begin with, shown back as "%H:%M %x"), the eight items to export, the locations
// and the two options (location names, headers), a summary of what an export would
// hold, a preview of the text, and the export to a file the user chooses.
//
// Thread-safety: a widget; main thread only.

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <tuple>

#include "store/export/DataExport.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

class ExportWindow : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        /// The save panel: the chosen path, none when cancelled.
        std::function<std::optional<QString>(QWidget*, const QString& suggestedName)> askSavePath;
        /// An informational alert with "OK".
        std::function<void(QWidget*, const QString& title, const QString& message)> tell;
    };

    /// `exporter`, `defaults` and `clock` must outlive the window.
    ExportWindow(dataexport::DataExporter& exporter, qnd::Defaults& defaults, qnd::Clock& clock,
                 Hooks hooks, QWidget* parent = nullptr);
    ~ExportWindow() override;

    void setFromDate(const QString& text);
    void setToDate(const QString& text);
    /// Rebuilds the summary; its count of samples is made again when the range or the
    /// locations changed since the last count.
    void updateSummary();
    void optionsAction();
    void previewAction();
    void exportAction();

    QLineEdit* fromField() const { return fromField_; }
    QLineEdit* toField() const { return toField_; }
    QCheckBox* itemBox(int item) const { return items_.at(static_cast<size_t>(item)); }
    QComboBox* locationMenu() const { return locationMenu_; }
    QCheckBox* showLocationBox() const { return showLocation_; }
    QCheckBox* showHeaderBox() const { return showHeader_; }
    QPlainTextEdit* summaryView() const { return summary_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPushButton* previewButton() const { return previewButton_; }
    /// The preview window, once shown.
    QPlainTextEdit* previewView() const { return preview_; }

private:
    dataexport::Request request(bool preview) const;
    /// `recount`: count again whatever changed (before a preview or an export).
    void updateSummary(bool recount);
    /// The lines an export of the range to the chosen locations writes.
    int samplesToExport(bool recount);

    dataexport::DataExporter& exporter_;
    qnd::Defaults& defaults_;
    qnd::Clock& clock_;
    Hooks hooks_;
    double fromDate_ = 0.0;
    double toDate_ = 0.0;
    QString fromDateStr_;
    QString toDateStr_;
    /// The range and location entry last counted, and its count.
    std::optional<std::tuple<double, double, int>> counted_;
    int samples_ = 0;
    QLineEdit* fromField_ = nullptr;
    QLineEdit* toField_ = nullptr;
    std::array<QCheckBox*, dataexport::kItemCount> items_{};
    QComboBox* locationMenu_ = nullptr;
    QCheckBox* showLocation_ = nullptr;
    QCheckBox* showHeader_ = nullptr;
    QPlainTextEdit* summary_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;  // a window of its own, owned by this one
};
