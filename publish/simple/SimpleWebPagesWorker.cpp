/*
 * Drives page generation as a chain of timer callbacks on one thread. doProcessing() re-arms
 * itself and asks for a step, doWebGenAndUpload() decides whether a run starts, and nextPicture()
 * calls itself through a timer until finishRun() closes the run. The event loop handles other
 * calls during the picture pauses, so busy_, set for the whole chain, is what keeps a second run
 * from starting in between.
 */
#include "publish/simple/SimpleWebPagesWorker.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/PortMessageIds.h"
#include "platform/QueuedCall.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerHello.h"
#include "publish/simple/SimplePagesHost.h"
#include "publish/simple/SimpleUploadList.h"

Q_LOGGING_CATEGORY(lcSimplePages, "qnd.simplepages")

namespace {

QString lookUp(const char* key) {
    return QCoreApplication::translate("SimpleWebPages", key);
}

}  // namespace

// pageSet_ reads the template folder from options_, so options_ must stay declared before it in
// the class.
SimpleWebPagesWorker::SimpleWebPagesWorker(SimplePagesHost& host, qnd::Defaults& defaults,
                                           qnd::Clock& clock, Options options)
    : host_(host),
      defaults_(defaults),
      clock_(clock),
      options_(std::move(options)),
      pageSet_(host, defaults, options_.templateFolder),
      RunTimer(*this, clock),
      stepTimer(*this, clock),
      pictureTimer(*this, clock) {}

SimpleWebPagesWorker::~SimpleWebPagesWorker() = default;

int SimpleWebPagesWorker::uploadInterval_min(int menuIndex) {
    // The menu offers entries 0 to 7 only; any other value read from a settings
    // file takes the nearest end of the table rather than reading past it.
    const int last = static_cast<int>(kUploadIntervals_min.size()) - 1;
    // Entry 3 gives 240 minutes; -1 is taken as entry 0 and 9 as entry 7, both 15 minutes.
    return kUploadIntervals_min[static_cast<size_t>(std::clamp(menuIndex, 0, last))];
}

// ---- Thread start and the cycle ----

void SimpleWebPagesWorker::SimpleWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) {
    RunTimer.start(options_.firstCycle_s, [this] { doProcessing(); });
    static_cast<void>(qnd::sayHello(this, mainThreadPort, kSimpleWebThreadHello,
                                    portMessageSendDeadline(kSimpleWebThreadHello),
                                    [this](const qnd::PortMessage& m) { handlePortMessage(m); }));
}

void SimpleWebPagesWorker::handlePortMessage(const qnd::PortMessage& message) {
    qCInfo(lcSimplePages) << "SimpleWebPages: Unhandled port message" << message.msgid;
}

void SimpleWebPagesWorker::doProcessing() {
    RunTimer.cancel();
    // Without a station there is nothing new to show: the cycle ends for good.
    if (!host_.get_have_hw_wx()) return;
    // Armed before the checks below, so a cycle that finds the program not ready or the run state
    // off does nothing, yet the next one still comes.
    RunTimer.start(kCycle_s, [this] { doProcessing(); });
    if (host_.IsQNDReady() && run_.load()) checkForWebUpload();
}

void SimpleWebPagesWorker::checkForWebUpload() {
    // This switch holds back timed runs only; the button requests do not pass through here.
    if (!defaults_.get(qnd::setting::webPageMasterSwitch)) return;
    stepTimer.start(kStepDelay_s, [this] { doWebGenAndUpload(Request::Timed); });
}

void SimpleWebPagesWorker::viewWebPages() {
    qnd::queueCall(this, [this] { doWebGenAndUpload(Request::View); });
}

void SimpleWebPagesWorker::uploadNow() {
    qnd::queueCall(this, [this] { doWebGenAndUpload(Request::Upload); });
}

// ---- One run ----

void SimpleWebPagesWorker::doWebGenAndUpload(Request request) {
    if (busy_) {
        // The minute cycle asks again soon enough; a button is answered after the run.
        if (request != Request::Timed && !pending_.contains(request)) pending_.append(request);
        return;
    }
    uploadAfterRun_ = request != Request::View;
    if (uploadAfterRun_) {
        // With entry 1 (60 minutes), a timed step 59 minutes after the last start returns here and
        // one at 60 runs. The time is stored at the start of the run and even when FTPEnabled is
        // off, so generation keeps to the interval without uploads.
        const double now = clock_.now();
        const double minutes = (now - last_upload_time) / 60.0;
        const int interval = uploadInterval_min(defaults_.get(qnd::setting::FTPUploadRateMenu));
        if (request == Request::Timed && minutes < interval) return;
        last_upload_time = now;
    }

    busy_ = true;
    host_.setGeneratingPages();
    host_.do_log_entry(lookUp("Generating simple web pages."));
    currentStatsString = host_.statsString();
    pageSet_.createMainPage(currentStatsString);
    // The list is fixed here for the run, whereas finishRun() reads the locations in use again for
    // the upload.
    pictures_ = pageSet_.pictures();
    nextPicture(0);
}

void SimpleWebPagesWorker::nextPicture(int index) {
    // An empty list ends the run at once. With location 1 alone there are 10 pictures, so the
    // pauses add up to 2 s and the call with index 10 finishes.
    if (index >= pictures_.size()) {
        finishRun();
        return;
    }
    pageSet_.savePicture(pictures_[index]);
    pictureTimer.start(kPicturePause_s, [this, index] { nextPicture(index + 1); });
}

void SimpleWebPagesWorker::finishRun() {
    currentStatsString.reset();
    pictures_.clear();
    if (uploadAfterRun_ && defaults_.get(qnd::setting::FTPEnabled))
        qnd::publish::queueSimpleUploads(host_, defaults_);
    host_.clearGeneratingPages();
    host_.do_log_entry(lookUp("Finished generating simple web pages."));
    // Must be cleared before the kept request is started, or doWebGenAndUpload() would put it back
    // in pending_ and nothing would run it.
    busy_ = false;
    if (!pending_.isEmpty()) doWebGenAndUpload(pending_.takeFirst());
}
