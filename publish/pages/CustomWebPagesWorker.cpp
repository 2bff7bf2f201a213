/*
 * Renders a station's custom web site on a repeating cycle: graph pictures, gauges, then the
 * user's template folder with its macros expanded, and last the web cam pictures if a page uses
 * them. A run is a chain of short steps, each started by a timer or a port message, so the worker
 * returns to its event loop in between. doProcessing() opens a run, optionally waits for the
 * weather sync, and finishRun() closes it; busy_ is held from one to the other and keeps runs from
 * overlapping. A local test from the preferences takes the same path, but skips the sync wait and
 * queues nothing for upload.
 */
#include "publish/pages/CustomWebPagesWorker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <algorithm>

#include "gauges/panel/GaugeDriver.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/PortMessageIds.h"
#include "platform/QueuedCall.h"
#include "platform/SafeFile.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerHello.h"
#include "publish/pages/PageMacros.h"
#include "publish/pages/PagesHost.h"
#include "publish/worker/WebFolder.h"

Q_LOGGING_CATEGORY(lcPages, "qnd.pages")

namespace {

// The context name is part of the key Qt looks translations up by, so changing it would lose them.
// A text without a translation comes back unchanged.
QString lookUp(const char* key) {
    return QCoreApplication::translate("CustomWebPagesThread", key);
}

/// A file whose name holds one of these anywhere, in any case, is a page template.
bool isTemplateName(const QString& name) {
    // Because the match is on any part of the name, ".htm" also covers "index.html", and
    // "notes.txt.old" is still expanded as a template, while "logo.png" is copied byte for byte.
    static const char* const kMarks[] = {".htm", ".htx",   ".css", ".xml", ".txt",
                                         ".php", ".shtml", ".stm", ".shtm"};
    for (const char* mark : kMarks) {
        if (name.contains(QLatin1String(mark), Qt::CaseInsensitive)) return true;
    }
    return false;
}

qint64 modifiedMs(const QString& path) {
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

}  // namespace

// ---- The web gauge panel's driver ----

class CustomWebPagesWorker::WebPanelDriver final : public GaugeDriver {
public:
    // The panel is stored before the flag, so a tick that sees the flag set also finds the new
    // panel.
    void GaugesThreadThreadMethod(currentConditionsView* panel) override {
        panel_.store(panel);
        can_run.store(true);
    }
    void startUpdate() override { can_run.store(true); }
    void stopUpdate() override { can_run.store(false); }

