#pragma once
// Nowcaster's shared state: the ordered rule list (loaded from its file on first
// need), the manual override with its expiry, and the outside text set through the
// scripting interface; and the conditions text made from them.
//
// The station driver thread asks for the text (getCC) while the settings window
// edits the rules and the override on the main thread: everything here is read and
// replaced under one lock, and the rules are evaluated on a copy taken under it, so
// a reader never walks a list being edited. The window only ever holds copies.
//
// A rules file that exists but cannot be read is never replaced by the defaults: it
// is moved aside ("QNDCurrentConditionsRules.plist.bad"), the log says where, and
// problem() keeps the words for the settings window. When it cannot even be moved,
// the defaults are used in memory and the file is left alone.
//
// Thread-safety: every member may be called from any thread.

#include <QMutex>
#include <QString>
#include <optional>

#include "plugins/nowcaster/NowcasterRule.h"

class AppPlugInManagerAPI;

namespace qnd {
class Clock;
}

class NowcasterState {
public:
    /// Keeps the host (not owned). `clock` null: the process's clock.
    NowcasterState(AppPlugInManagerAPI& host, QString rulesPath, qnd::Clock* clock = nullptr);

    // ---- The conditions text ----

    /// Drops the outside text, expires the override when due, and gives getCC1().
    QString getCC();
    /// The outside text while there is one, else the override text while the
    /// override is on, else the first holding rule's result, else "N/A".
    QString getCC1();
    /// Sets the outside text to `text` + " (Ext)"; none clears it.
    void setCC(const std::optional<QString>& text);

    // ---- The rules ----

    /// A copy of the list, loaded on first need.
    NowcasterRules getCurrentRules();
    /// Reads the file again (or makes and saves the defaults when there is none).
    void initRulesArray();
    /// Replaces the whole list (not saved).
    void setRules(const NowcasterRules& rules);
    /// Writes the list; false after a log line when it cannot be written.
    bool saveRulesArray();
    /// What went wrong with the rules file at its last reading; empty when nothing.
    QString problem() const;

    // ---- The manual override ----

    /// On until `expiry_s` (seconds since 1970), or off.
    void setManualOverride(bool on, double expiry_s);
    void setExpiry(double expiry_s);
    /// The text that replaces the rules' result while the override is on.
    void setOverrideString(const QString& text);
    bool getManualOverride() const;
    double getExpiry() const;
    QString getOverrideString() const;
    /// Switches the override off when its expiry has passed; true when it did (after
    /// the log line).
    bool periodicUpdate();

    double now() const;

private:
    /// Loads the list when it was not loaded yet. Called with mutex_ held.
    void ensureLoadedLocked();
    void loadLocked();
    bool saveLocked();

    AppPlugInManagerAPI& host_;
    const QString path_;
    qnd::Clock* clock_;

    mutable QMutex mutex_;
    // Guarded by mutex_.
    bool loaded_ = false;
    bool saveBlocked_ = false;  // an unreadable file could not be moved aside
    QString problem_;
    NowcasterRules rules_;
    bool manualOverride_ = false;
    double expiry_s_ = 0.0;
    QString overrideText_;
    std::optional<QString> outsideText_;
};
