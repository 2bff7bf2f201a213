#pragma once
// The boot window: a progress bar and the latest log entry while the program
// starts. It is the log's start-up mirror; the first watchdog kick closes it.
//
// Thread-safety: a widget; main thread only (the log calls it there).

#include <QWidget>

#include "core/controller/ControllerWindows.h"

class QLabel;
class QProgressBar;

class BootWindow final : public QWidget, public BootWindowView {
    Q_OBJECT
public:
    explicit BootWindow(QWidget* parent = nullptr);
    ~BootWindow() override;

    double progressValue() const { return value_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* textField() const { return text_; }

    // BootWindowView
    void bringForward() override;
    /// The bar runs from 0 to `maximum` (log steps are fractions of one).
    void setProgressRange(double maximum) override;

    // LogBootMirror
    void advanceProgress(double step) override;
    void showText(const QString& text) override;
    void close() override;

private:
    QProgressBar* progress_;
    QLabel* text_;
    double value_ = 0.0;
    double maximum_ = 20.0;
};