    /// The panel to tick now, or null.
    currentConditionsView* panelToTick() const { return can_run.load() ? panel_.load() : nullptr; }

private:
    // Both members are atomic so that the driver calls and the worker's tick need no common lock.
    // Nothing is ticked until a panel has been handed over.
    std::atomic<currentConditionsView*> panel_{nullptr};
    std::atomic<bool> can_run{false};
};

// ---- Construction ----

const std::array<CustomWebPagesWorker::GraphPicture, 15>& CustomWebPagesWorker::graphPictures() {
    // genGraph() walks this table in order and ends at its size, so a new picture needs only a row
    // here and the matching array size in the declared type.
    static constexpr std::array<GraphPicture, 15> kGraphs{{
        {DataType::Temperature, "temperature1.jpg"},
        {DataType::Dewpoint, "dewpoint1.jpg"},
        {DataType::WindChill, "windchill1.jpg"},
        {DataType::HeatIndex, "heatindex1.jpg"},
        {DataType::CloudBase, "cloudbase1.jpg"},
        {DataType::Humidity, "rh1.jpg"},
        {DataType::Pressure, "pressure1.jpg"},
        {DataType::RainRate, "precipitation1.jpg"},
        {DataType::RainTotal, "precipitationc1.jpg"},
        {DataType::WindSpeed, "windspeed1.jpg"},
        {DataType::WindDirection, "winddirection1.jpg"},
        {DataType::IndoorTemperature, "tempin1.jpg"},
        {DataType::IndoorHumidity, "rhin1.jpg"},
        {17, "solarrad1.jpg"},
        {18, "uv1.jpg"},
    }};
    return kGraphs;
}

CustomWebPagesWorker::CustomWebPagesWorker(PagesHost& host, MacroSource& source,
                                           CustomGraphSource* customGraphs, qnd::Defaults& defaults,
                                           qnd::Clock& clock, PagesCollaborators collaborators)
    : host_(host),
      source_(source),
      defaults_(defaults),
      clock_(clock),
      collaborators_(std::move(collaborators)),
      output_(QString(), [this](const QString& text) { log(text); }),
      panelDriver_(std::make_unique<WebPanelDriver>()),
      RunTimer(*this, clock),
      checkPrefsTestTimer(*this, clock),
      display_update_timer(*this, clock),
      stepTimer(*this, clock),
      webCamAnswerTimer(*this, clock) {
    PageMacroContext context;
    context.source = &source_;
    context.customGraphs = customGraphs;
    context.defaults = &defaults_;
    context.clock = &clock_;
    // The macros keep the address of output_, not a copy. A run therefore assigns a new value to
    // the same object, and the macros see the new folder without being rebuilt.
    context.output = &output_;
    context.queryTags = collaborators_.queryTags;
    context.entities = collaborators_.entities;
    context.log = [this](const QString& text) { log(text); };
    context.queue = [this](const QString& name) { addToUploadList(name); };
    context.takePendingMovie = [this] { return takePendingMovie(); };
    macros_ = std::make_unique<PageMacros>(std::move(context));
}

// Defined here, where WebPanelDriver is a complete type, as the unique_ptr that owns it requires.
CustomWebPagesWorker::~CustomWebPagesWorker() = default;

// The worker keeps ownership; the pointer is good only as long as the worker lives.
GaugeDriver* CustomWebPagesWorker::webGaugeDriver() {
    return panelDriver_.get();
}

void CustomWebPagesWorker::movieReady(const QString& moviePath) {
    QMutexLocker lock(&movieMutex_);
    myMoviePath = moviePath;
}

// Reading and clearing happen under one lock, so a movie is reported once and one that arrives
// just afterwards is kept for the next call. Several movies announced between two calls count as
// one.
bool CustomWebPagesWorker::takePendingMovie() {
    QMutexLocker lock(&movieMutex_);
    const bool pending = !myMoviePath.isNull();
    myMoviePath = QString();
    return pending;
}

void CustomWebPagesWorker::log(const QString& text) {
    host_.do_log_entry(QStringLiteral("CustomWeb: ") + text);
}

// ---- Thread start ----

void CustomWebPagesWorker::customWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) {
    // The cycle timer is armed for a single shot, and afterSyncWait() arms it again for the next
    // cycle. The other two timers repeat by themselves.
    RunTimer.start(collaborators_.firstCycle_s, 0.0, [this] { doProcessing(); });
    checkPrefsTestTimer.start(kFirstTestCheck_s, kFirstTestCheck_s, [this] { checkPrefsTest(); });
    display_update_timer.start(kGaugeTick_s, kGaugeTick_s, [this] {
        // The weather-sync wait ticks the panel itself, more often.
        if (!waitingForSync_) drawGauges();
    });
    // Both ports are kept for the web cam: the request goes out on mainPort_ and names myPort_ as
    // the place for the answer.
    mainPort_ = mainThreadPort;
    myPort_ = qnd::sayHello(this, mainThreadPort, kCustomWebThreadHello,
                            portMessageSendDeadline(kCustomWebThreadHello),
                            [this](const qnd::PortMessage& message) { handlePortMessage(message); })
                  .port;
}

// ---- One cycle ----

