#pragma once
// The keys that scripts read (and two they set) in the running program: the
// station's live readings, their changes over the last hour, the health of the
// mail and the uploads, and how long the program has run. Nothing is kept here but
// the working channel: every value is worked out at the moment it is read, from
// the station driver host, the first location's data manager and the controller's
// flags.
//
// The change operations are public on their own: the web cam overlay prints nine
// of them, AverageWindDirectionDelta1 among them, which is no key. A change whose
// sample 60 (or 180) minutes back is not valid (the first hour of the data, a gap),
// or holds no value of its quantity (a file imported without it), is NaN, never the
// current value less an empty minute or a default; NaN then reaches scripts as it is
// and the overlay prints no change. A reading the station does not give (no channel
// of its type, or a channel whose value is not valid) is NaN as well, and so is every
// change of it: never a 0, nor another quantity standing in for it. The working
// channel is the one exception: a type the station has no channel of names no
// channel, not a missing reading, and its value reads 0.0 (one that is there without
// a valid value is NaN).
//
// Thread-safety: the main thread only (the scripting service's event loop). The
// sources are safe to read there while the station driver thread and the upload
// threads write them.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "drivers/api/ChannelType.h"
#include "store/DataTypeCode.h"

class QNDDataManager;
class StationPlugInManager;

namespace qnd {
class Clock;
}

class ScriptingKeys {
public:
    /// The interface version scripts read as QNDASIFVers.
    static constexpr double kInterfaceVersion = 2.0;

    /// The type a key travels as: b, i, s and d on the bus.
    enum class Type { Bool, Int, String, Double };

    struct Key {
        QString name;  ///< compared case-sensitively
        Type type = Type::Double;
        QString doc;  ///< one sentence for the scripting dictionary
        std::function<QVariant()> get;
        /// Empty for a read-only key; called only with a value of the key's type.
        std::function<void(const QVariant&)> set;
    };

    /// Where the values come from. A source that answers null (the station host or
    /// the data manager before start-up made it) reads as a station without
    /// channels and a store without past samples.
    struct Sources {
        std::function<StationPlugInManager*()> station;
        /// The first location's data manager.
        std::function<QNDDataManager*()> history;
        std::function<bool()> emailFail;
        std::function<bool()> ftpFail;
        std::function<int()> wundergroundState;
        std::function<int()> cwopState;
        /// The launch time, seconds since 1970.
        std::function<double()> bootTime;
        /// Null: the process's clock.
        qnd::Clock* clock = nullptr;
        /// Keeps a script's conditions text for the samples (for 600 s).
        std::function<void(const QString&)> keepConditions;
        /// Hands the text to the conditions plug-in; empty while there is none.
        std::function<void(const QString&)> conditionsPlugIn;
    };

    explicit ScriptingKeys(Sources sources);
    ScriptingKeys(const ScriptingKeys&) = delete;
    ScriptingKeys& operator=(const ScriptingKeys&) = delete;

    /// Every claimed key, in the dictionary's order.
    const std::vector<Key>& keys() const { return keys_; }
    /// The claimed key of exactly that name; null for any other spelling.
    const Key* find(const QString& name) const;

    // ---- Readings ----

    /// The first driver channel of that type, converted with `code` (0.0 when the
    /// station has none, but for the rain code: the station's 24-hour rain).
    double measured(ChannelType type, DataTypeCode code) const;
    /// The same in the channel's base units (0.0 when the station has none).
    double unconverted(ChannelType type) const;

    // ---- Changes over one hour (three for PressureDelta3); NaN without a valid past ----

    double ExternalTempDelta1() const;
    double DewPointDelta1() const;
    double PressureDelta1() const;
    double PressureDelta3() const;
    double WindSpeedDelta1() const;
    double AverageWindSpeedDelta1() const;
    double WindGustDelta1() const;
    double WindDirectionDelta1() const;
    double AverageWindDirectionDelta1() const;
    double PrecipitationPerHourDelta1() const;
    /// Never below 0.0: the daily rain starts again at midnight.
    double PrecipitationDelta1() const;
    double WindChillDelta1() const;
    double ExternalRHDelta1() const;
    double InternalTempDelta1() const;
    double InternalRHDelta1() const;
    double SolarRadiationDelta1() const;
    double UVIndexDelta1() const;

    // ---- The working channel and the conditions text ----

    /// The ChannelType the working-channel keys read; 0 at launch.
    int WorkingChannel() const { return AEWorkingChannel; }
    /// Any integer is taken, a type the station has no channel of too.
    void setWorkingChannel(int type) { AEWorkingChannel = type; }
    /// 0.0 when the station has no channel of the working type; NaN when its channel
    /// holds no valid value.
    double WorkingChannelValue() const;
    double WorkingChannelStatus() const;
    QString WorkingChannelName() const;
    /// The conditions plug-in's own text; empty without it.
    QString CurrentConditions() const;
    /// Kept for the samples and handed to the conditions plug-in, when there is one.
    void setCurrentConditions(const QString& text);

    /// Seconds since the launch on the clock.
    double UpTime() const;

    /// Whether the station has a channel of `type`: what a change over a channel
    /// it lacks would give is a stand-in, not a change.
    bool hasChannel(ChannelType type) const;

private:
    using PastValue = float (QNDDataManager::*)();

    /// The station's current value less the first location's stored value
    /// `minutes` back (60 or 180), both in the user's units; NaN when that minute
    /// holds no value of `quantity` (none: a sum, which always has one).
    double change(ChannelType type, DataTypeCode code, PastValue past, int minutes,
                  std::optional<DataTypeCode> quantity) const;
    StationPlugInManager* station() const;
    std::vector<Key> makeKeys();

    Sources sources_;
    int AEWorkingChannel = 0;
    std::vector<Key> keys_;
};
