#pragma once
// The controller's comms-failure state. While the station's data are stale it
// shows the failure window (once per failure), opens the user's chosen file
// (once per failure), plays the failure sound now and then, and halts the
// sampling clock and the upload threads; when fresh data come back it restarts
// them and hides the window.
//
// Settings, read at every stale refresh: CFUserItemCB / CFUserItemPath (the file
// to open), CFPlaySoundCB / CFSoundFilePath / CFSoundRepeatInSecs (the sound and
// the count-down between replays; the count-down drops by 2 per stale refresh).
//
// Thread-safety: setHWCommsFail() and clearHWCommsFail() are called on the
// station driver thread at every refresh. Their decisions are taken there, under
// this object's mutex; the window, the file, the sound, the run states and the
// log entries are handed to the main thread without waiting. The window and the
// services are only ever called on the main thread.

#include <QMutex>
#include <QString>
#include <functional>
#include <vector>

#include "core/runtime/MainThreadHandOff.h"

namespace qnd {
class Defaults;
}

/// The window that announces a comms failure (main thread).
class CommsFailureWindow {
public:
    virtual ~CommsFailureWindow() = default;
    /// Centres the window and brings it to the front as the key window, hides its
    /// progress bar and shows the two lines, drawn at once.
    virtual void showCommsFailure(const QString& line1, const QString& line2) = 0;
    /// Empties the second line and hides the window.
    virtual void hideCommsFailure() = 0;
};

/// What a comms failure sets off besides its window (main thread).
class CommsFailureServices {
public:
    virtual ~CommsFailureServices() = default;
    /// Opens the file with its default application, leaving that in the background.
    virtual void openUserItem(const QString& path) = 0;
    /// Stops the failure sound if it plays, then loads the file and plays it; a
    /// file that cannot be loaded plays nothing.
    virtual void playFailureSound(const QString& path) = 0;
    virtual void do_log_entry(const QString& text) = 0;
};

class StationCommsFailure {
public:
    /// Neither is owned. `defaults` null: the shared settings.
    StationCommsFailure(CommsFailureWindow* window, CommsFailureServices* services,
                        qnd::Defaults* defaults = nullptr);

    /// What is halted and restarted, in order: the weather-service upload, CWOP,
    /// the template pages, the simple pages and the clock service.
    void setRunStateTargets(std::vector<std::function<void(bool)>> in_order);

    /// The station's data are stale (every stale refresh).
    void setHWCommsFail();
    /// The station's data are fresh (every fresh refresh).
    void clearHWCommsFail();

    bool isShowingCommsFailWindow() const;
    int soundPlayTimer() const;

    static QString failureLine1();
    static QString failureLine2();

private:
    void showCommsFailWindow();  // with mutex_ held
    void runAll(bool run);       // with mutex_ held; the work goes to the main thread
    qnd::Defaults& defaults() const;

    CommsFailureWindow* window_;
    CommsFailureServices* services_;
    qnd::Defaults* defaults_;
    std::vector<std::function<void(bool)>> runStateTargets_;  // set at start-up
    MainThreadHandOff mainThread_;

    mutable QMutex mutex_;
    // Guarded by mutex_.
    bool showingCommsFailWindow = false;
    bool first_comms_fail_run = false;
    int sound_play_timer = 0;
};
