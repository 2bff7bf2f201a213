/*
 * Shows a download's progress as a bar with text below. openProgress() sets the range that later
 * values are held to, so it comes first; closing only hides the window, which can be opened again.
 */
#include "core/windows/HistoryProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
/// A bar position: whole records, held inside the bar's integer range.
int barValue(double value) {
    // NaN and both infinities become 0, not the top of the range.
    if (!std::isfinite(value)) return 0;
    constexpr double kMax = std::numeric_limits<int>::max();
    // Clamping comes before the cast, as converting an out-of-range double to int is undefined:
    // 12.9 gives 12, -3 gives 0, 3e9 gives 2147483647.
    return static_cast<int>(std::clamp(std::trunc(value), 0.0, kMax));
}
}  // namespace

HistoryProgressWindow::HistoryProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog), progress_(new QProgressBar(this)), text_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("QND"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(text_);
    text_->setWordWrap(true);
    resize(460, 100);
}

HistoryProgressWindow::~HistoryProgressWindow() = default;

void HistoryProgressWindow::openProgress(double maximum) {
    progress_->setRange(0, barValue(maximum));
    progress_->setValue(0);
    show();
    raise();
}

void HistoryProgressWindow::setProgressValue(double value) {
    // QProgressBar ignores a value above its maximum, so a surplus is cut to a full bar.
    progress_->setValue(std::min(barValue(value), progress_->maximum()));
    progress_->repaint();
}

void HistoryProgressWindow::setProgressText(const QString& text) {
    text_->setText(text);
    text_->repaint();
}

void HistoryProgressWindow::closeProgress() {
    hide();
}
