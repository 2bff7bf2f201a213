#pragma once
// The live table's window: a table view over LiveDataTableModel. Closing it only hides
// it; the plug-in keeps reloading it, and the next start leaves it closed. It keeps its
// place and size from one showing and one run to the next, as the program's windows
// do; the first time it is ever shown it is made wide enough for its columns and
// opens in the middle of the screen.
//
// Thread-safety: main thread only.

#include <QWidget>

#include "plugins/livedatatable/LiveDataTable.h"

class LiveDataTableModel;
class QTableView;

namespace qnd {
class Defaults;
}

class LiveDataTableWindow final : public QWidget, public LiveDataTableView {
    Q_OBJECT

public:
    /// The name its place is kept under.
    static const QString kFrameName;

    /// `host` and `settings` are not owned and outlive the window.
    LiveDataTableWindow(AppPlugInManagerAPI& host, qnd::Defaults& settings,
                        QWidget* parent = nullptr);

    void show() override;
    void kickTable() override;

    LiveDataTableModel& model() const { return *model_; }
    QTableView& channelsTable() const { return *table_; }

protected:
    /// The user's close: recorded, so that the next start leaves the window closed.
    void closeEvent(QCloseEvent* event) override;

private:
    /// Makes the window wide enough to show every column whole, as far as the screen
    /// allows.
    void fitWidthToColumns();

    qnd::Defaults& settings_;
    LiveDataTableModel* model_;
    QTableView* table_;
    /// Whether the next showing sizes the window to its columns: only while it has
    /// no place the user left it at.
    bool fitToColumns_;
};
