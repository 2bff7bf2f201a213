#pragma once
// The data viewer's window: the day's table (DataViewerModel) with a date picker,
// the export button, the alternating-rows and grid check boxes, a busy indicator
// and the status text. It opens 900 x 480; the program keeps its frame from one start
// to the next.
//
// Thread-safety: a widget; main thread only.

#include <QWidget>
#include <functional>

#include "store/viewer/DataViewerModel.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

class DataViewerWindow : public QWidget {
    Q_OBJECT
public:
    /// `exportDay` opens the export window for the shown day: the sample indexes of
    /// its start and of one day later.
    DataViewerWindow(QNDDataManager& dm, DataViewerModel::Hooks hooks,
                     std::function<void(int from, int to)> exportDay, QWidget* parent = nullptr);
    ~DataViewerWindow() override;

    DataViewerModel& model() { return *model_; }
    QTableView* table() const { return table_; }
    QDateTimeEdit* datePicker() const { return datePicker_; }
    QLabel* statusLabel() const { return status_; }
    QProgressBar* spinner() const { return spinner_; }
    QPushButton* exportButton() const { return export_; }
    QCheckBox* alternatingBox() const { return alternating_; }
    QCheckBox* gridBox() const { return grid_; }

    /// Refreshes the table and the picker (the model's forceUpdate).
    void forceUpdate();
    void disable();
    void enable();

protected:
    void changeEvent(QEvent* event) override;

private:
    void dateAction();
    void showStatus();
    void syncPicker();

    DataViewerModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QDateTimeEdit* datePicker_ = nullptr;
    QPushButton* export_ = nullptr;
    QCheckBox* alternating_ = nullptr;
    QCheckBox* grid_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QLabel* status_ = nullptr;
    std::function<void(int, int)> exportDay_;
};
