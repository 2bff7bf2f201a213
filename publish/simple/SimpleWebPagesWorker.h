#pragma once
// The simple web pages worker: the built-in page set (SimplePageSet.h) generated
// into the web folder on a minute cycle, and queued for upload when its interval
// has passed.
//
// The cycle. The first comes 150 s after the thread method ran, then one every
// 60 s while a station is connected; a cycle that finds none arms no other, so
// the worker stays idle (the preferences' buttons still work). Once the program
// is ready and running, a cycle with the pages switched on (webPageMasterSwitch)
// asks for a timed step 2 s later. A timed step runs when the interval of
// FTPUploadRateMenu has passed since the last timed run began (the first one
// runs at once); it generates the set and, when FTPEnabled, queues it
// (SimpleUploadList.h).
//
// The preferences' buttons: viewWebPages() generates the set only and leaves the
// interval alone; uploadNow() generates and queues it whatever the interval, and
// starts the interval afresh. Both run on the worker's thread, like the timed
// steps, so only one run is ever under way: a button pressed during a run is kept
// (at most one of each) and runs right after it; a timed step that comes during a
// run is skipped.
//
// One run: the preferences' busy state, "Generating simple web pages.", the
// statistics text held for the run, the pages, then the pictures with a pause of
// 0.2 s after each, then the upload list, the end of the busy state and "Finished
// generating simple web pages.".
//
// Every wait is a timer of the clock service, so the thread's event loop stays free
// and tests drive the cycle with a ManualClock.
//
// Thread-safety: the thread method, the cycle and the runs happen on the worker's
// thread (the thread this object lives on; a clock fired elsewhere hands its
// timers over to it). setRunState(), viewWebPages() and uploadNow() may be called
// from any thread.

#include <QList>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "publish/UploadWorkers.h"
#include "publish/simple/SimplePageSet.h"
#include "publish/worker/OwnerTimer.h"

class SimplePagesHost;

namespace qnd {
class Clock;
class Defaults;
class Timer;
struct PortMessage;
}  // namespace qnd

class SimpleWebPagesWorker final : public SimpleWebPagesThread {
public:
    static constexpr double kCycle_s = 60.0;
    /// From a cycle to its timed step.
    static constexpr double kStepDelay_s = 2.0;
    /// After each picture, so drawing never holds the shared graph view for long.
    static constexpr double kPicturePause_s = 0.2;
    /// Minutes between timed runs, by FTPUploadRateMenu.
    static constexpr std::array<int, 8> kUploadIntervals_min{15, 60, 120, 240, 360, 720, 1440, 15};

    struct Options {
        double firstCycle_s = 150.0;
        /// The built-in template folder, ending with "/".
        QString templateFolder;
    };

    /// Everything given must outlive the worker.
    SimpleWebPagesWorker(SimplePagesHost& host, qnd::Defaults& defaults, qnd::Clock& clock,
                         Options options);
    ~SimpleWebPagesWorker() override;

    void SimpleWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) override;
    void setRunState(bool run) override { run_.store(run); }
    void viewWebPages() override;
    void uploadNow() override;

    /// The interval of a menu entry, in minutes.
    static int uploadInterval_min(int menuIndex);

private:
    enum class Request { Timed, View, Upload };
    void doProcessing();
    void checkForWebUpload();
    void doWebGenAndUpload(Request request);
    void nextPicture(int index);
    void finishRun();
    void handlePortMessage(const qnd::PortMessage& message);

    SimplePagesHost& host_;
    qnd::Defaults& defaults_;
    qnd::Clock& clock_;
    const Options options_;
    qnd::publish::SimplePageSet pageSet_;

    // Worker thread only.
    qnd::publish::OwnerTimer RunTimer, stepTimer, pictureTimer;
    bool busy_ = false;             ///< a run is under way
    bool uploadAfterRun_ = false;   ///< the run under way queues the set when it ends
    QList<Request> pending_;        ///< buttons pressed during the run, in order
    double last_upload_time = 0.0;  ///< when the last timed run began
    std::optional<QString> currentStatsString;
    QList<qnd::publish::SimplePageSet::Picture> pictures_;

    std::atomic<bool> run_{true};
};
