#pragma once
// The custom web pages worker: the user's template folder turned into finished
// pages on a cycle, with the pictures they use, queued for upload.
//
// The cycle. The first comes 125 s after the thread method ran. A cycle with pages
// on and "wait for the next sample" on first waits for weatherSync() (a sample
// stored after the cycle began), polling every 0.1 s and ticking the web gauge
// panel meanwhile; after 600 s it gives up with a log line. Two seconds after the
// wait the next cycle is armed, (period - 10) s later once the program is ready and
// running, else 60 s later, so the period counts from the end of the wait. Then the
// run: the fifteen graph pictures (0.2 s apart), the eighteen gauge pictures, every
// file of the template folder (a page template is expanded, anything else copied),
// and, when a page used the web cam, its pictures once the camera has written them.
// A cycle that comes while a run is still going runs right after it. Without a
// station connected at start-up a cycle ends at once and arms no other: only the
// preferences' local test runs pages then.
//
// The local test writes every file but queues nothing; the preferences hear 0 when
// it starts and 1 when it ends. It is noticed within 0.5 s until the first one,
// within 1 s after.
//
// Every wait is a timer of the clock service, so the thread's event loop stays free
// and tests drive the cycle with a ManualClock.
//
// Thread-safety: the thread method, the cycle and the port messages run on the
// worker's thread (the thread this object lives on; a clock fired elsewhere hands
// its timers over to it). setRunState(), processCustomWebPagesForPrefs(),
// weatherSync(), movieReady(), the web gauge driver's operations and the
// needWebCam queries may be called from any thread.

#include <QMutex>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "publish/UploadWorkers.h"
#include "publish/pages/PageOutput.h"
#include "publish/worker/OwnerTimer.h"
#include "store/DataTypeCode.h"

class PagesHost;
class MacroSource;
class CustomGraphSource;
class PageMacros;
class currentConditionsView;

namespace qnd {
class Clock;
class Defaults;
class Timer;
struct PortMessage;
}  // namespace qnd

/// The passes the pages share with other parts of publishing, and the uploads.
struct PagesCollaborators {
    /// The statistics query tags of a page.
    std::function<void(QString& page)> queryTags;
    /// The character-entity pass of a page.
    std::function<void(QString& page)> entities;
    /// Queues one file for upload (kind 1: the custom pages' account).
    std::function<void(const QString& path, int kind)> ftpThis;
    /// Seconds from the thread's start to its first cycle.
    double firstCycle_s = 125.0;
};

class CustomWebPagesWorker final : public CustomWebPagesThread {
public:
    static constexpr double kNotReadyPeriod_s = 60.0;
    static constexpr double kSyncPoll_s = 0.1;
    static constexpr double kSyncLimit_s = 600.0;
    static constexpr double kAfterSync_s = 2.0;
    static constexpr double kGraphPause_s = 0.2;
    static constexpr double kGaugeTick_s = 0.5;
    static constexpr double kFirstTestCheck_s = 0.5;
    static constexpr double kTestCheck_s = 1.0;
    static constexpr double kTestStart_s = 1.0;
    /// The web cam: the wait when it wrote no picture at all, the polls for a new
    /// one, and the settling after it changed.
    static constexpr double kWebCamMissing_s = 10.0;
    static constexpr double kWebCamPoll_s = 1.0;
    static constexpr int kWebCamPolls = 20;
    static constexpr double kWebCamSettle_s = 5.0;
    /// How long a run waits for the program to answer its web cam request before it
    /// finishes without the camera's pictures.
    static constexpr double kWebCamAnswerLimit_s = 120.0;

    /// The graph pictures, in the order they are drawn: quantity and file.
    struct GraphPicture {
        DataTypeCode code;
        const char* file;
    };
    static const std::array<GraphPicture, 15>& graphPictures();

    /// `customGraphs` may be null (no custom graphs). Everything given must outlive
    /// the worker.
    CustomWebPagesWorker(PagesHost& host, MacroSource& source, CustomGraphSource* customGraphs,
                         qnd::Defaults& defaults, qnd::Clock& clock,
                         PagesCollaborators collaborators);
    ~CustomWebPagesWorker() override;

    void customWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) override;
    void setRunState(bool run) override { run_.store(run); }
    void processCustomWebPagesForPrefs() override { working_for_prefs.store(true); }
    void weatherSync() override { weather_sync_flag.store(true); }
    void movieReady(const QString& moviePath) override;
    GaugeDriver* webGaugeDriver() override;
    QStringList lastPrefsRunFiles() const override;

    /// Whether the pages of the run asked for the web cam's sized pictures.
    bool needWebCam320() const override { return upload320.load(); }
    bool needWebCam640() const override { return upload640.load(); }
    bool needWebCam800() const override { return upload800.load(); }
    bool needWebCam1280() const override { return upload1280.load(); }

private:
    class WebPanelDriver;

    // The cycle, in its order.
    void doProcessing();
    void syncPoll();
    void endSyncWait();
    void afterSyncWait();
    void processCustomWebPages();
    void genGraph(int index);
    void genGaugesAndPages();
    void walkTemplates(const QString& root, const QString& relative);
    /// Each copies one file of the source folder into the output folder; false when
    /// the entry was skipped as no file of the pages (and the reason logged).
    bool copyToTemp(const QString& sourcePath, const QString& name);
    bool copyToTempBinary(const QString& sourcePath, const QString& name);
    /// Logs why a source file was not read; false when it was skipped.
    bool logUnread(const qnd::Status& status, const QString& name);
    void addToUploadList(const QString& name);
    bool sendGenWebCamMessage();
    void handlePortMessage(const qnd::PortMessage& message);
    void webcamComplete();
    void webcamPoll(qint64 firstModified_ms, int polls);
    void webcamCompleteDelayed();
    void finishRun(bool logFinished);

    void checkPrefsTest();
    void clearWorkingForPrefs();
    void drawGauges();
    bool takePendingMovie();
    void log(const QString& text);

    PagesHost& host_;
    MacroSource& source_;
    qnd::Defaults& defaults_;
    qnd::Clock& clock_;
    PagesCollaborators collaborators_;
    PageOutput output_;
    mutable QMutex prefsRunFilesMutex_;
    QStringList prefsRunFiles_;  // guarded by prefsRunFilesMutex_
    std::unique_ptr<PageMacros> macros_;
    std::unique_ptr<WebPanelDriver> panelDriver_;

    qnd::MessagePort* mainPort_ = nullptr;
    qnd::MessagePort* myPort_ = nullptr;

    // Worker thread only.
    qnd::publish::OwnerTimer RunTimer, checkPrefsTestTimer, display_update_timer, stepTimer,
        webCamAnswerTimer;
    bool busy_ = false;          ///< a cycle's wait or run is under way
    bool cyclePending_ = false;  ///< a cycle came during the run: it runs after it
    bool localTest_ = false;     ///< the run under way is the preferences' test
    bool waitingForSync_ = false;
    bool awaitingWebCam_ = false;
    bool webCamCompleteFlag = false;
    bool pagesEnabled_ = false;
    int period_s_ = 900;
    double cycleStart_s_ = 0.0;

    // Set from other threads.
    std::atomic<bool> run_{true};
    std::atomic<bool> working_for_prefs{false};
    std::atomic<bool> weather_sync_flag{false};
    std::atomic<bool> upload320{false}, upload640{false}, upload800{false}, upload1280{false};

    QMutex movieMutex_;
    QString myMoviePath;  // guarded by movieMutex_
};
