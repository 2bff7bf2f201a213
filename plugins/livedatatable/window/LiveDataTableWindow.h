#pragma once
// The live table's window: a table view over LiveDataTableModel. Closing it only hides
// it; the plug-in keeps reloading it.
//
// Thread-safety: main thread only.

#include <QWidget>

#include "plugins/livedatatable/LiveDataTable.h"

class LiveDataTableModel;
class QTableView;

class LiveDataTableWindow final : public QWidget, public LiveDataTableView {
    Q_OBJECT

public:
    /// `host` is not owned and outlives the window.
    explicit LiveDataTableWindow(AppPlugInManagerAPI& host, QWidget* parent = nullptr);

    void show() override;
    void kickTable() override;

    LiveDataTableModel& model() const { return *model_; }
    QTableView& channelsTable() const { return *table_; }

private:
    /// Makes the window wide enough to show every column whole, as far as the screen
    /// allows.
    void fitWidthToColumns();

    LiveDataTableModel* model_;
    QTableView* table_;
};
