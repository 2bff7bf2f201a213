#pragma once
// The data viewer's table: one row per stored station reading of one day of the
// station's location, one column per quantity (DataViewerColumns.h), shown in the
// user's units. A cell edited by the user is brought back to stored units; an edit
// closer to the stored value than the column's smallest change is ignored; dew point
// and wind chill are recomputed from the edited minute, and the whole minute (its
// extras and rain and evapotranspiration totals too) is written back through the
// data manager, which saves its month. An edit the data manager refuses is undone
// and said in the status text.
//
// While disabled (waiting for the station's history) every cell is empty, edits are
// ignored and the shown day is today.
//
// Time comes from the clock service (qnd::Clock::shared()).
//
// Thread-safety: main thread only. The data manager takes its own monitor for each
// read and for the edit.

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <functional>
#include <vector>

#include "store/DMSample.h"
#include "store/DataTypeCode.h"

class QNDDataManager;
struct ViewerColumn;

class DataViewerModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Hooks {
        /// The console trace lines of an edit.
        std::function<void(const QString&)> trace;
        /// Asks for every display to be redrawn after an edit was saved.
        std::function<void()> redrawAll;
        /// The unit text of a quantity code in the user's units, named in the
        /// column headers; empty: the headers name no unit.
        std::function<QString(DataTypeCode)> unitsText;
    };

    DataViewerModel(QNDDataManager& dm, Hooks hooks, QObject* parent = nullptr);

    // ---- the day ----

    /// Loads the rows of the day of `date` (seconds since 1970); a date after now
    /// changes nothing.
    void setDay(double date);
    /// The picked day, as the date picker should show it.
    double shownDate() const { return shownDate_; }
    /// The date of the newest stored minute: the latest day the picker allows.
    double latestDate() const;
    /// The sample index of the start of the shown day (for the export window).
    int dayStartIndex() const { return dayStartIndex_; }
    /// Refreshes: the shown day is reloaded when it is today (or while disabled),
    /// the status text follows the disabled state, and the table is reloaded.
    void forceUpdate();

    // ---- waiting for the station's history ----

    void disable();
    void enable();
    bool isDisabled() const { return disabled_; }

    // ---- status ----

    QString statusText() const { return status_; }
    bool isBusy() const { return busy_; }

    /// The sample index of a row, -1 when there is no such row.
    int sampleIndexOfRow(int row) const;
    /// The column identifier shown in a table column.
    static int identifierOfColumn(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    /// The status text or the busy state changed.
    void statusChanged();

private:
    struct Row {
        int index = -1;
        float hourOfDay = 0.0f;
        SampleRecord record;
    };

    static double now();
    static QDate localDate(double date);
    void loadDay(double date);
    void reloadRows();
    void setStatus(const QString& text, bool busy);
    QVariant cellValue(const Row& row, const ViewerColumn& column) const;
    /// The value typed into a cell as a number, in the user's units.
    static bool readEntered(const QVariant& value, float& out);
    bool edit(int rowNumber, const ViewerColumn& column, float entered);

    QNDDataManager& dm_;
    Hooks hooks_;
    std::vector<Row> rows_;
    double shownDate_ = 0.0;
    int dayStartIndex_ = 0;
    bool disabled_ = false;
    QString status_;
    bool busy_ = false;
};
