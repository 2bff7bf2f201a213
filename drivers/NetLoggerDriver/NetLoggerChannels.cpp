/*
 * Binds the channel numbers to the fields of a weather reading and keeps the user's channel names
 * on disk. The constant table pairs a quantity with a small reader function, which the driver
 * calls with itself and its checked reading; a channel's number is its position in the table. The
 * names travel separately, as a plain list indexed by that number: loadChannelNames() reports what
 * became of the file, and the driver decides whether to use the list or write the defaults with
 * saveChannelNames().
 */
#include "drivers/NetLoggerDriver/NetLoggerChannels.h"

#include <QVariantList>
#include <array>

#include "drivers/NetLoggerDriver/NetLoggerDriver.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/SafeFile.h"

std::span<const NetLoggerDriver::Channel> NetLoggerDriver::channels() {
    using D = NetLoggerDriver;
    using T = ChannelType;
    using W = WeatherReading;
    // The good reads are counted on the raw reading, where each packet lands.
    static constexpr auto goodComms = [](const D& d, const W&) {
        return makeChannel(static_cast<float>(d.davis_weather.good_comms), true);
    };
    // Kept by the driver itself, since a packet that fails its check is not decoded into a
    // reading.
    static constexpr auto failedChecks = [](const D& d, const W&) {
        return makeChannel(static_cast<float>(d.checksum_errors), true);
    };
    // Position is the channel number, so inserting or moving a row renumbers the channels after it
    // and shifts the user's saved names onto other quantities. The 14 rows here and the 8 gust
    // channels take 0 to 21, which makes Solar Radiation 22 and Aux. Temp 1 channel 24. The 37
    // rows from Solar Radiation to Annual E.T. end at 58, the last channel the user can rename,
    // and the four counters take 59 to 62. Average wind direction shares the validity flag of the
    // momentary direction.
    static constexpr auto kChannels = joinChannels(
        std::to_array<Channel>({
            {T::OutsideTemperature, readValue<&W::ext_temperature_in_C, &W::got_ext_temperature,
                                              &D::ext_temp_sensor_fails>},
            {T::OutsideHumidity, readValue<&W::ext_humidity, &W::got_ext_hum, &D::ext_hum_fails>},
            {T::InsideTemperature, readValue<&W::int_temperature_in_C, &W::got_int_temperature>},
            {T::InsideHumidity, readValue<&W::int_humidity, &W::got_int_hum>},
            {T::DewPoint, readValue<&W::dewpoint_in_C, &W::got_dewpoint>},
            {T::Pressure,
             readValue<&W::rel_pressure_in_MB, &W::got_rel_pressure, &D::pressure_sensor_fails>},
            {T::RainRate, readValue<&W::precipitation_in_mm_per_hour,
                                    &W::got_precipitation_per_hour, &D::rain_h_fails>},
            {T::RainToday,
             readValue<&W::precipitation_in_mm_24hour, &W::got_precipitation_per_24hour>},
            {T::RainTotal, readValue<&W::total_rain_in_mm, &W::got_total_rain>},
            {T::WindSpeed,
             readValue<&W::windspeed_in_KMH, &W::got_windspeed, &D::windspeed_sensor_fails>},
            {T::WindDirection, readValue<&W::winddirection_in_degrees, &W::got_winddirection,
                                         &D::winddirection_sensor_fails>},
            {T::AverageWindDirection, readValue<&W::average_winddirection, &W::got_winddirection>},
            {T::WindChill, readValue<&W::windchill_in_C, &W::got_windchill>},
            {T::AverageWindSpeed,
             readValue<&W::average_windspeed_in_KMH, &W::got_average_windspeed>},
        }),
        gustChannels<D>(),
        std::to_array<Channel>({
            {"Solar Radiation", T::SolarRadiation,
             readValue<&W::solar_radiation_WM2, &W::got_solar_radiation, &D::solar_fails>},
            {"UV Index", T::UVIndex, readValue<&W::uv_index, &W::got_uv_index, &D::uv_fails>},
            {"Aux. Temp 1", T::ExtraTemperature1, readSensor<&W::T1toT8, 0>},
            {"Aux. Temp 2", T::ExtraTemperature2, readSensor<&W::T1toT8, 1>},
            {"Aux. Temp 3", T::ExtraTemperature3, readSensor<&W::T1toT8, 2>},
            {"Aux. Temp 4", T::ExtraTemperature4, readSensor<&W::T1toT8, 3>},
            {"Aux. Temp 5", T::ExtraTemperature5, readSensor<&W::T1toT8, 4>},
            {"Aux. Temp 6", T::ExtraTemperature6, readSensor<&W::T1toT8, 5>},
            {"Aux. Temp 7", T::ExtraTemperature7, readSensor<&W::T1toT8, 6>},
            {"Aux. Humidity 1", T::ExtraHumidity1, readSensor<&W::H1toH8, 0>},
            {"Aux. Humidity 2", T::ExtraHumidity2, readSensor<&W::H1toH8, 1>},
            {"Aux. Humidity 3", T::ExtraHumidity3, readSensor<&W::H1toH8, 2>},
            {"Aux. Humidity 4", T::ExtraHumidity4, readSensor<&W::H1toH8, 3>},
            {"Aux. Humidity 5", T::ExtraHumidity5, readSensor<&W::H1toH8, 4>},
            {"Aux. Humidity 6", T::ExtraHumidity6, readSensor<&W::H1toH8, 5>},
            {"Aux. Humidity 7", T::ExtraHumidity7, readSensor<&W::H1toH8, 6>},
            {"Soil Moisture 1", T::SoilMoisture1, readSensor<&W::Sm1toSm4, 0>},
            {"Soil Moisture 2", T::SoilMoisture2, readSensor<&W::Sm1toSm4, 1>},
            {"Soil Moisture 3", T::SoilMoisture3, readSensor<&W::Sm1toSm4, 2>},
            {"Soil Moisture 4", T::SoilMoisture4, readSensor<&W::Sm1toSm4, 3>},
            {"Leaf Wetness 1", T::LeafWetness1, readSensor<&W::Lw1toLw4, 0>},
            {"Leaf Wetness 2", T::LeafWetness2, readSensor<&W::Lw1toLw4, 1>},
            {"Leaf Wetness 3", T::LeafWetness3, readSensor<&W::Lw1toLw4, 2>},
            {"Leaf Wetness 4", T::LeafWetness4, readSensor<&W::Lw1toLw4, 3>},
            {"Soil Temperature 1", T::SoilTemperature1, readSensor<&W::St1toSt4, 0>},
            {"Soil Temperature 2", T::SoilTemperature2, readSensor<&W::St1toSt4, 1>},
            {"Soil Temperature 3", T::SoilTemperature3, readSensor<&W::St1toSt4, 2>},
            {"Soil Temperature 4", T::SoilTemperature4, readSensor<&W::St1toSt4, 3>},
            {"Leaf Temperature 1", T::LeafTemperature1, readSensor<&W::Lt1toLt4, 0>},
            {"Leaf Temperature 2", T::LeafTemperature2, readSensor<&W::Lt1toLt4, 1>},
            {"Leaf Temperature 3", T::LeafTemperature3, readSensor<&W::Lt1toLt4, 2>},
            {"Leaf Temperature 4", T::LeafTemperature4, readSensor<&W::Lt1toLt4, 3>},
            {"Monthly Rain", T::RainThisMonth, readValue<&W::monthly_rain, &W::got_monthly_rain>},
            {"Annual Rain", T::RainThisYear, readValue<&W::yearly_rain, &W::got_yearly_rain>},
            {"Daily E.T.", T::ETToday, readValue<&W::daily_et, &W::got_daily_et>},
            {"Monthly E.T.", T::ETThisMonth, readValue<&W::monthly_et, &W::got_monthly_et>},
            {"Annual E.T.", T::ETThisYear, readValue<&W::yearly_et, &W::got_yearly_et>},
            {T::GoodComms, goodComms},
            {T::CommsTimeouts, readCount<&W::bad_comms>},
            {T::CommsFailedChecks, failedChecks},
            {T::ImplausibleReadings, readCount<&W::implausible_data>},
        }));
    // Stops the build when a row is added or lost without kChannelCount following;
    // kLastNamedChannel has to be adjusted by hand.
    static_assert(kChannels.size() == nlgr::kChannelCount);
    static_assert(hasStandardLayout(kChannels));
    return kChannels;
}

