#pragma once
// The quit window: a running progress bar and "QND is quitting..." while the
// program shuts down in order.
//
// Thread-safety: a widget; main thread only.

#include <QWidget>

#include "core/controller/ControllerWindows.h"

class QLabel;
class QProgressBar;

class QuitWindow final : public QWidget, public QuitWindowView {
    Q_OBJECT
public:
    explicit QuitWindow(QWidget* parent = nullptr);
    ~QuitWindow() override;

    /// Centres the window, brings it to the front and draws the text at once.
    void showQuitting() override;

    QLabel* textField() const { return text_; }
    QProgressBar* progressBar() const { return progress_; }

private:
    QProgressBar* progress_;
    QLabel* text_;
};
