/*
 * Carries a weather fetch from a tool's name to a finished reading. fetchWeather turns the name
 * into a path and starts a TaskWrapper with this object as its client; parse_chunk gathers the
 * bytes, and processFinished turns them into values and flags in reading_ before it calls
 * send_weather_data. The wrapper's stopProcess runs processFinished before it returns, so
 * timedOut_ and output_ must be right before a stop is requested. For an unknown tool no process
 * runs.
 */
#include "core/tools/ToolManagerDataLookup.h"

#include <QCoreApplication>
#include <QStringList>

#include "alerts/MailService.h"
#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/tools/DecoderOutput.h"
#include "core/tools/QNDToolManager.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ToolManagerDataLookup", text);
}

const QString kNoAddress = QStringLiteral("whoops");

}  // namespace

ToolManagerDataLookup& ToolManagerDataLookup::sharedInstance() {
    // Never destroyed: a tool may still report while the process ends.
    static ToolManagerDataLookup* instance = new ToolManagerDataLookup();
    return *instance;
}

ToolManagerDataLookup::ToolManagerDataLookup() = default;

// The timer goes first because its callback holds a bare pointer to this object.
ToolManagerDataLookup::~ToolManagerDataLookup() {
    stopTimer();
    wrapper_.reset();  // ends a running tool without reporting to this half-gone object
}

void ToolManagerDataLookup::setToolManager(QNDToolManager* tools) {
    tools_ = tools;
}
void ToolManagerDataLookup::setTimeBase(TimeBaseManager* timeBase) {
    timeBase_ = timeBase;
}
void ToolManagerDataLookup::setClock(qnd::Clock* clock) {
    clock_ = clock;
}
void ToolManagerDataLookup::setLogManager(LogManager* log) {
    log_ = log;
}
void ToolManagerDataLookup::setMailService(MailService* mail) {
    mail_ = mail;
}

QNDToolManager& ToolManagerDataLookup::tools() const {
    return tools_ ? *tools_ : QNDToolManager::sharedInstance();
}
TimeBaseManager& ToolManagerDataLookup::timeBase() const {
    return timeBase_ ? *timeBase_ : TimeBaseManager::sharedInstance();
}
qnd::Clock& ToolManagerDataLookup::clock() const {
    return clock_ ? *clock_ : qnd::Clock::shared();
}
LogManager& ToolManagerDataLookup::log() const {
    return log_ ? *log_ : LogManager::sharedInstance();
}

void ToolManagerDataLookup::stopTimer() {
    if (timeoutTimer_) timeoutTimer_->cancel();
    timeoutTimer_.reset();
}

void ToolManagerDataLookup::fetchWeather(const QString& address, const QString& toolName) {
    const QString where = address.isEmpty() ? kNoAddress : address;
    const QString name = toolName;

    std::optional<QString> path = tools().getToolPath(name);
    // The tool may be one that was slow to answer its version call before: it gets
    // one more chance now. The event loop turns while it is asked, so what this fetch
    // needs was copied above and the fetch's own state is set only after it.
    if (!path && tools().askLateDecodersAgain(name)) path = tools().getToolPath(name);
    toolName_ = name;
    if (!path) {
        const QString line =
            tr("ERROR: Couldn't find decoder named '%1'. Please re-install QND.").arg(name);
        log().do_log_entry(line);
        QNDLog(line);
        // Say what would work instead: the names the location may be given, and the
        // tools that may still give one.
        QStringList names;
        for (const DecoderTool& tool : tools().decoders()) names.append(tool.decoderName);
        const QStringList late = tools().lateDecoders();
        if (!names.isEmpty()) {
            log().do_log_entry(
                tr("Decoders installed: %1. Choose one for this location in the Preferences.")
                    .arg(names.join(QStringLiteral(", "))));
        } else if (late.isEmpty()) {
            log().do_log_entry(tr("No decoder tools are installed (looked in %1).")
                                   .arg(QNDToolManager::decodersFolder()));
        }
        if (!late.isEmpty()) {
            log().do_log_entry(tr("Not registered yet because they answered their version call "
                                  "late: %1. They will be asked again at the next fetch.")
                                   .arg(late.join(QStringLiteral(", "))));
        }
        // No wrapper will report for this fetch, so the flags are cleared and the notice sent
        // here, before fetchWeather returns.
        clearQuantities();
        timeBase().send_weather_data();
        return;
    }

    if (wrapper_) {
        // Its output so far is delivered as a finished fetch's.
        wrapper_->stopProcess();
        // If this call was reached from the old wrapper's own report, deleting it at once would
        // destroy an object whose stopProcess is still running.
        wrapper_.release()->deleteLater();
    }
    // The wrapper takes the first entry as the program and the others as its arguments, so an
    // address such as "New York" stays one argument, space included.
    wrapper_ = std::make_unique<TaskWrapper>(this, QStringList{*path, QStringLiteral("-W"), where});
    running_ = true;
    // Cleared only now, because stopping the old wrapper above still reads output_ for the old
    // fetch's reading.
    output_.clear();
    stopTimer();
    timedOut_ = false;
    timeoutTimer_ = clock().startTimer(kFetchTimeLimit_s, 0.0, [this] { toolTimedOut(); });
    wrapper_->startProcess();
}

