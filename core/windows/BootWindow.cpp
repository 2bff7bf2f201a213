/*
 * Shows start-up progress as a bar with a line of text below it. The running total and its maximum
 * are kept as doubles and scaled to whole numbers for the bar, so a maximum of 12.5 becomes 1250.
 */
#include "core/windows/BootWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// The bar counts hundredths, so that fractional steps move it.
constexpr double kScale = 100.0;
}  // namespace

BootWindow::BootWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog), progress_(new QProgressBar(this)), text_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("QND"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(text_);
    text_->setWordWrap(true);
    progress_->setTextVisible(false);
    setProgressRange(maximum_);
    resize(460, 100);
}

BootWindow::~BootWindow() = default;

void BootWindow::bringForward() {
    show();
    raise();
}

void BootWindow::setProgressRange(double maximum) {
    // A negative maximum counts as 0, which Qt draws as a busy bar.
    maximum_ = std::max(0.0, maximum);
    progress_->setRange(0, static_cast<int>(std::lround(maximum_ * kScale)));
    progress_->setValue(static_cast<int>(std::lround(std::min(value_, maximum_) * kScale)));
}

void BootWindow::advanceProgress(double step) {
    // The total may pass the maximum; only the bar is capped, so a larger range set later shows
    // the full sum.
    value_ += step;
    progress_->setValue(static_cast<int>(std::lround(std::min(value_, maximum_) * kScale)));
}

void BootWindow::showText(const QString& text) {
    text_->setText(text);
    // No event loop runs yet during start-up: draw now.
    text_->repaint();
    progress_->repaint();
}

void BootWindow::close() {
    // The total and text survive, and bringForward shows them again.
    hide();
}
