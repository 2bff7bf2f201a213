/*
 * Keeps a map from window id to maker and made window, and a fixed table that says when each
 * window is due and what is logged for it. Requests meet in window(): it returns the kept window,
 * or runs the maker on the main thread and keeps the result. launchStage() and bringForward() both
 * go through it, so the thread rule and the log line hold for them too. The mutex guards the map
 * but is let go while a maker or the log runs. The order of making is recorded, because the
 * destructor undoes it backwards.
 */
#include "core/controller/WindowLaunchers.h"

#include <QCoreApplication>
#include <QThread>
#include <array>

namespace {

// One line of the fixed table. The rows' order matters: launchStage() walks them from the top, so
// among windows of one stage the upper row is made first.
struct Row {
    LaunchedWindowId id;
    const char* name;
    WindowLaunchers::Stage stage;
    const char* logLine;  // null: none
};

using Stage = WindowLaunchers::Stage;

// The journal is made at start-up although it is shown only on demand: the web
// pages' threads ask for it, and it must never be made on one of them.
constexpr std::array kTable{
    Row{LaunchedWindowId::DataViewer, "launchDataViewer", Stage::StartUp, "Loading Data Viewer"},
    Row{LaunchedWindowId::DBManagement, "launchDBManager", Stage::FirstShown,
        "Loading Database management"},
    Row{LaunchedWindowId::DataExport, "launchDataExport", Stage::FirstShown,
        "Loading Data Export Control"},
    Row{LaunchedWindowId::WebDirectory, "launchWebDirectoryDialog", Stage::FirstShown,
        "Loading Web Directory Dialog"},
    Row{LaunchedWindowId::FTPDetails, "launchFTPDetails", Stage::ControllerInit, nullptr},
    Row{LaunchedWindowId::LocationBrowser, "launchLocationBrowser", Stage::ControllerInit, nullptr},
    Row{LaunchedWindowId::RulesTester, "launchRulesTester", Stage::ControllerInit, nullptr},
    Row{LaunchedWindowId::Rules, "launchRules", Stage::ControllerInit, nullptr},
    Row{LaunchedWindowId::ImageViewer, "launchImageViewer", Stage::FirstShown, nullptr},
    Row{LaunchedWindowId::Stats, "launchStats", Stage::StartUp, nullptr},
    Row{LaunchedWindowId::Prefs, "launchPrefs", Stage::StartUp, nullptr},
    Row{LaunchedWindowId::Journal, "getJournal", Stage::StartUp, nullptr},
    Row{LaunchedWindowId::PrintSelection, "print", Stage::FirstShown, nullptr},
    Row{LaunchedWindowId::Log, "showLog", Stage::StartUp, nullptr},
    Row{LaunchedWindowId::WebCam, "launchLiveVideo", Stage::FirstShown, nullptr},
};

// A linear search is enough for so short a table. An id without a row would silently take the data
// viewer's stage, name and log line, so a new id needs its row here.
const Row& rowOf(LaunchedWindowId id) {
    for (const Row& row : kTable) {
        if (row.id == id) return row;
    }
    return kTable.front();  // every id has its row (checked by the tests)
}

}  // namespace

WindowLaunchers::WindowLaunchers(std::function<void(const QString&)> log) : log_(std::move(log)) {}

WindowLaunchers::~WindowLaunchers() {
    // The later windows may hold on to the earlier ones: they go first.
    for (auto it = madeOrder_.rbegin(); it != madeOrder_.rend(); ++it) entries_[*it].made.reset();
}

// An empty maker is refused here, so window() can call what it finds without testing it. A second
// registration leaves the first maker, and a window already made, as they were.
bool WindowLaunchers::add(LaunchedWindowId id, Maker make) {
    if (!make) return false;
    QMutexLocker lock(&mutex_);
    if (entries_.count(id)) return false;
    entries_[id].make = std::move(make);
    return true;
}

bool WindowLaunchers::isRegistered(LaunchedWindowId id) const {
    QMutexLocker lock(&mutex_);
    return entries_.count(id) != 0;
}

bool WindowLaunchers::isMade(LaunchedWindowId id) const {
    QMutexLocker lock(&mutex_);
    const auto it = entries_.find(id);
    return it != entries_.end() && it->second.made;
}

// Without an application object there is no main thread to compare with, and any thread counts as
// the main one.
bool WindowLaunchers::onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

LaunchedWindow* WindowLaunchers::window(LaunchedWindowId id) {
    Maker make;
    {
        QMutexLocker lock(&mutex_);
        const auto it = entries_.find(id);
        if (it == entries_.end()) return nullptr;
        Entry& entry = it->second;
        // The pointer stays owned by the entry and is good until the launchers are destroyed. This
        // test comes before the thread test, so other threads can fetch a window that is already
        // made.
        if (entry.made) return entry.made.get();
        if (!onMainThread()) {
            // The flag is read and set under the lock, so when two threads are refused at once
            // just one of them writes the line. The lock is then freed before the log is called.
            const bool first = !entry.refusedOffThread;
            entry.refusedOffThread = true;
            lock.unlock();
            if (first && log_) {
                log_(QCoreApplication::translate(
                         "QNDController",
                         "***ERROR*** The window of %1 was asked for from another thread "
                         "before start-up made it; it is made on the main thread only.")
                         .arg(nameOf(id)));
            }
            return nullptr;
        }
        // Copied, because the entry may not be touched once the lock is gone.
        make = entry.make;
    }
    // Made outside the lock: a window's maker may ask for another window. A maker
    // that makes none (what it needs is not there yet) is asked again next time.
    std::unique_ptr<LaunchedWindow> made = make();
    if (!made) return nullptr;
    if (const char* line = rowOf(id).logLine; line && log_)
        log_(QCoreApplication::translate("QNDController", line));
    QMutexLocker lock(&mutex_);
    Entry& entry = entries_[id];
    entry.made = std::move(made);
    // Recorded after the maker has returned. If the maker of A asks for B, B is recorded first and
    // A second, so the destructor takes A down before the B it may use.
    madeOrder_.push_back(id);
    return entry.made.get();
}

// Ids with no maker registered give null from window() and are passed over; windows already made
// are left alone, so a stage can be launched again.
void WindowLaunchers::launchStage(Stage stage) {
    for (const Row& row : kTable) {
        if (row.stage == stage) window(row.id);
    }
}

bool WindowLaunchers::bringForward(LaunchedWindowId id) {
    LaunchedWindow* made = window(id);
    if (!made) return false;
    made->bringForward();
    return true;
}

WindowLaunchers::Stage WindowLaunchers::stageOf(LaunchedWindowId id) {
    return rowOf(id).stage;
}

// Gives the untranslated text of the table, while window() logs its translation.
QString WindowLaunchers::logLineOf(LaunchedWindowId id) {
    const char* line = rowOf(id).logLine;
    return line ? QString::fromLatin1(line) : QString();
}

QString WindowLaunchers::nameOf(LaunchedWindowId id) {
    return QString::fromLatin1(rowOf(id).name);
}