namespace nlgr {

QString channelNamesFilePath() {
    return qnd::paths::dataFolder() + QStringLiteral("/VantageChannelNames1.plist");
}

// The length of the list is not checked here. A file with fewer than 59 names, even an empty list,
// loads as ok, and NetLoggerDriver::getChannelName() falls back to the default name for the
// numbers beyond its end.
LoadedNames loadChannelNames(const QString& path) {
    LoadedNames loaded;
    const qnd::PropertyListResult read = qnd::readPropertyListFile(path);
    // Told apart from a damaged file because a first start has no file: the caller logs nothing
    // for it, and there is nothing to move aside.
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
    // The loop may have collected some names before it met the bad entry; a partial list must not
    // leave this function.
    loaded.names.clear();
    loaded.problem = problem;
    // The driver writes the default names to this same path right after a failed load, which would
    // overwrite the user's file if it were still there. When the move fails, `moved_to` stays
    // empty.
    const qnd::Result<QString> moved = qnd::safefile::moveAside(path);
    if (moved.ok()) loaded.moved_to = moved.value;
    return loaded;
}

// The data folder is made first because channelNamesFilePath() lies directly in it and may be
// asked for before anything else has created the folder.
QString saveChannelNames(const QString& path, const QStringList& names) {
    if (!qnd::paths::makeFolder(qnd::paths::dataFolder()))
        return QStringLiteral("cannot make the folder %1").arg(qnd::paths::dataFolder());
    const qnd::Status written = qnd::writePropertyListFile(path, QVariant(names));
    return written.ok() ? QString() : written.message();
}

}  // namespace nlgr
