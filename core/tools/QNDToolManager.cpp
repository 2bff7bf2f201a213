/*
 * Finds the decoder executables, asks each for its version and keeps those that answer properly in
 * tools_, while those that ran out of time wait in late_. A place lookup first asks the late ones
 * again, then runs the registered tools one after another and reads their records from a shared
 * temporary file. Because waiting for a tool turns the event loop, other code can call in here
 * halfway; waitingForTool_ is set around such waits so that tools_ keeps its order and length
 * during a lookup. Apart from this, the relauncher process is started and stopped through
 * kickerTask_.
 */
#include "core/tools/QNDToolManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QScopedValueRollback>
#include <QVariantList>

#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "core/tools/ToolRun.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/SettingsCatalogue.h"

namespace {

// The manager is no QObject and so has no tr of its own; the context is given by hand and is part
// of what translations are looked up by.
QString tr(const char* text) {
    return QCoreApplication::translate("QNDToolManager", text);
}

QString seconds(int ms) {
    // Divides by a floating-point number so that fractions survive: 1500 ms gives 1.5, written
    // with the locale's decimal sign.
    return QLocale().toString(ms / 1000.0);
}

}  // namespace

// These keys are the format of the decoder list file; changing one changes the file for whoever
// reads it.
QVariantMap DecoderTool::toDictionary() const {
    return {{QStringLiteral("decoderPath"), decoderPath},
            {QStringLiteral("decoderName"), decoderName},
            {QStringLiteral("decoderVersion"), decoderVersion},
            {QStringLiteral("decoderAuthor"), decoderAuthor},
            {QStringLiteral("decoderComment"), decoderComment}};
}

QNDToolManager& QNDToolManager::sharedInstance() {
    // Never destroyed: a relauncher it started must outlive an abrupt end.
    static QNDToolManager* instance = new QNDToolManager();
    // Registration waits for the tools with the event loop turning; a timer that asks
    // for the manager meanwhile gets the tools registered so far instead of re-entering.
    static bool registrationStarted = false;
    // The flag is set before registering, so a nested call skips this block. Registering inside
    // the initialiser of instance would not do: entering a static's initialisation again from
    // within itself is undefined in C++.
    if (!registrationStarted) {
        registrationStarted = true;
        instance->registerDecoders();
    }
    return *instance;
}

// Defined here and not in the header, as is the destructor, because the header only declares
// QProcess and unique_ptr needs the full type to destroy it.
QNDToolManager::QNDToolManager() = default;

QNDToolManager::~QNDToolManager() {
    if (kickerTask_ && kickerTask_->state() != QProcess::NotRunning) {
        kickerTask_->terminate();
        // Up to a second to end by itself, then the hard stop. The wait after it lets the process
        // be gone before kickerTask_ is destroyed.
        if (!kickerTask_->waitForFinished(1000)) kickerTask_->kill();
        kickerTask_->waitForFinished(1000);
    }
}

void QNDToolManager::setLogManager(LogManager* log) {
    log_ = log;
}

void QNDToolManager::setLookupProgress(LocationLookupProgress* progress) {
    progress_ = progress;
}

void QNDToolManager::setTimeLimits(int version_ms, int lookup_ms) {
    versionLimit_ms_ = version_ms;
    lookupLimit_ms_ = lookup_ms;
}

LogManager& QNDToolManager::log() const {
    // Chosen anew at each call, so a log set later takes effect from the next line on.
    return log_ ? *log_ : LogManager::sharedInstance();
}

QString QNDToolManager::decodersFolder() {
    return qnd::paths::shareDir() + QStringLiteral("/Decoders");
}

QString QNDToolManager::decoderListPath() {
    return qnd::paths::dataFolder() + QStringLiteral("/QNDDecoders.plist");
}

QString QNDToolManager::kickerScriptPath() {
    return qnd::paths::shareDir() + QStringLiteral("/reboot_qnd.py");
}

// ---- Registration ----