void CustomWebPagesWorker::doProcessing() {
    // The pending mark is a flag and not a count, so however many cycles fall due during one long
    // run, a single one follows it.
    if (busy_) {
        // A run longer than the period: the next cycle follows it at once.
        cyclePending_ = true;
        return;
    }
    // A test asked for while a run goes on is the next run's business, so a run is
    // a test from its start or not at all.
    localTest_ = working_for_prefs.load();
    if (!localTest_ && !host_.get_have_hw_wx()) return;
    // Cleared at the start of the cycle, so that a sync signalled earlier cannot end this cycle's
    // wait at once.
    weather_sync_flag.store(false);
    // The period and the enabled switch are read once and kept, so a preference changed during the
    // sync wait takes effect in the next cycle.
    period_s_ = defaults_.get(qnd::setting::customWebUploadRateMenu);
    pagesEnabled_ = defaults_.getAs<int>(qnd::setting::CustomWebPagesEnabled) != 0;
    cycleStart_s_ = clock_.now();
    RunTimer.cancel();
    busy_ = true;

    if (!localTest_ && pagesEnabled_ && defaults_.get(qnd::setting::CustomWebPagesSync)) {
        log(lookUp("Primed; waiting for weather sync."));
        waitingForSync_ = true;
        stepTimer.start(kSyncPoll_s, kSyncPoll_s, [this] { syncPoll(); });
        return;
    }
    afterSyncWait();
}

// Stands in for the regular gauge tick, which is silent while waitingForSync_ is set. The time
// limit is tested first, so a wait that has run out is logged as such even if the sync has just
// come.
void CustomWebPagesWorker::syncPoll() {
    drawGauges();
    if (clock_.now() - cycleStart_s_ > kSyncLimit_s) {
        log(lookUp("Timed out after 10 minutes waiting - uploading now."));
        endSyncWait();
    } else if (weather_sync_flag.load()) {
        endSyncWait();
    }
}

// Dropping the flag first lets the regular gauge tick draw again during the pause. The step timer
// that ran the poll now carries the single step that follows.
void CustomWebPagesWorker::endSyncWait() {
    waitingForSync_ = false;
    stepTimer.start(kAfterSync_s, 0.0, [this] { afterSyncWait(); });
}

void CustomWebPagesWorker::afterSyncWait() {
    // The next cycle counts from here, however long the run takes.
    const bool ready = host_.IsQNDReady();
    // The period is shortened by 10 seconds and never falls below one: a rate of 300 gives 290, a
    // rate of 5 gives 1. When the program is not ready or run_ is off, the fixed kNotReadyPeriod_s
    // applies instead.
    const double next_s =
        ready && run_.load() ? std::max(1.0, period_s_ - 10.0) : kNotReadyPeriod_s;
    // Armed before the run starts, so it can fire while the run is still going; doProcessing()
    // then finds busy_ set and only marks the cycle as pending.
    RunTimer.start(next_s, 0.0, [this] { doProcessing(); });
    // A local test goes ahead even when the pages are switched off or the program is not ready.
    if ((pagesEnabled_ && ready) || localTest_) {
        processCustomWebPages();
    } else {
        // No run was started, so finishRun() will not come to release the flag; left set, it would
        // turn away every later cycle.
        busy_ = false;
    }
}

// ---- One run ----

void CustomWebPagesWorker::processCustomWebPages() {
    // Made afresh for each run, so a save folder changed in the preferences is picked up here.
    output_ = PageOutput(defaults_.get(qnd::setting::CustomWebPageSavePath1),
                         [this](const QString& text) { log(text); });
    // Expanding the templates gathers which web cam sizes the pages use. It has to start empty, or
    // sizes from the previous run's pages would be fetched again.
    macros_->clearWebCamUse();
    for (std::atomic<bool>* flag : {&upload320, &upload640, &upload800, &upload1280})
        flag->store(false);
    log(lookUp("Processing custom web pages..."));
    genGraph(0);
}

