#pragma once
// The statistics window: the statistics text in a read-only view, a busy
// indicator shown only while a new text is being built, and the Query button that
// opens the query dialog as a sheet on it. The text itself is built on the
// statistics thread (StatsManager, StatsManagerThread); the controller asks for it
// with the request it is given and hands the answer to displayStatsString().
//
// Thread-safety: a widget; main thread only.

#include <QString>
#include <QWidget>
#include <functional>

class QProgressBar;
class QTextBrowser;
class QueryDialog;

namespace qnd {
class Defaults;
}

class StatsWindow : public QWidget {
    Q_OBJECT
public:
    /// `requestStatsString` asks the statistics thread for the text (message 800).
    StatsWindow(std::function<void()> requestStatsString, qnd::Defaults& defaults,
                QWidget* parent = nullptr);
    ~StatsWindow() override;

    /// The query dialog the Query button opens (not owned).
    void setQueryDialog(QueryDialog* dialog) { queryDialog_ = dialog; }

    /// Starts the busy indicator and asks for a new text.
    void doStats();
    /// Replaces the whole text (HTML as the statistics thread sends it) and stops
    /// the busy indicator.
    void displayStatsString(const QString& html);
    /// The Query button: the query dialog as a sheet on this window.
    void query();

    QTextBrowser* textView() const { return statsTextField_; }
    QProgressBar* spinner() const { return spinner_; }
    bool isBusy() const;

protected:
    /// windowShouldClose: notes that the window is closed (StatsWinOpen NO).
    void closeEvent(QCloseEvent* event) override;

private:
    void stopSpinner();

    std::function<void()> requestStatsString_;
    qnd::Defaults& defaults_;
    QTextBrowser* statsTextField_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QueryDialog* queryDialog_ = nullptr;
};