// A block may end in the middle of a line or of a multi-byte character, so bytes are only
// collected here and decoded once the run has ended.
void ToolManagerDataLookup::parse_chunk(const QByteArray& chunk) {
    output_.append(chunk);
}

// The fetch counts as over before send_weather_data is called, so code that runs from there finds
// isRunning false and the new reading in place.
void ToolManagerDataLookup::processFinished() {
    running_ = false;
    stopTimer();
    // A stop on request leaves errorText empty, since the wrapper first stops listening to the
    // process; a failed start or a crash it hears of fills it.
    if (wrapper_ && !wrapper_->errorText().isEmpty()) {
        log().do_log_entry(
            tr("ToolManager: the decoder %1 failed: %2").arg(toolName_, wrapper_->errorText()));
    }
    // The output of an overrun fetch is dropped whole, even when some quantities had been printed.
    if (timedOut_) {
        clearQuantities();
    } else {
        readOutput();
    }
    timeBase().send_weather_data();
}

void ToolManagerDataLookup::clearQuantities() {
    // The values stay as they were; only the flags say they are not this fetch's.
    reading_.got_temperature = false;
    reading_.got_dewpoint = false;
    reading_.got_pressure = false;
    reading_.got_precipitation = false;
    reading_.got_windspeed = false;
    reading_.got_winddirection = false;
    reading_.got_rh = false;
    reading_.got_current_conditions = false;
    reading_.current_conditions.set(tr("N/A"));
}

void ToolManagerDataLookup::readOutput() {
    const QString text = DecoderOutput::removeNewlines(DecoderOutput::decode(output_));
    SampleReading& r = reading_;
    // No label is read for these three, so they are false after each parse.
    r.got_windgust = false;
    r.got_internal_temperature = false;
    r.got_internal_humidity = false;
    r.got_temperature =
        DecoderOutput::decode_float(text, QStringLiteral("OBS.temperature:"), r.temperature_in_C);
    r.got_dewpoint =
        DecoderOutput::decode_float(text, QStringLiteral("OBS.dewpoint:"), r.dewpoint_in_C);
    r.got_pressure =
        DecoderOutput::decode_float(text, QStringLiteral("OBS.pressure:"), r.pressure_in_MB);
    r.got_precipitation = DecoderOutput::decode_float(text, QStringLiteral("OBS.precipitation:"),
                                                      r.precipitation_in_mm);
    r.got_windspeed =
        DecoderOutput::decode_float(text, QStringLiteral("OBS.windspeed:"), r.windspeed_in_KMH);
    r.got_winddirection = DecoderOutput::decode_float(text, QStringLiteral("OBS.winddirection:"),
                                                      r.winddirection_in_degrees);
    // A local string takes the text, so a missing label leads to N/A and not to the previous
    // fetch's conditions.
    QString conditions;
    r.got_current_conditions =
        DecoderOutput::decode_string(text, QStringLiteral("OBS.currentconditions:"), conditions);
    r.current_conditions.set(r.got_current_conditions ? conditions : tr("N/A"));
}

void ToolManagerDataLookup::toolTimedOut() {
    if (!wrapper_) {
        timedOut_ = false;
        return;
    }
    // Set before stopProcess below, which runs processFinished at once; that method reads the flag
    // to choose clearing over parsing.
    timedOut_ = true;
    const QString line =
        tr("ToolManager: Decoder has timed out; terminating it with extreme prejudice.");
    log().do_log_entry(line);
    QNDLog(line);

    qnd::Defaults& defaults = qnd::Defaults::standard();
    // Tools often overrun while the network comes back after a wake-up: no mail then.
    if (!timeBase().isWakeUpTimerRunning() && defaults.get(qnd::setting::sendAdminEmail)) {
        const QString body =
            tr("ToolManager: Possible problem, a decoder has timed out whilst fetching the "
               "weather! If you receive more of these messages please check QND.") +
            QStringLiteral("\n\nTool Name: ") + toolName_;
        const bool sent = mail_ && mail_->sendEmail(tr("QND Admin Alert1"), body,
                                                    defaults.get(qnd::setting::Email1));
        if (sent) log().do_log_entry(tr("ToolManager: Admin alert sent to email address 1."));
    }
    stopTimer();
    // Can hold the thread for about a second: up to 500 ms after the polite request, then up to
    // 500 ms after the kill.
    wrapper_->stopProcess();
    timedOut_ = false;
}

// timedOut_ is not set here, so what the tool had printed is parsed as a normal result. A wrapper
// that has already reported has no client left, and stopping it again sends no second notice.
void ToolManagerDataLookup::killAnyDecoders() {
    stopTimer();
    if (wrapper_) wrapper_->stopProcess();
}