void QNDToolManager::registerDecoders() {
    log().do_log_entry(tr("QND ToolManager Version %1.").arg(kVersion));
    // tools_ and late_ are not cleared here, so this is meant to run once per manager; a second
    // run would enter the same tools again.
    const QString folder = decodersFolder();
    QDir dir(folder);
    if (!dir.exists()) {
        log().do_log_entry(tr("No decoder tools: the folder %1 is missing.").arg(folder));
        return;
    }
    const QScopedValueRollback<bool> busy(waitingForTool_, true);
    // Sorted by name: the same order on every start, whatever the file system lists.
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (name.startsWith(u'.')) continue;
        const QFileInfo info(dir.filePath(name));
        // A broken link has no attributes to read; folders are not tools.
        if (!info.exists() || info.isDir()) continue;
        // Files without the execute permission are passed over without a log line, as they are not
        // taken for tools.
        if (!info.isExecutable()) continue;
        const QString path = info.absoluteFilePath();
        // Only lateness is remembered. A tool that was refused or did not start is in neither list
        // afterwards.
        if (registerTool(path) == VersionAnswer::Late) late_.append(path);
    }
}

bool QNDToolManager::askLateDecodersAgain(const QString& wanted) {
    // The waits below turn the event loop; whatever asks meanwhile must not start a
    // second version call of the same tool.
    if (waitingForTool_ || late_.isEmpty()) return false;
    const QScopedValueRollback<bool> busy(waitingForTool_, true);
    bool registered = false;
    // A copy: the list shrinks as tools answer.
    const QStringList paths = late_;
    // The tools are asked in turn and each may use its full limit: three silent ones at the
    // default 10000 ms hold the caller for about 30 seconds.
    for (const QString& path : paths) {
        log().do_log_entry(tr("Asking the decoder %1 again for its version: it did not answer in "
                              "time when last asked.")
                               .arg(path));
        const VersionAnswer answer = registerTool(path);
        // A tool that is late again keeps its place in late_ for the next request; any other
        // answer, a refusal included, takes it off for good.
        if (answer == VersionAnswer::Late) continue;
        late_.removeAll(path);
        if (answer != VersionAnswer::Registered) continue;
        registered = true;
        // registerTool has just appended the tool, so the last entry is the one that answered.
        // With A, B and C late and B wanted, A and B are asked and C stays late.
        if (!wanted.isEmpty() && tools_.constLast().decoderName == wanted) break;
    }
    return registered;
}

QNDToolManager::VersionAnswer QNDToolManager::registerTool(const QString& path) {
    ToolRunRequest request;
    request.program = path;
    request.arguments = {QStringLiteral("-V")};
    request.workingFolder = decodersFolder();
    request.limit_ms = versionLimit_ms_;
    const ToolRunResult run = runToolToEnd(request);
    if (!run.started) {
        log().do_log_entry(tr("Couldn't run the decoder %1: %2").arg(path, run.error));
        return VersionAnswer::NotStarted;
    }
    // Decided before the output is looked at: whatever a stopped tool had already written is not
    // used, unlike in a place lookup.
    if (run.timedOut) {
        log().do_log_entry(
            tr("The decoder %1 did not answer its version call within %2 seconds; it was "
               "stopped and is not registered for now. It will be asked again when a decoder "
               "is next needed.")
                .arg(path, seconds(versionLimit_ms_)));
        return VersionAnswer::Late;
    }

    // Without this step a line break would not end a word, and a version followed by a new line
    // would run together with the next key.
    const QString text = DecoderOutput::removeNewlines(DecoderOutput::decode(run.output));
    int protocol = 0;
    // The result can be ignored: a missing or unreadable number leaves 0, which differs from
    // kProtocolVersion and leads to the refusal below.
    DecoderOutput::decode_int(text, QStringLiteral("protocolversion:"), protocol);
    DecoderTool tool;
    tool.decoderPath = path;
    const bool named =
        DecoderOutput::decode_string(text, QStringLiteral("decodername:"), tool.decoderName) &&
        !tool.decoderName.isEmpty();
    // Author, version and comment are optional; a missing one stays empty and does not hinder
    // registration.
    DecoderOutput::decode_string(text, QStringLiteral("authorname:"), tool.decoderAuthor);
    DecoderOutput::decode_string(text, QStringLiteral("decoderversionnumber:"),
                                 tool.decoderVersion);
    DecoderOutput::decode_string(text, QStringLiteral("decodercomment:"), tool.decoderComment);
    if (protocol != kProtocolVersion || !named) {
        log().do_log_entry(tr("The decoder %1 is not registered: its version reply does not "
                              "give protocol version %2 and a name.")
                               .arg(path)
                               .arg(kProtocolVersion));
        return VersionAnswer::Refused;
    }
    // Names are not checked for duplicates. Both tools are kept, and getToolPath settles which one
    // a name means.
    tools_.append(tool);
    log().do_log_entry(tr("Registered %1").arg(tool.decoderName));
    // Rewritten in full after each registration, so the file also follows when a late tool joins.
    // A failure to write is logged and the tool stays registered.
    writeDecoderList();
    return VersionAnswer::Registered;
}

