/*
 * Turns the open, step and close calls of a download into calls on the view and builds the texts
 * it shows. The total given at opening is kept in maximum_ for the later steps, so
 * showHistoricalProgress() has to come before them. The flag for a running download is kept with
 * or without a view.
 */
#include "core/stationhost/HistoryDownloadProgress.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/CFormat.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("HistoryDownloadProgress", text);
}

/// A count as the download texts show it: truncated toward zero.
QString wholeNumber(double value) {
    // NaN and the infinities have no int value, so they are shown as 0.
    if (!std::isfinite(value)) return QStringLiteral("0");
    const double whole = std::trunc(value);
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    // Clamped before the cast, which is undefined for a value outside the int range: 3e9 shows as
    // 2147483647.
    return QString::number(static_cast<int>(std::clamp(whole, kMin, kMax)));
}

/// Replaces the first occurrence of a conversion in a looked-up text. The text is
/// never used as a format itself.
void fill(QString& text, QLatin1String conversion, const QString& value) {
    const qsizetype at = text.indexOf(conversion);
    if (at >= 0) text.replace(at, conversion.size(), value);
}

}  // namespace

HistoryDownloadProgress::HistoryDownloadProgress(HistoryProgressView* view,
                                                 std::function<void()> kickWatchdog)
    : view_(view), kickWatchdog_(std::move(kickWatchdog)) {}

QString HistoryDownloadProgress::startText(double total) {
    QString text = tr("Please wait while QND downloads historical data (%i records to download)");
    fill(text, QLatin1String("%i"), wholeNumber(total));
    return text;
}

QString HistoryDownloadProgress::stepText(double done, double maximum) {
    QString text =
        tr("Please wait while QND downloads historical weather data - %i of %i (%.0f%% complete)");
    // Each call replaces the first %i still left, so the order matters: done fills the first
    // place, maximum the second.
    fill(text, QLatin1String("%i"), wholeNumber(done));
    fill(text, QLatin1String("%i"), wholeNumber(maximum));
    // A total of 0 gives 0 percent instead of a division by zero.
    const double percent = maximum != 0.0 ? done / maximum * 100.0 : 0.0;
    fill(text, QLatin1String("%.0f"), qnd::cformat("%.0f", std::isfinite(percent) ? percent : 0.0));
    text.replace(QLatin1String("%%"), QLatin1String("%"));
    return text;
}

void HistoryDownloadProgress::showHistoricalProgress(double total) {
    maximum_ = total;
    historicalDownloadInProgress.store(true);
    if (!view_) return;
    view_->openProgress(total);
    view_->setProgressText(startText(total));
}

void HistoryDownloadProgress::updateHistoricalProgress(double done) {
    // Comes before the test for a view, so a download that shows nothing still keeps the watchdog
    // quiet.
    if (kickWatchdog_) kickWatchdog_();
    if (!view_) return;
    view_->setProgressValue(done);
    view_->setProgressText(stepText(done, maximum_));
}

void HistoryDownloadProgress::closeHistoricalProgress() {
    if (view_) view_->closeProgress();
    historicalDownloadInProgress.store(false);
}
