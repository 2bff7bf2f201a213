#pragma once
// The texts of the current conditions that other threads read: each location's
// conditions text as its last sample left it ("N/A" from start-up until then), the
// text set through the scripting interface (good for 600 s), and the date text of
// the pages, made again at most once a second.
//
// Thread-safety: any thread; one lock guards every text.

#include <QMutex>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class CurrentConditionsTexts {
public:
    static constexpr int kLocations = 3;
    /// How long a scripted conditions text stands.
    static constexpr double kScriptedLifetime_s = 600.0;
    /// How long a date text is given out again before it is made afresh.
    static constexpr double kDateTextLifetime_s = 1.0;

    /// `now`: the time in seconds since the epoch, from the controller's clock.
    explicit CurrentConditionsTexts(std::function<double()> now);

    /// The location's (0-2) conditions text; other locations are ignored.
    void set(int location, const QString& text);
    /// "N/A" for every location, as start-up leaves them before the first sample.
    void setAllNotAvailable();
    /// The location's text; none for other locations and before one was set.
    std::optional<QString> get(int location) const;

    /// The scripting interface's text, stamped now.
    void setScripted(const QString& text);
    /// The scripted text while it is at most 600 s old.
    std::optional<QString> scripted() const;

    /// "5 Mar 2024 10:00" (or with "h:mm a" unless timeUnitsMenu is 1); the same text
    /// within a second of its making.
    QString currentDate();

private:
    std::function<double()> now_;
    mutable QMutex mutex_;
    std::array<QString, kLocations> conditions_;     // guarded by mutex_
    std::array<bool, kLocations> haveConditions_{};  // guarded by mutex_
    QString scripted_;                               // guarded by mutex_
    double scriptedAt_ = 0.0;                        // guarded by mutex_
    bool haveScripted_ = false;                      // guarded by mutex_
    QString date_;                                   // guarded by mutex_
    double dateMadeAt_ = -1.0;                       // guarded by mutex_
};
