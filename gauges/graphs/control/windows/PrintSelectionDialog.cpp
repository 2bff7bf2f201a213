/*
 * Builds the column of graph check boxes and turns the ticked ones into print jobs. Print leads to
 * doPrint, which walks the boxes and calls printGraph for each tick; that sets up the shared
 * printer, asks the panel and hands the page to graphprint::printGraphPage. One QPrinter lives as
 * long as the dialog, so choices made for one job are still there for the next.
 */
#include "gauges/graphs/control/windows/PrintSelectionDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "gauges/graphs/control/windows/GraphPagePrint.h"

PrintSelectionDialog::PrintSelectionDialog(GraphHost& host, const qnd::Defaults& defaults,
                                           std::function<double()> now,
                                           std::function<void(const QString&)> log, QWidget* parent)
    : QDialog(parent),
      host_(host),
      defaults_(defaults),
      now_(std::move(now)),
      log_(std::move(log)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setWindowTitle(tr("Print Graphs"));
    const std::array<QString, 6> titles{tr("Temperature"), tr("Dew Point"),  tr("Pressure"),
                                        tr("Rain Rate"),   tr("Wind Speed"), tr("Wind Direction")};
    auto* layout = new QVBoxLayout(this);
    // Box i stands for kCodes[i], so the titles above must keep the order of kCodes.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i] = new QCheckBox(titles[i], this);
        layout->addWidget(boxes_[i]);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* print = buttons->addButton(tr("Print"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    print->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PrintSelectionDialog::doPrint);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

PrintSelectionDialog::~PrintSelectionDialog() = default;

QCheckBox* PrintSelectionDialog::box(int position) const {
    if (position < 0 || position >= static_cast<int>(boxes_.size())) return nullptr;
    return boxes_[static_cast<std::size_t>(position)];
}

void PrintSelectionDialog::doPrint() {
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        // The result is not used: a job that is cancelled or fails does not hold back the later
        // ones, and the dialog still closes.
        if (boxes_[i]->isChecked()) printGraph(kCodes[i]);
    }
    accept();
}

bool PrintSelectionDialog::showPlatformPanel(QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
}

bool PrintSelectionDialog::printGraph(DataTypeCode code) {
    // Set before the panel is asked, so the panel starts out in landscape.
    printer_->setPageOrientation(QPageLayout::Landscape);
    const bool go = panel_ ? panel_(*printer_, code) : showPlatformPanel(*printer_);
    if (!go) return false;
    const qnd::Status printed =
        graphprint::printGraphPage(*printer_, host_, defaults_, code, now_ ? now_() : 0.0);
    if (!printed.ok()) {
        // Only a failed job is logged; a cancelled one has already returned without a line.
        if (log_) log_(printed.message());
        return false;
    }
    return true;
}
