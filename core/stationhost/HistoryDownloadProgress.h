#pragma once
// The progress of a station driver's archive download, as the controller shows
// it: opened for a number of records, advanced record by record (each step is
// also a sign of life for the watchdog, since a long download would otherwise
// look like a hang), closed. The texts are built here; the panel only shows them.
//
// Thread-safety: show, update and close run on the main thread (the host hands
// a driver's calls over). isHistoricalDLInProgress() may be read from any thread.

#include <QString>
#include <atomic>
#include <functional>

/// The panel that shows the download (main thread).
class HistoryProgressView {
public:
    virtual ~HistoryProgressView() = default;
    /// Brings the panel to the front with its bar running from 0 to `maximum`.
    virtual void openProgress(double maximum) = 0;
    virtual void setProgressValue(double value) = 0;
    /// Replaces the text and draws it at once.
    virtual void setProgressText(const QString& text) = 0;
    virtual void closeProgress() = 0;
};

class HistoryDownloadProgress {
public:
    /// The view is not owned (null: nothing shown). `kickWatchdog` runs before
    /// every step.
    HistoryDownloadProgress(HistoryProgressView* view, std::function<void()> kickWatchdog);

    void showHistoricalProgress(double total);
    void updateHistoricalProgress(double done);
    void closeHistoricalProgress();

    bool isHistoricalDLInProgress() const { return historicalDownloadInProgress.load(); }

    /// "Please wait while QND downloads historical data (%i records to download)".
    static QString startText(double total);
    /// "Please wait while QND downloads historical weather data - %i of %i (%.0f%% complete)".
    static QString stepText(double done, double maximum);

private:
    HistoryProgressView* view_;
    std::function<void()> kickWatchdog_;
    double maximum_ = 0.0;
    std::atomic<bool> historicalDownloadInProgress{false};
};
