#pragma once
// Fetches one internet location's current observation with a named decoder tool.
// The tool runs as a child process ("<tool> -W <address>"); its output is collected
// as it comes and, when it ends, read into the lookup's SampleReading. A fetch that
// runs 150 seconds is ended, logged and (outside the wake-up window, when
// sendAdminEmail is YES) reported to the administrator by mail; its reading then
// holds no valid quantity.
//
// A fetch naming a tool nobody registered first has the tool manager ask again the
// tools that were late with their version call (waiting for them as registration
// does), so a tool that was slow once at start-up is used from its next fetch on.
//
// Every fetch, however it ends (the tool's end, its time limit, a tool that cannot
// be found or started), ends with the clock service's send_weather_data, which the
// sampling cycle waits for before it reads get_latest_weather. At most one fetch
// runs: a new one first ends the old one, delivering what it had.
//
// Thread-safety: main thread only. The reading is written only when a fetch ends.

#include <QByteArray>
#include <QString>
#include <memory>

#include "core/readings/StationReadings.h"
#include "core/tools/TaskWrapper.h"
#include "platform/Clock.h"

class LogManager;
class MailService;
class QNDToolManager;
class TimeBaseManager;

class ToolManagerDataLookup final : public TaskWrapperController {
public:
    static constexpr double kFetchTimeLimit_s = 150.0;

    /// The one lookup of the program, created on first use.
    static ToolManagerDataLookup& sharedInstance();

    ToolManagerDataLookup();
    ~ToolManagerDataLookup() override;
    ToolManagerDataLookup(const ToolManagerDataLookup&) = delete;
    ToolManagerDataLookup& operator=(const ToolManagerDataLookup&) = delete;

    // What it works with; each null means the program's shared one.
    void setToolManager(QNDToolManager* tools);
    void setTimeBase(TimeBaseManager* timeBase);
    void setClock(qnd::Clock* clock);
    void setLogManager(LogManager* log);
    /// The mail service for the administrator alert; without one no mail goes out.
    void setMailService(MailService* mail);

    /// Starts a fetch and returns at once. An empty address becomes "whoops".
    void fetchWeather(const QString& address, const QString& toolName);
    /// The reading of the last fetch that ended.
    SampleReading& get_latest_weather() { return reading_; }
    /// Ends the time limit and a running tool, delivering what it had printed.
    void killAnyDecoders();
    /// The action of the time limit.
    void toolTimedOut();

    bool isRunning() const { return running_; }
    const QString& toolName() const { return toolName_; }

    // TaskWrapperController
    void processStarted() override {}
    void parse_chunk(const QByteArray& chunk) override;
    void processFinished() override;

private:
    QNDToolManager& tools() const;
    TimeBaseManager& timeBase() const;
    qnd::Clock& clock() const;
    LogManager& log() const;
    /// Clears what a fetch without an answer cannot vouch for.
    void clearQuantities();
    void readOutput();
    void stopTimer();

    QNDToolManager* tools_ = nullptr;
    TimeBaseManager* timeBase_ = nullptr;
    qnd::Clock* clock_ = nullptr;
    LogManager* log_ = nullptr;
    MailService* mail_ = nullptr;

    SampleReading reading_;
    std::unique_ptr<TaskWrapper> wrapper_;
    QByteArray output_;
    std::shared_ptr<qnd::Timer> timeoutTimer_;
    bool running_ = false;
    QString toolName_;
    bool timedOut_ = false;
};
