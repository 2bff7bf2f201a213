#pragma once
// The archive window: a progress bar and a text field showing a station
// archive download.
//
// Thread-safety: a widget; main thread only.

#include <QWidget>

#include "core/stationhost/HistoryDownloadProgress.h"

class QLabel;
class QProgressBar;

class HistoryProgressWindow : public QWidget, public HistoryProgressView {
    Q_OBJECT
public:
    explicit HistoryProgressWindow(QWidget* parent = nullptr);
    ~HistoryProgressWindow() override;

    QProgressBar* progressBar() const { return progress_; }
    QLabel* textField() const { return text_; }

    // HistoryProgressView
    void openProgress(double maximum) override;
    void setProgressValue(double value) override;
    void setProgressText(const QString& text) override;
    void closeProgress() override;

private:
    QProgressBar* progress_;
    QLabel* text_;
};
