#pragma once
// The live table: one row per channel the host offers (the station's, then the two
// calculated ones) with its name and the unit it is shown in, value and change over
// the last hour in the user's unit for the channel's quantity, validity and sensor
// error count. Every cell is read from the host when the
// view asks for it; kickTable() makes the view ask again.
//
// Thread-safety: main thread only (the host's channel reads and the view's requests).

#include <QAbstractTableModel>

#include "drivers/api/ChannelType.h"

class AppPlugInManagerAPI;

class LiveDataTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Name = 0, Value, Change, Validity, Errors, ColumnCount };

    /// `host` is not owned and outlives the model.
    explicit LiveDataTableModel(AppPlugInManagerAPI& host, QObject* parent = nullptr);

    /// Reads every row again (the channel count too).
    void kickTable();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    /// Whether a channel of that type has a meaningful change over the last hour:
    /// running totals, short-period gusts, gust directions and counters have none.
    static bool showsChange(ChannelType type);

private:
    QVariant cell(int channel, int column) const;
    /// The unit a channel's value and change are shown in; empty for none.
    QString unitOf(ChannelType type) const;

    AppPlugInManagerAPI& host_;
};