// Draws one picture per call and schedules the next, where a plain loop would hold the thread for
// all 15. Indexes 0 to 14 draw; index 15 moves on to the gauges and pages.
void CustomWebPagesWorker::genGraph(int index) {
    if (index >= static_cast<int>(graphPictures().size())) {
        genGaugesAndPages();
        return;
    }
    const GraphPicture& graph = graphPictures()[static_cast<size_t>(index)];
    const QString file = QString::fromLatin1(graph.file);
    const QByteArray jpeg = host_.webGraphViewDraw(graph.code, 0);
    if (jpeg.isEmpty()) {
        // The page keeps the last picture of that name; never a blank one.
        log(lookUp("Graph picture unavailable, not written: %@")
                .replace(QLatin1String("%@"), file));
    } else {
        static_cast<void>(output_.save(jpeg, file));  // logged by the output folder
    }
    stepTimer.start(kGraphPause_s, 0.0, [this, index] { genGraph(index + 1); });
}

void CustomWebPagesWorker::genGaugesAndPages() {
    log(lookUp("Generating gauges."));
    static_cast<void>(host_.dumpGauges(output_.folder()));  // the host logs its failures

    const QString templates = defaults_.get(qnd::setting::CustomWebPageHTMLPath);
    if (templates.isEmpty()) {
        log(lookUp("***ERROR*** Custom Web pages source path doesn't exist."));
    } else {
        walkTemplates(QDir(templates).absolutePath() + QLatin1Char('/'), QString());
    }
    log(lookUp("Finished parsing."));

    // Known only now, since the macros report it while the templates are being expanded. The sizes
    // are kept in the flags because webcamCompleteDelayed() needs them several timer steps later.
    const WebCamUse use = macros_->webCamUse();
    upload320.store(use.w320);
    upload640.store(use.w640);
    upload800.store(use.w800);
    upload1280.store(use.w1280);
    // When the request went out, its answer or its time limit ends the run; otherwise it ends
    // here. Calling finishRun() on both paths would release busy_ while the web cam steps were
    // still due.
    if (use.any && sendGenWebCamMessage()) return;
    finishRun(true);
}

// The relative path serves for reading and for writing, so the output mirrors the template tree:
// "logo.png" found under "img/" becomes "img/logo.png" in the save folder.
void CustomWebPagesWorker::walkTemplates(const QString& root, const QString& relative) {
    const QFileInfoList entries =
        QDir(root + relative)
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = relative + entry.fileName();
        if (entry.isDir()) {
            // A linked folder may lead back up the tree: its pages are not walked.
            if (!entry.isSymLink()) walkTemplates(root, name + QLatin1Char('/'));
            continue;
        }
        if (name.startsWith(QLatin1Char('.'))) continue;
        // Both copy functions return false only for a file to be left out. A failed save still
        // returns true, so the file goes on to the upload list.
        const bool skipped = isTemplateName(name) ? !copyToTemp(entry.filePath(), name)
                                                  : !copyToTempBinary(entry.filePath(), name);
        // A pipe, a device or an oversize file is no part of the pages; a file that
        // failed to copy is still queued, and its upload says what is missing.
        if (!skipped) addToUploadList(name);
    }
}

// The result is passed on by the copy functions: false leaves the file out, true queues it
// although it could not be read.
bool CustomWebPagesWorker::logUnread(const qnd::Status& status, const QString& name) {
    log(status.message());
    // A pipe, a device or an oversize file was skipped, not failed: its line says why.
    if (status.code() == qnd::Status::Code::InvalidData) return false;
    log(lookUp("***Error*** Couldn't write temporary custom web file. File was: %@")
            .replace(QLatin1String("%@"), output_.pathOf(name)));
    return true;
}

bool CustomWebPagesWorker::copyToTemp(const QString& sourcePath, const QString& name) {
    const qnd::Result<QString> text = PageOutput::readTemplate(sourcePath);
    if (!text.ok()) return logUnread(text.status, name);
    const bool pictureMode = name.contains(QLatin1String(".php"), Qt::CaseInsensitive);
    // Expansion can itself save files and queue uploads through the callbacks in the macro
    // context, so it does more than return text.
    const QString page = macros_->expand(text.value, pictureMode);
    static_cast<void>(output_.save(PageOutput::toAscii(page), name));  // logged
    return true;
}

