#pragma once
// The database management window: it tells where the samples are kept and does
// nothing else. Made on first use from the Window menu and kept for the run.
//
// Thread-safety: a widget; main thread only.

#include <QWidget>

#include "core/controller/LaunchedWindow.h"

class QLabel;

class DBManagementWindow final : public QWidget, public LaunchedWindow {
    Q_OBJECT
public:
    /// `dataFolder` is the folder that holds the locations' data.
    explicit DBManagementWindow(const QString& dataFolder, QWidget* parent = nullptr);
    ~DBManagementWindow() override;

    QLabel* description() const { return description_; }

    void bringForward() override;

private:
    QLabel* description_ = nullptr;
};
