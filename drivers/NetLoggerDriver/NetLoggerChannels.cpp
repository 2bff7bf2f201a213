#include "drivers/NetLoggerDriver/NetLoggerChannels.h"

#include <QVariantList>
#include <array>

#include "drivers/skeleton/StandardChannels.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/SafeFile.h"

namespace nlgr {

namespace {

constexpr std::size_t kOwnChannelCount =
    static_cast<std::size_t>(kChannelCount) - kLeadingChannels.size() - kCountChannels.size();

// The driver's own channels, between the leading ones and the counts.
constexpr std::array<DriverChannel, kOwnChannelCount> kOwnChannels = {{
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
}};

constexpr auto kChannels = standardChannelTable(kOwnChannels);
static_assert(kChannels.size() == static_cast<std::size_t>(kChannelCount));

}  // namespace

const char* defaultChannelNameKey(std::int32_t channel) {
    const DriverChannel* c = channelAt(kChannels, channel);
    return c ? c->name_key : nullptr;
}

ChannelType channelTypeOf(std::int32_t channel) {
    const DriverChannel* c = channelAt(kChannels, channel);
    return c ? c->type : ChannelType::OutOfRange;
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
