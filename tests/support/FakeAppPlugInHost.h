/*
 * Answers a plug-in's host calls from values held in memory. Setters fill a channel table, a
 * sparse map of readings and a few flags; the overridden getters look these up by channel index,
 * and what the plug-in logs, requests or uploads is appended to lists for later inspection. One
 * non-recursive mutex guards the private state, so a method that holds it must not call another
 * that locks it. The small private lookups expect it held, while the Fahrenheit check takes it
 * itself.
 */
#pragma once
// A stand-in for the application plug-in host as plug-ins see it: a table of channels
// the test sets, conversions that can be told to show temperatures in Fahrenheit, and
// the log lines the plug-in wrote. Everything is guarded, so a plug-in's station
// thread may read it while the test's main thread changes it.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "drivers/api/ChannelData.h"
#include "plugins/api/AppPlugInManagerAPI.h"

namespace qnd::test {

class FakeAppPlugInHost final : public AppPlugInManagerAPI {
public:
    struct Channel {
        ChannelType type = ChannelType::OutOfRange;
        QString name;
        float value = 0.0f;
    };
    /// What a channel says beside its value; by default valid, no errors, no change.
    struct Reading {
        bool status = true;
        int errors = 0;
        /// Base units; the change over the hour is reported only when set.
        std::optional<float> hourAgo;
    };

    // Replaces the table but leaves the readings alone. They are keyed by index, so one set for
    // channel 2 applies to whatever channel 2 is afterwards.
    void setChannels(std::vector<Channel> channels) {
        QMutexLocker lock(&mutex_);
        channels_ = std::move(channels);
    }
    void setValue(int channel, float value) {
        QMutexLocker lock(&mutex_);
        // Throws std::out_of_range for an unknown channel. A negative index does too, since the
        // cast turns it into a huge number.
        channels_.at(static_cast<std::size_t>(channel)).value = value;
    }
    void setReading(int channel, Reading reading) {
        QMutexLocker lock(&mutex_);
        readings_[channel] = reading;
    }
    void setFahrenheit(bool on) {
        QMutexLocker lock(&mutex_);
        fahrenheit_ = on;
    }
    QStringList log() const {
        QMutexLocker lock(&mutex_);
        return log_;
    }
    // Matches a whole line, not part of one. The lock is taken inside log(), so none may be held
    // here.
    bool logged(const QString& line) const { return log().contains(line); }

