#include "drivers/NetLoggerDriver/NetLoggerChannels.h"

#include <QVariantList>
#include <array>

#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/SafeFile.h"

namespace nlgr {

namespace {

struct Channel {
    const char* name_key;
    ChannelType type;
};

constexpr std::array<Channel, kChannelCount> kChannels = {{
    {"Ext. temperature", ChannelType::OutsideTemperature},
    {"Ext. humidity", ChannelType::OutsideHumidity},
    {"Int. temperature", ChannelType::InsideTemperature},
    {"Int. humidity", ChannelType::InsideHumidity},
    {"Dew Point", ChannelType::DewPoint},
    {"Pressure", ChannelType::Pressure},
    {"Precipitation per hour", ChannelType::RainRate},
    {"Precipitation daily", ChannelType::RainToday},
    {"Precipitation total", ChannelType::RainTotal},
    {"Wind speed", ChannelType::WindSpeed},
    {"Wind direction", ChannelType::WindDirection},
    {"Average wind direction", ChannelType::AverageWindDirection},
    {"Wind chill", ChannelType::WindChill},
    {"Wind speed (10 Min. average)", ChannelType::AverageWindSpeed},
    {"Wind gust (1 Min)", ChannelType::Gust1Minute},
    {"Wind gust (5 Mins)", ChannelType::Gust5Minutes},
    {"Wind gust (10 Mins)", ChannelType::Gust10Minutes},
    {"Wind gust (15 Mins)", ChannelType::Gust15Minutes},
    {"Wind gust direction (1 Min)", ChannelType::GustDirection1Minute},
    {"Wind gust direction (5 Mins)", ChannelType::GustDirection5Minutes},
    {"Wind gust direction (10 Mins)", ChannelType::GustDirection10Minutes},
    {"Wind gust direction (15 Mins)", ChannelType::GustDirection15Minutes},
    {"Solar Radiation", ChannelType::SolarRadiation},
    {"UV Index", ChannelType::UVIndex},
    {"Aux. Temp 1", ChannelType::ExtraTemperature1},
    {"Aux. Temp 2", ChannelType::ExtraTemperature2},
    {"Aux. Temp 3", ChannelType::ExtraTemperature3},
    {"Aux. Temp 4", ChannelType::ExtraTemperature4},
    {"Aux. Temp 5", ChannelType::ExtraTemperature5},
    {"Aux. Temp 6", ChannelType::ExtraTemperature6},
    {"Aux. Temp 7", ChannelType::ExtraTemperature7},
    {"Aux. Humidity 1", ChannelType::ExtraHumidity1},
    {"Aux. Humidity 2", ChannelType::ExtraHumidity2},
    {"Aux. Humidity 3", ChannelType::ExtraHumidity3},
    {"Aux. Humidity 4", ChannelType::ExtraHumidity4},
    {"Aux. Humidity 5", ChannelType::ExtraHumidity5},
    {"Aux. Humidity 6", ChannelType::ExtraHumidity6},
    {"Aux. Humidity 7", ChannelType::ExtraHumidity7},
    {"Soil Moisture 1", ChannelType::SoilMoisture1},
    {"Soil Moisture 2", ChannelType::SoilMoisture2},
    {"Soil Moisture 3", ChannelType::SoilMoisture3},
    {"Soil Moisture 4", ChannelType::SoilMoisture4},
    {"Leaf Wetness 1", ChannelType::LeafWetness1},
    {"Leaf Wetness 2", ChannelType::LeafWetness2},
    {"Leaf Wetness 3", ChannelType::LeafWetness3},
    {"Leaf Wetness 4", ChannelType::LeafWetness4},
    {"Soil Temperature 1", ChannelType::SoilTemperature1},
    {"Soil Temperature 2", ChannelType::SoilTemperature2},
    {"Soil Temperature 3", ChannelType::SoilTemperature3},
    {"Soil Temperature 4", ChannelType::SoilTemperature4},
    {"Leaf Temperature 1", ChannelType::LeafTemperature1},
    {"Leaf Temperature 2", ChannelType::LeafTemperature2},
    {"Leaf Temperature 3", ChannelType::LeafTemperature3},
    {"Leaf Temperature 4", ChannelType::LeafTemperature4},
    {"Monthly Rain", ChannelType::RainThisMonth},
    {"Annual Rain", ChannelType::RainThisYear},
    {"Daily E.T.", ChannelType::ETToday},
    {"Monthly E.T.", ChannelType::ETThisMonth},
    {"Annual E.T.", ChannelType::ETThisYear},
    {"Comms Count", ChannelType::GoodComms},
    {"Comms Errors (Timeout)", ChannelType::CommsTimeouts},
    {"Comms Errors (Error Check Fail)", ChannelType::CommsFailedChecks},
    {"Sensor Errors", ChannelType::ImplausibleReadings},
}};

bool inRange(std::int32_t channel) {
    return channel >= 0 && channel < kChannelCount;
}

}  // namespace

const char* defaultChannelNameKey(std::int32_t channel) {
    return inRange(channel) ? kChannels[static_cast<std::size_t>(channel)].name_key : nullptr;
}

ChannelType channelTypeOf(std::int32_t channel) {
    return inRange(channel) ? kChannels[static_cast<std::size_t>(channel)].type
                            : ChannelType::OutOfRange;
}

QString channelNamesFilePath() {
    return qnd::paths::dataFolder() + QStringLiteral("/VantageChannelNames1.plist");
}

LoadedNames loadChannelNames(const QString& path) {
    LoadedNames loaded;
    const qnd::PropertyListResult read = qnd::readPropertyListFile(path);
    if (read.status.code() == qnd::Status::Code::NotFound) {
        loaded.missing = true;
        return loaded;
    }
    QString problem;
    if (!read.ok()) {
        problem = read.status.message();
    } else if (read.value.typeId() != QMetaType::QVariantList) {
        problem = QStringLiteral("%1 holds no list of names").arg(path);
    } else {
        for (const QVariant& entry : read.value.toList()) {
            if (entry.typeId() != QMetaType::QString) {
                problem = QStringLiteral("%1 holds an entry that is not a name").arg(path);
                break;
            }
            loaded.names.append(entry.toString());
        }
    }
    if (problem.isEmpty()) {
        loaded.ok = true;
        return loaded;
    }
    loaded.names.clear();
    loaded.problem = problem;
    const qnd::Result<QString> moved = qnd::safefile::moveAside(path);
    if (moved.ok()) loaded.moved_to = moved.value;
    return loaded;
}

QString saveChannelNames(const QString& path, const QStringList& names) {
    if (!qnd::paths::makeFolder(qnd::paths::dataFolder()))
        return QStringLiteral("cannot make the folder %1").arg(qnd::paths::dataFolder());
    const qnd::Status written = qnd::writePropertyListFile(path, QVariant(names));
    return written.ok() ? QString() : written.message();
}

}  // namespace nlgr
