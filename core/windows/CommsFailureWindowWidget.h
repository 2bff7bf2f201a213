#pragma once
// The comms-failure window: the loading window with its progress bar and two
// text lines, used to announce that the station has stopped sending data.
//
// Thread-safety: a widget; main thread only.

#include <QWidget>

#include "core/stationhost/StationCommsFailure.h"

class QLabel;
class QProgressBar;

class CommsFailureWindowWidget : public QWidget, public CommsFailureWindow {
    Q_OBJECT
public:
    explicit CommsFailureWindowWidget(QWidget* parent = nullptr);
    ~CommsFailureWindowWidget() override;

    QProgressBar* progressBar() const { return progress_; }
    QLabel* line1() const { return line1_; }
    QLabel* line2() const { return line2_; }

    // CommsFailureWindow
    void showCommsFailure(const QString& line1, const QString& line2) override;
    void hideCommsFailure() override;

private:
    QProgressBar* progress_;
    QLabel* line1_;
    QLabel* line2_;
};