void QNDToolManager::writeDecoderList() {
    QVariantList list;
    for (const DecoderTool& tool : tools_) list.append(tool.toDictionary());
    const QString path = decoderListPath();
    // The folder is made first because the data folder need not exist yet.
    if (!qnd::paths::makeFolder(QFileInfo(path).absolutePath())) {
        log().do_log_entry(
            tr("Couldn't write the decoder list %1: its folder cannot be made.").arg(path));
        return;
    }
    const qnd::Status written = qnd::writePropertyListFile(path, list);
    if (!written.ok()) {
        log().do_log_entry(tr("Couldn't write the decoder list: %1").arg(written.message()));
    }
}

std::optional<QString> QNDToolManager::getToolPath(const QString& name) const {
    // The first match wins, which is the earlier file name among tools registered at the start;
    // late ones are appended behind them. A tool still waiting in late_ is not found.
    for (const DecoderTool& tool : tools_) {
        if (tool.decoderName == name) return tool.decoderPath;
    }
    return std::nullopt;
}

// ---- Place lookup ----

QList<DecoderPlace> QNDToolManager::getLocationLookup(const QString& place) {
    // Every tool is needed here: one that was late before gets its chance first.
    askLateDecodersAgain();
    // The lookup numbers the tools by their place in the list: a fetch meanwhile
    // must not add one.
    const QScopedValueRollback<bool> busy(waitingForTool_, true);
    // By now the late tools have been asked. That had to happen before the flag was set, since
    // askLateDecodersAgain gives up at once while it is set.
    QList<DecoderPlace> results;
    for (int i = 0; i < tools_.size(); ++i) lookUpWith(i, place, results);
    // Reported even when no tool is registered or all of them failed, so the indicator always gets
    // its end.
    if (progress_) progress_->finishLocationLookupIndicator();
    return results;
}

