#pragma once
// The sheet that renames the driver's channels: one row per name the user can
// change, edited in place. Every edit goes straight into the driver's names and
// its names file, so "Cancel" only closes the sheet; what was edited stays.
//
// Thread-safety: a widget; main thread only.

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <QStringList>

class NetLoggerDriver;
class QTableView;

namespace nlgr {

/// The driver's names array as a one-column table; an edit replaces the entry
/// and saves the file.
class ChannelNamesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ChannelNamesModel(NetLoggerDriver& driver, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    NetLoggerDriver& myController;
    QStringList& channelNamesArray;
};

class ChannelNamesSheetNLGR : public QDialog {
    Q_OBJECT
public:
    ChannelNamesSheetNLGR(NetLoggerDriver& driver, QWidget* parent = nullptr);

    /// Shows the sheet on the window it belongs to.
    void showSheet(QWidget* window);
    /// Commits an edit in progress, then closes.
    void OK();
    /// Closes; edits already made stay.
    void Cancel();

    QTableView* myDataBrowserOutlet = nullptr;
    ChannelNamesModel* model() const { return model_; }

private:
    ChannelNamesModel* model_;
    QPointer<QWidget> parentWindow;
};

}  // namespace nlgr