bool CustomWebPagesWorker::copyToTempBinary(const QString& sourcePath, const QString& name) {
    const qnd::Result<QByteArray> bytes = PageOutput::readCopiedFile(sourcePath);
    if (!bytes.ok()) return logUnread(bytes.status, name);
    static_cast<void>(output_.save(bytes.value, name));  // logged
    return true;
}

void CustomWebPagesWorker::addToUploadList(const QString& name) {
    // The one gate for templates, macro output and web cam pictures alike: a local test, or FTP
    // switched off, queues nothing from any of them.
    if (localTest_ || !defaults_.get(qnd::setting::CustomWebPagesFTPEnabled)) return;
    if (!output_.ensureFolder().ok() || !output_.checkName(name).ok()) return;
    if (collaborators_.ftpThis) collaborators_.ftpThis(output_.pathOf(name), 1);
}

// ---- The web cam ----

bool CustomWebPagesWorker::sendGenWebCamMessage() {
    log(lookUp("Generating web cam picture."));
    // False tells the caller that no request was sent and that it must end the run itself.
    if (!mainPort_ || !myPort_) return false;
    qnd::PortMessage wanted;
    wanted.msgid = kCustomWebVideoFrameWanted;
    wanted.replyPort = myPort_;
    // The flag and the time limit are set before the message is sent, so that even an immediate
    // answer finds the worker waiting for it.
    awaitingWebCam_ = true;
    webCamAnswerTimer.start(kWebCamAnswerLimit_s, 0.0, [this] {
        // Cleared so that an answer arriving after the limit is ignored by webcamComplete() and
        // cannot end a second run.
        awaitingWebCam_ = false;
        log(lookUp("No answer to the web cam request; finishing without its pictures."));
        finishRun(true);
    });
    mainPort_->send(std::move(wanted), portMessageSendDeadline(kCustomWebVideoFrameWanted));
    log(lookUp("Waiting for web cam picture to stabilise."));
    return true;
}

void CustomWebPagesWorker::handlePortMessage(const qnd::PortMessage& message) {
    if (message.msgid == kVideoFrameDone) {
        webcamComplete();
        return;
    }
    qCInfo(lcPages) << "CustomWebPages: Unhandled port message.";
}

void CustomWebPagesWorker::webcamComplete() {
    // A second answer, or one to a request that was given up, changes nothing.
    if (webCamCompleteFlag || !awaitingWebCam_) return;
    // Stays set until webcamCompleteDelayed() has collected the pictures, so a repeated answer
    // cannot start a second chain of polls.
    webCamCompleteFlag = true;
    awaitingWebCam_ = false;
    webCamAnswerTimer.cancel();
    const QString picture = qnd::publish::webFolder(defaults_) + QStringLiteral("/webcam.jpg");
    // With no picture there is no time stamp to compare against, so one fixed wait replaces the
    // polling.
    if (!QFileInfo::exists(picture)) {
        stepTimer.start(kWebCamMissing_s, 0.0, [this] { webcamCompleteDelayed(); });
        return;
    }
    // The time stamp at the moment of the answer is the baseline; a later one means the camera has
    // written the picture again.
    webcamPoll(modifiedMs(picture), 0);
}

void CustomWebPagesWorker::webcamPoll(qint64 firstModified_ms, int polls) {
    const QString picture = qnd::publish::webFolder(defaults_) + QStringLiteral("/webcam.jpg");
    if (modifiedMs(picture) > firstModified_ms) {
        // Rewritten: give the camera time to finish the other sizes.
        stepTimer.start(kWebCamSettle_s, 0.0, [this] { webcamCompleteDelayed(); });
        return;
    }
    // The run goes on even if the picture never changes. With a limit of 3, the checks fall at 0,
    // 1 and 2 intervals, and the pictures are collected after the third, without another check.
    if (polls + 1 >= kWebCamPolls) {
        stepTimer.start(kWebCamPoll_s, 0.0, [this] { webcamCompleteDelayed(); });
        return;
    }
    stepTimer.start(kWebCamPoll_s, 0.0,
                    [this, firstModified_ms, polls] { webcamPoll(firstModified_ms, polls + 1); });
}

