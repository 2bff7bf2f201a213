#pragma once
// The print dialog: a check box for each of the six printable history graphs; Print
// prints each ticked graph as a print job of its own (temperature, dew point,
// pressure, rain rate, wind speed, wind direction, in that order), each with the
// platform's print panel, then closes; Cancel only closes. The print settings are
// kept between the jobs and the dialog's uses.
//
// The print panel is a seam: tests hand a chooser that sends each job to a PDF file.
//
// Thread-safety: a widget; main thread only.

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "store/DataTypeCode.h"

class GraphHost;
class QCheckBox;
class QPrinter;

namespace qnd {
class Defaults;
}

class PrintSelectionDialog : public QDialog {
    Q_OBJECT
public:
    /// Sets the printer up for the job of one graph; false: that job is cancelled.
    using PrintPanel = std::function<bool(QPrinter& printer, DataTypeCode code)>;

    /// `host` and `defaults` must outlive the dialog; `now` gives the time printed
    /// in the key; `log` takes a failed job's line.
    PrintSelectionDialog(GraphHost& host, const qnd::Defaults& defaults,
                         std::function<double()> now, std::function<void(const QString&)> log,
                         QWidget* parent = nullptr);
    ~PrintSelectionDialog() override;

    /// The print panel's stand-in; the platform's print dialog when never set.
    void setPrintPanel(PrintPanel panel) { panel_ = std::move(panel); }

    /// The printable graphs in printing order.
    static constexpr std::array<DataTypeCode, 6> kCodes{
        DataType::Temperature, DataType::Dewpoint,  DataType::Pressure,
        DataType::RainRate,    DataType::WindSpeed, DataType::WindDirection};

    /// The check box of the graph at `position` of kCodes.
    QCheckBox* box(int position) const;

    /// doPrint: the ticked graphs, one job each, then the dialog closes.
    void doPrint();
    /// printGraph: one job; false when cancelled or it failed.
    bool printGraph(DataTypeCode code);

private:
    bool showPlatformPanel(QPrinter& printer);

    GraphHost& host_;
    const qnd::Defaults& defaults_;
    std::function<double()> now_;
    std::function<void(const QString&)> log_;
    PrintPanel panel_;
    std::unique_ptr<QPrinter> printer_;
    std::array<QCheckBox*, 6> boxes_{};
};