void QNDToolManager::lookUpWith(int index, const QString& place, QList<DecoderPlace>& results) {
    // A copy: the list does not change during a lookup, but the event loop turns.
    const DecoderTool tool = tools_.at(index);
    log().do_log_entry(tr("Looking up %1 with %2.").arg(place, tool.decoderName));

    const QString tempFolder = qnd::paths::applicationSupport() + QStringLiteral("/QNDTemp");
    if (!qnd::paths::makeFolder(tempFolder)) {
        log().do_log_entry(
            tr("***Error*** Couldn't make directory for temporary files. Path was: %1")
                .arg(tempFolder));
        return;
    }
    const QString lookupFile = tempFolder + QStringLiteral("/lookup.txt");
    {
        // Emptied before each tool, because all tools share this file: if the next one does not
        // start, the records of the previous one must not be read as its own. The block closes the
        // file before the tool runs.
        QFile file(lookupFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            log().do_log_entry(tr("Couldn't create %1 for the place lookup: %2")
                                   .arg(lookupFile, file.errorString()));
            return;
        }
    }

    ToolRunRequest request;
    request.program = tool.decoderPath;
    // The quotation marks are part of the argument itself, as no shell is there to strip them: for
    // Oslo the tool receives six characters.
    request.arguments = {QStringLiteral("-L"), u'"' + place + u'"'};
    request.workingFolder = tempFolder;
    request.outputFile = lookupFile;
    request.limit_ms = lookupLimit_ms_;
    const ToolRunResult run = runToolToEnd(request);
    // Neither failure returns. Reading goes on below with whatever the file holds, which is
    // nothing if the tool never started.
    if (!run.started) {
        log().do_log_entry(tr("Couldn't run the decoder %1: %2").arg(tool.decoderPath, run.error));
    } else if (run.timedOut) {
        log().do_log_entry(tr("The decoder %1 did not finish looking up %2 within %3 seconds; "
                              "it was stopped.")
                               .arg(tool.decoderName, place, seconds(lookupLimit_ms_)));
    }

    QByteArray bytes;
    {
        QFile file(lookupFile);
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    }
    // Counts a tool that failed to start or was stopped as well, since it too is done with.
    if (progress_) progress_->incrementLocationLookupIndicator();

    // Records are read in order; the first incomplete one ends the list. A tool that
    // was stopped at its limit still gives the records it had written completely.
    const QString text = DecoderOutput::removeNewlines(DecoderOutput::decode(bytes));
    QMSearchRange cursor = DecoderOutput::startOfSearch(text);
    for (;;) {
        // A fresh record each time round, appended only once all three texts are found, so a
        // half-filled one is dropped. The three searches share the cursor and therefore expect
        // service, location and url in this order.
        DecoderPlace found;
        if (!DecoderOutput::nextString(text, QStringLiteral("service:"), cursor,
                                       found.serverName) ||
            !DecoderOutput::nextString(text, QStringLiteral("location:"), cursor, found.city) ||
            !DecoderOutput::nextString(text, QStringLiteral("url:"), cursor, found.code)) {
            break;
        }
        found.server = index;
        // Kept with the address because the two together identify a source when the browser
        // compares rows with the stored settings.
        found.decoderName = tool.decoderName;
        results.append(found);
    }
}

// ---- The relauncher ----

bool QNDToolManager::isKickerRunning() const {
    // A process that is still starting counts as running, which keeps a second launch from
    // replacing it.
    return kickerTask_ && kickerTask_->state() != QProcess::NotRunning;
}

void QNDToolManager::launchKicker() {
    if (!qnd::Defaults::standard().get(qnd::setting::kicker)) return;
    if (isKickerRunning()) return;
    log().do_log_entry(tr("Launching kicker"));
    QNDLog(QStringLiteral("Launching QND kicker"));

    // Also disposes of the object of a relauncher that has ended by itself.
    kickerTask_ = std::make_unique<QProcess>();
    const QString script = kickerScriptPath();
    kickerTask_->setProgram(script);
    // The program to start again, and the process whose end the relauncher waits for.
    kickerTask_->setArguments({QCoreApplication::applicationFilePath(), QStringLiteral("--pid"),
                               QString::number(QCoreApplication::applicationPid())});
    kickerTask_->setWorkingDirectory(qnd::paths::shareDir());
    // No pipes: the relauncher outlives an abrupt end of the program and must not
    // write into a pipe nobody reads any more.
    kickerTask_->setStandardInputFile(QProcess::nullDevice());
    kickerTask_->setStandardOutputFile(QProcess::nullDevice());
    kickerTask_->setStandardErrorFile(QProcess::nullDevice());
    kickerTask_->start();
    // Blocks for up to five seconds. On failure the error text is read before the object is
    // dropped, and a later call can try again.
    if (!kickerTask_->waitForStarted(5000)) {
        log().do_log_entry(
            tr("Couldn't start the relauncher %1: %2").arg(script, kickerTask_->errorString()));
        kickerTask_.reset();
    }
}

void QNDToolManager::quitKicker() {
    if (!isKickerRunning()) {
        // The process may have ended on its own; its leftover object is cleared without a log
        // line.
        kickerTask_.reset();
        return;
    }
    log().do_log_entry(tr("Quitting kicker"));
    QNDLog(QStringLiteral("Quitting QND kicker"));
    kickerTask_->terminate();
    // Asks politely first and forces the end after a second, so this call can hold the main thread
    // for about two seconds at the most.
    if (!kickerTask_->waitForFinished(1000)) {
        kickerTask_->kill();
        kickerTask_->waitForFinished(1000);
    }
    kickerTask_.reset();
}
