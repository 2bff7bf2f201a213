/*
 * Shows the driver's channel names in an editable table inside a dialog. The model holds no copy:
 * it reads and writes the driver's own list, so a committed cell edit runs through setData into
 * that list and on to the driver's save. The dialog's buttons therefore carry no data; they only
 * decide what happens to a cell editor that is still open.
 */
#include "drivers/NetLoggerDriver/ChannelNamesSheetNLGR.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "drivers/NetLoggerDriver/NetLoggerDriver.h"

namespace nlgr {

// Binds a reference to the driver's list, so the driver must outlive the model.
ChannelNamesModel::ChannelNamesModel(NetLoggerDriver& driver, QObject* parent)
    : QAbstractTableModel(parent),
      myController(driver),
      channelNamesArray(driver.getChannelNamesArray()) {}

// A table has no child rows, so a valid parent has to report zero.
int ChannelNamesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(channelNamesArray.size());
}

int ChannelNamesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant ChannelNamesModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the list's present size, since the list belongs to the driver and
    // not to the model.
    if (!index.isValid() || index.row() >= channelNamesArray.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return channelNamesArray.at(index.row());
    return {};
}

QVariant ChannelNamesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return NetLoggerDriver::text("Channel Name");
    return section;
}

bool ChannelNamesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= channelNamesArray.size())
        return false;
    // The list is changed before the save, so the save sees the new name, and the views are told
    // last. Text is stored as typed, an empty name included.
    channelNamesArray[index.row()] = value.toString();
    myController.saveChannelNamesArray();
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags ChannelNamesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// The model and the view are children of the dialog and are deleted with it.
ChannelNamesSheetNLGR::ChannelNamesSheetNLGR(NetLoggerDriver& driver, QWidget* parent)
    : QDialog(parent), model_(new ChannelNamesModel(driver, this)) {
    setWindowTitle(NetLoggerDriver::text("Channel Names"));
    myDataBrowserOutlet = new QTableView(this);
    myDataBrowserOutlet->setModel(model_);
    myDataBrowserOutlet->horizontalHeader()->setStretchLastSection(true);
    myDataBrowserOutlet->setEditTriggers(QAbstractItemView::DoubleClicked |
                                         QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::SelectedClicked);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok =
        buttons->addButton(NetLoggerDriver::programText("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(NetLoggerDriver::programText("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(myDataBrowserOutlet);
    layout->addWidget(buttons);
    resize(360, 480);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChannelNamesSheetNLGR::OK);
    connect(buttons, &QDialogButtonBox::rejected, this, &ChannelNamesSheetNLGR::Cancel);
}

void ChannelNamesSheetNLGR::showSheet(QWidget* window) {
    parentWindow = window;
    // Modality has to be set before show(), as Qt does not apply a change to a window already
    // visible.
    setWindowModality(Qt::WindowModal);
    show();
}

void ChannelNamesSheetNLGR::OK() {
    // Moving off the cell commits an edit that is still open.
    myDataBrowserOutlet->setCurrentIndex(QModelIndex());
    accept();
    close();
}

void ChannelNamesSheetNLGR::Cancel() {
    reject();
    close();
}

}  // namespace nlgr