void CustomWebPagesWorker::webcamCompleteDelayed() {
    log(lookUp("Getting web cam image files."));
    const QString webFolder = qnd::publish::webFolder(defaults_) + QLatin1Char('/');
    // The plain picture is always taken, the sized ones only if a page of this run used them.
    const struct {
        const char* file;
        bool wanted;
    } pictures[] = {{"webcam.jpg", true},
                    {"webcam320.jpg", upload320.load()},
                    {"webcam640.jpg", upload640.load()},
                    {"webcam800.jpg", upload800.load()},
                    {"webcam1280.jpg", upload1280.load()}};
    for (const auto& p : pictures) {
        if (!p.wanted) continue;
        const QString file = QString::fromLatin1(p.file);
        const qnd::Result<QByteArray> bytes = qnd::safefile::readWhole(webFolder + file);
        // A picture that is missing or empty is passed over without a line, so an empty file never
        // replaces the copy already in the save folder.
        if (!bytes.ok() || bytes.value.isEmpty()) continue;
        static_cast<void>(output_.save(bytes.value, file));  // logged
        addToUploadList(file);
    }
    log(lookUp("Finished processing custom web pages."));
    host_.closeWebcamWindow();
    // Must be reset before the run ends, or the answer to the next run's request would be ignored.
    webCamCompleteFlag = false;
    // The closing line has been logged above, hence false.
    finishRun(false);
}

QStringList CustomWebPagesWorker::lastPrefsRunFiles() const {
    QMutexLocker held(&prefsRunFilesMutex_);
    return prefsRunFiles_;
}

void CustomWebPagesWorker::finishRun(bool logFinished) {
    if (logFinished) log(lookUp("Finished processing custom web pages."));
    if (localTest_) {
        {
            // The list is stored before the host hears that the test is done, so whoever reacts to
            // that news reads this run's files. The lock is released before the host is called.
            QMutexLocker held(&prefsRunFilesMutex_);
            prefsRunFiles_ = output_.written();
        }
        host_.updatePrefsPaneWithCustomWebStatus(1);
        // The request is withdrawn before a pending cycle starts below; otherwise that cycle would
        // read the flag and run as another test.
        clearWorkingForPrefs();
        localTest_ = false;
    }
    busy_ = false;
    // busy_ is already off at this point, since doProcessing() would otherwise only mark itself
    // pending again. The exchange clears the mark before the new cycle begins, so the cycle runs
    // once.
    if (std::exchange(cyclePending_, false)) doProcessing();
}

// ---- The local test and the panel ----

void CustomWebPagesWorker::checkPrefsTest() {
    // During a run the request waits for its end, as it would behind a busy thread.
    if (busy_ || !working_for_prefs.load()) return;
    host_.updatePrefsPaneWithCustomWebStatus(0);
    // Takes over the cycle timer, so the test replaces the next regular cycle; the run it starts
    // arms the timer again.
    RunTimer.start(kTestStart_s, 0.0, [this] { doProcessing(); });
    // The checks stop until clearWorkingForPrefs() restarts them, because the request stays set
    // for the whole test and would otherwise be picked up again before the run begins.
    checkPrefsTestTimer.cancel();
}

void CustomWebPagesWorker::clearWorkingForPrefs() {
    working_for_prefs.store(false);
    checkPrefsTestTimer.start(kTestCheck_s, kTestCheck_s, [this] { checkPrefsTest(); });
}

void CustomWebPagesWorker::drawGauges() {
    // The driver gives null while it is stopped or has no panel yet, and the tick then does
    // nothing.
    if (currentConditionsView* panel = panelDriver_->panelToTick()) host_.webGaugeTick(panel);
}
