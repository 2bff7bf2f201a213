/*
 * Turns log calls from several threads into stamped entries written on the main thread. The entry
 * calls choose how an entry is spoken and traced, then either write it at once or queue it; both
 * ways end in writeEntry, which feeds the boot window, the speaker, the log view and the console
 * trace in that order. init and setMyController supply the receivers, and writeEntry skips one
 * that is null.
 */
#include "core/log/LogManager.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <cmath>
#include <exception>

#include "core/log/ConsoleTrace.h"
#include "platform/Defaults.h"
#include "platform/QueuedCall.h"
#include "platform/SettingsCatalogue.h"

namespace {
// The view is cut from the front once it holds more than this...
constexpr qsizetype kMaxLogLength = 50000;
// ...by this much at once, so trimming does not happen at every entry.
constexpr qsizetype kTrimLength = 20000;
constexpr double kBootProgressStep = 0.3;

const char kLocaleKey[] = "ISO_639-1Language_code";

// Without an application object there is no main thread to queue to, so the caller counts as being
// on it and writes directly.
bool isMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
}  // namespace

LogManager& LogManager::sharedInstance() {
    // Never destroyed: entries may still be queued to it while the process ends.
    static LogManager* instance = new LogManager();
    return *instance;
}

// Queued entries run on the thread this object belongs to. If a worker thread makes the first log
// call, the object starts out as the worker's and must be moved, or entries would be written
// there.
LogManager::LogManager() : mainThreadContext_(std::make_unique<QObject>()) {
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        if (mainThreadContext_->thread() != app->thread()) {
            mainThreadContext_->moveToThread(app->thread());
        }
    }
}

LogManager::~LogManager() = default;

void LogManager::init(LogSink* logView, LogBootMirror* bootWin, LogSpeaker* synth) {
    logTextField_ = logView;
    bootWin_ = bootWin;
    synth_ = synth;
    // Mirroring to the boot window starts again with each init, even after an earlier close.
    boot_win_closed_ = false;
}

void LogManager::setMyController(LogClient* controller) {
    controller_ = controller;
}

void LogManager::setClock(qnd::Clock* clock) {
    clock_.store(clock);
}

qnd::Clock& LogManager::clock() const {
    qnd::Clock* c = clock_.load();
    return c ? *c : qnd::Clock::shared();
}

// The leading line break puts each entry on a line of its own; a menu value other than 1 gives the
// 12-hour form.
QString LogManager::stampPattern(int timeUnitsMenu) {
    return timeUnitsMenu == 1 ? QStringLiteral("\n kk:mm:ss dd-MMM-YYYY:  ")
                              : QStringLiteral("\n h:mm:ss a dd-MMM-YYYY:  ");
}

QString LogManager::stampLocaleId() {
    const QString id = QCoreApplication::translate("QND", kLocaleKey);
    // An untranslated key comes back as itself.
    return id == QLatin1String(kLocaleKey) ? QString() : id;
}

void LogManager::do_log_entry(const QString& text) {
    if (handOverToMainThread(text, {})) return;
    writeEntry(text, {});
}

void LogManager::do_log_entry_no_speech(const QString& text) {
    const EntryKind kind{.speak = false};
    if (handOverToMainThread(text, kind)) return;
    writeEntry(text, kind);
}

void LogManager::do_log_entry_and_trace(const QString& text) {
    const EntryKind kind{.alwaysTraced = true};
    if (handOverToMainThread(text, kind)) return;
    writeEntry(text, kind);
}

void LogManager::do_log_entry_web(const QString& text) {
    // The setting is read on the calling thread at the time of the call, so switching it later
    // doesn't affect entries already queued.
    if (!qnd::Defaults::standard().get(qnd::setting::FTPLog)) return;
    do_log_entry(text);
}

void LogManager::doLogEntrySMS(const QString& text) {
    if (!qnd::Defaults::standard().get(qnd::setting::SMSLog)) return;
    do_log_entry(text);
}

void LogManager::closeBootProgressWin() {
    boot_win_closed_ = true;
    if (bootWin_) bootWin_->close();
}

void LogManager::scrollToVisible() {
    if (logTextField_) logTextField_->scrollToEnd();
}

// True means the entry is queued and the caller must not write it too. Text and kind are captured
// by value because the caller may have returned by then; the stamp shows when the entry is
// written, not when it was logged.
bool LogManager::handOverToMainThread(const QString& text, EntryKind kind) {
    if (isMainThread()) return false;
    qnd::queueCall(mainThreadContext_.get(), [this, text, kind] { writeEntry(text, kind); });
    return true;
}

// Both formatters are made together, so testing one is enough. Their locale stays fixed from then
// on, while the 12 or 24-hour choice is read anew for each entry.
QString LogManager::makeStamp() {
    if (!TwelveHourFormatter_) {
        const QString locale = stampLocaleId();
        TwelveHourFormatter_ = std::make_unique<qnd::DateFormatter>(stampPattern(0), locale);
        TwentyFourHourFormatter_ = std::make_unique<qnd::DateFormatter>(stampPattern(1), locale);
    }
    const qnd::DateFormatter& formatter =
        qnd::Defaults::standard().get(qnd::setting::timeUnitsMenu) == 1 ? *TwentyFourHourFormatter_
                                                                        : *TwelveHourFormatter_;
    const double now_s = clock().now();
    QString stamp;
    if (std::isfinite(now_s)) {
        stamp = formatter.format(now_s);
    } else {
        // The stamp stays empty here, so the second message follows as well, and the entry is
        // still written, without a time.
        QNDLog(QStringLiteral("Fatal error in log manager; current_time=0"));
    }
    if (stamp.isEmpty()) QNDLog(QStringLiteral("Fatal error in LogManager; time_str=0"));
    return stamp;
}

void LogManager::writeEntry(const QString& text, EntryKind kind) {
    try {
        const QString stamp = makeStamp();

        if (!boot_win_closed_ && bootWin_) {
            bootWin_->advanceProgress(kBootProgressStep);
            bootWin_->showText(text);
        }

        // A new entry cuts off the one being spoken.
        if (kind.speak && synth_ && controller_ && controller_->canQNDSpeakNow() &&
            qnd::Defaults::standard().get(qnd::setting::OPSpeechCB)) {
            synth_->stop();
            synth_->speak(text);
        }

        if (logTextField_) {
            logTextField_->append(stamp);
            logTextField_->append(text);
            logTextField_->scrollToEnd();
            // During start-up no event loop runs yet to draw a view marked dirty.
            if (controller_ && controller_->areWeBooted()) {
                logTextField_->markDirty();
            } else {
                logTextField_->redrawNow();
            }
        }

        if (kind.alwaysTraced || qnd::Defaults::standard().get(qnd::setting::CopyLogCB))
            QNDLog(text);

        // A view of 50,001 characters shrinks to 30,001, while one of exactly 50,000 is left
        // alone. The cut counts characters, so the oldest entry left may be partial.
        if (logTextField_ && logTextField_->length() > kMaxLogLength) {
            logTextField_->removeFront(kTrimLength);
        }
    } catch (const std::exception& e) {
        // Traced rather than logged, since a new entry could throw again; the steps after the
        // throw are skipped for this entry.
        QNDLog(QStringLiteral("LogManager: Caught exception: ") + QString::fromUtf8(e.what()));
    }
}
