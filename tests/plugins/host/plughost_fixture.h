#pragma once
// The application plug-in host over recorded services: a channel table, unit labels
// and choices the test sets, and every log line, menu item and upload it asked for.

#include <gtest/gtest.h>

#include <QMutex>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/plughost/AppPlugInHostServices.h"
#include "core/plughost/AppPlugInManager.h"

namespace qnd::test {

class RecordingPlugInServices final : public AppPlugInHostServices {
public:
    struct Channel {
        std::int32_t type;
        float value;
        bool valid = true;  ///< the driver's status of its value
    };

    void do_log_entry(const QString& text) override {
        QMutexLocker lock(&mutex_);
        log.append(text);
    }
    QStringList logCopy() const {
        QMutexLocker lock(&mutex_);
        return log;
    }
    void addToolToMenu(const QString& name) override { menu.append(name); }
    void ftpThis(const QString& path, int kind) override {
        uploads.append(path + QStringLiteral(" %1").arg(kind));
    }
    void quitQND() override { ++quits; }
    AppStatsReply processQuery(const AppStatsQuery&) override { return {}; }

    int getNumberOfChannels() override { return static_cast<int>(channels.size()); }
    std::int32_t getChannelType(int channel) override {
        return valid(channel) ? channels[static_cast<std::size_t>(channel)].type : 0;
    }
    QString getChannelName(int channel) override { return QStringLiteral("Ch%1").arg(channel); }
    float getCurrentChannelData(int channel) override {
        return valid(channel) ? channels[static_cast<std::size_t>(channel)].value : 0.0f;
    }
    bool getCurrentChannelStatus(int channel) override {
        return valid(channel) && channels[static_cast<std::size_t>(channel)].valid;
    }
    int getCurrentChannelSensorErrorCount(int) override { return 0; }

    /// Marks the class used: value + 1000 × class.
    float convertToUserUnits(float value, DataTypeCode code) override {
        return value + 1000.0f * static_cast<float>(code);
    }
    float convertFromUserUnits(float value, DataTypeCode code) override {
        return value - 1000.0f * static_cast<float>(code);
    }
    QString getUnitsString(DataTypeCode code) override { return QStringLiteral("u%1").arg(code); }
    int get_units(DataTypeCode code) override {
        if (code == DataType::Pressure) return pressureUnits;
        if (code == DataType::RainRate) return rainUnits;
        if (code == DataType::WindDirection) return directionUnits;
        return 0;
    }
    QString getDirectionAsCompass(float degrees, int units) override {
        return QStringLiteral("compass(%1,%2)").arg(degrees).arg(units);
    }
    QString getBarometricTrendString() override { return QStringLiteral("Rising"); }
    std::optional<float> valueOneHourAgo(ChannelType type) override {
        if (noHourAgo) return std::nullopt;
        return static_cast<float>(channelCode(type));
    }
    QString getCurrentDateAsString() override { return QStringLiteral("date"); }
    QString getCurrentTimeAsString() override { return QStringLiteral("time"); }

    std::vector<Channel> channels;
    int pressureUnits = 0;
    int rainUnits = 0;
    int directionUnits = 0;
    bool noHourAgo = false;  ///< no reading of an hour ago is known
    QStringList log;         // guarded by mutex_
    QStringList menu;
    QStringList uploads;
    int quits = 0;

private:
    bool valid(int channel) const {
        return channel >= 0 && static_cast<std::size_t>(channel) < channels.size();
    }
    mutable QMutex mutex_;
};

class PlugInHostFixture : public ::testing::Test {
protected:
    void SetUp() override;
    /// Copies a plug-in built for the tests (or the program's, `product`) into `folder`.
    void install(const QString& file, const QString& folder, bool product = false);
    AppPlugInManager& makeHost();
    /// The log lines that begin with `prefix`.
    QStringList logged(const QString& prefix) const;

    RecordingPlugInServices services;
    QString root;
    AppPlugInManager::Folders folders;
    std::unique_ptr<AppPlugInManager> host;
};

}  // namespace qnd::test