    void logString(const QString& text) override {
        QMutexLocker lock(&mutex_);
        log_.append(text);
    }
    void requestUpdates(QNDAppPlugInProtocol*, float rate_s) override {
        QMutexLocker lock(&mutex_);
        requestedRates.append(rate_s);
    }
    int getNumberOfChannels() override {
        QMutexLocker lock(&mutex_);
        return static_cast<int>(channels_.size());
    }
    ChannelType getChannelType(int channel) override {
        QMutexLocker lock(&mutex_);
        return valid(channel) ? at(channel).type : ChannelType::OutOfRange;
    }
    float getChannelValue(int channel) override {
        QMutexLocker lock(&mutex_);
        return valid(channel) ? at(channel).value : kNoChannelValue;
    }
    bool getChannelStatus(int channel) override {
        QMutexLocker lock(&mutex_);
        // The range check matters: reading() gives a valid default for an index it doesn't know,
        // so a channel outside the table would otherwise report true.
        return valid(channel) && reading(channel).status;
    }
    int getChannelSensorErrorCount(int channel) override {
        QMutexLocker lock(&mutex_);
        return valid(channel) ? reading(channel).errors : 0;
    }
    QString getChannelLocalisedName(int channel) override {
        QMutexLocker lock(&mutex_);
        return valid(channel) ? at(channel).name : QString();
    }
    // With several channels of one type the lowest index wins; -1 means there is none.
    int getFirstChannelOfType(ChannelType type) override {
        QMutexLocker lock(&mutex_);
        for (std::size_t i = 0; i < channels_.size(); ++i) {
            if (channels_[i].type == type) return static_cast<int>(i);
        }
        return -1;
    }
    // With Fahrenheit on, an outside temperature of 20 becomes 20 * 9 / 5 + 32 = 68. Other types
    // pass through unchanged.
    float convertToUserUnits(float value, ChannelType type) override {
        return isFahrenheit(type) ? value * 9.0f / 5.0f + 32.0f : value;
    }
    float convertFromUserUnits(float value, ChannelType type) override {
        return isFahrenheit(type) ? (value - 32.0f) * 5.0f / 9.0f : value;
    }
    QString getUnitsLocalisedString(ChannelType type) override {
        if (type == ChannelType::OutsideTemperature) {
            return isFahrenheit(type) ? QStringLiteral("°F") : QStringLiteral("°C");
        }
        if (type == ChannelType::RainRate) return QStringLiteral(" mm/h");
        return {};
    }
    QString getChannelConvertedValueAsLocalisedString(int channel, bool) override {
        return QString::number(getChannelValue(channel));
    }
    /// As the host: both ends converted to the user's units, then subtracted.
    float getChannelDelta(int channel) override {
        Channel c;
        float hourAgo = 0.0f;
        {
            // This scope must end before the conversions below, because they lock the same mutex
            // again through isFahrenheit() and would deadlock. That is why the channel and the old
            // value are copied out.
            QMutexLocker lock(&mutex_);
            if (!valid(channel)) return 0.0f;
            if (!reading(channel).hourAgo) return std::numeric_limits<float>::quiet_NaN();
            c = at(channel);
            hourAgo = *reading(channel).hourAgo;
        }
        return convertToUserUnits(c.value, c.type) - convertToUserUnits(hourAgo, c.type);
    }
    QString getBarometricTrendAsLocalisedString() override { return QStringLiteral("Steady"); }
    QString getCurrentDateAsLocalisedString() override {
        return QStringLiteral("1 Jan 2026 12:00");
    }
    QString getCurrentTimeAsLocalisedString() override { return QStringLiteral("12:00"); }
    std::optional<QString> getCurrentConditionsString() override { return std::nullopt; }
    void setCurrentConditionsString(const std::optional<QString>&) override {}
    /// The folder customWebOutputPath() gives (none by default).
    void setCustomWebOutputPath(std::optional<QString> path) {
        QMutexLocker lock(&mutex_);
        outputPath_ = std::move(path);
    }
    /// The files handed to FTPUsingCustomWebSettings(), in order.
    QStringList ftpRequests() const {
        QMutexLocker lock(&mutex_);
        return ftpRequests_;
    }
    std::optional<QString> customWebOutputPath() override {
        QMutexLocker lock(&mutex_);
        return outputPath_;
    }
    // Uploads nothing: it records the path and reports success.
    bool FTPUsingCustomWebSettings(const QString& path) override {
        QMutexLocker lock(&mutex_);
        ftpRequests_.append(path);
        return true;
    }
    void quitQND() override {}
    AppStatsReply processQuery(const AppStatsQuery&) override { return {}; }

    QList<float> requestedRates;  // main thread only

private:
    bool valid(int channel) const {
        return channel >= 0 && static_cast<std::size_t>(channel) < channels_.size();
    }
    // Does no bounds check, so call valid() first. The reference points into the table and may be
    // used only while the lock is held.
    const Channel& at(int channel) const { return channels_[static_cast<std::size_t>(channel)]; }
    // A channel without an entry gets the defaults: status true, no errors, no hour-ago value.
    Reading reading(int channel) const {
        const auto found = readings_.find(channel);
        return found == readings_.end() ? Reading{} : found->second;
    }
    // Takes the lock itself, unlike the helpers above, so callers must not hold it.
    bool isFahrenheit(ChannelType type) const {
        QMutexLocker lock(&mutex_);
        return fahrenheit_ && type == ChannelType::OutsideTemperature;
    }

    // Mutable so that const readers such as log() can lock it.
    mutable QMutex mutex_;
    std::vector<Channel> channels_;
    std::map<int, Reading> readings_;
    bool fahrenheit_ = false;
    QStringList log_;
    std::optional<QString> outputPath_;
    QStringList ftpRequests_;
};

}  // namespace qnd::test
