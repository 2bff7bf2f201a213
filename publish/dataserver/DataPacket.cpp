#include "publish/dataserver/DataPacket.h"

#include <QString>
#include <string>
#include <utility>

#include "platform/CFormat.h"

namespace qnd::publish::dataserver {

namespace {

// Collects the fields into a buffer that may grow, but never past the limit: a field
// that would not fit is dropped whole and marks the packet as too long, and nothing
// is written after it.
class PacketWriter {
public:
    PacketWriter() { bytes_.reserve(kDataPacketLimit); }

    void add(const std::string& field) {
        const auto length = static_cast<qsizetype>(field.size());
        if (tooLong_ || bytes_.size() + length > kDataPacketLimit) {
            tooLong_ = true;
            return;
        }
        bytes_.append(field.data(), length);
    }

    qsizetype size() const { return bytes_.size(); }
    bool tooLong() const { return tooLong_; }
    QByteArray take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
    bool tooLong_ = false;
};

// The "%f" fields take the 32-bit values widened to double.
std::string real(float value) {
    return cformatStd("%f,", static_cast<double>(value));
}

std::string realAndFlag(float value, bool flag) {
    return cformatStd("%f,%i,", static_cast<double>(value), flag ? 1 : 0);
}

std::string wholeAndFlag(std::int32_t value, bool flag) {
    return cformatStd("%i,%i,", static_cast<int>(value), flag ? 1 : 0);
}

std::string pair(float low, float high) {
    return cformatStd("%f,%f,", static_cast<double>(low), static_cast<double>(high));
}

}  // namespace

Result<QByteArray> buildDataPacket(const WeatherReading& r, const WindRunData& windRun,
                                   const MinMaxStruct& m) {
    PacketWriter w;
    w.add(cformatStd(
        "%i,%lu,%lu,%lu,", kDataPacketVersion, static_cast<unsigned long>(r.good_comms),
        static_cast<unsigned long>(r.bad_comms), static_cast<unsigned long>(r.implausible_data)));
    w.add(realAndFlag(r.ext_temperature_in_C, r.got_ext_temperature));
    w.add(wholeAndFlag(r.ext_humidity, r.got_ext_hum));
    w.add(realAndFlag(r.int_temperature_in_C, r.got_int_temperature));
    w.add(wholeAndFlag(r.int_humidity, r.got_int_hum));
    w.add(realAndFlag(r.dewpoint_in_C, r.got_dewpoint));
    w.add(realAndFlag(r.rel_pressure_in_MB, r.got_rel_pressure));
    w.add(realAndFlag(r.precipitation_in_mm_per_hour, r.got_precipitation_per_hour));
    w.add(realAndFlag(r.precipitation_in_mm_24hour, r.got_precipitation_per_24hour));
    w.add(realAndFlag(r.windspeed_in_KMH, r.got_windspeed));
    w.add(realAndFlag(r.winddirection_in_degrees, r.got_winddirection));
    w.add(realAndFlag(r.windchill_in_C, r.got_windchill));
    w.add(real(r.average_windspeed_in_KMH));
    w.add(real(r.windgust_in_KMH_10_mins));
    w.add(real(r.average_winddirection));
    // Clients find the wind-run part by this marker; it carries no comma.
    w.add("\nW:");

    w.add(cformatStd("%i,", static_cast<int>(windRun.live_bucket)));
    w.add(real(windRun.windrun_max));
    w.add(real(windRun.live_windrun));
    bool bucketsCut = false;
    for (const float bucket : windRun.windrun_buckets) {
        w.add(real(bucket));
        if (w.size() > kWindRunCutOff) {
            bucketsCut = true;
            break;
        }
    }

    for (const auto& [low, high] : {std::pair{m.min_temp, m.max_temp},
                                    {m.min_dew, m.max_dew},
                                    {m.min_windchill, m.max_windchill},
                                    {m.min_heatindex, m.max_heatindex},
                                    {m.min_cloudbase, m.max_cloudbase},
                                    {m.min_rh, m.max_rh},
                                    {m.min_pressure, m.max_pressure},
                                    {m.min_windspeed, m.max_windspeed},
                                    {m.min_precipitation, m.max_precipitation},
                                    {m.min_cum_precipitation, m.max_cum_precipitation},
                                    {m.min_windgust, m.max_windgust},
                                    {m.min_int_temp, m.max_int_temp},
                                    {m.min_int_hum, m.max_int_hum}}) {
        w.add(pair(low, high));
    }
    w.add(pair(r.solar_radiation_WM2, m.max_solar_radiation));
    w.add(pair(r.uv_index, m.max_uv));

    if (w.tooLong()) {
        QString message =
            QStringLiteral(
                "The data server's packet would be longer than %1 bytes; the client was sent "
                "nothing.")
                .arg(kDataPacketLimit);
        if (bucketsCut) {
            message.prepend(
                QStringLiteral("Memory error in QND Server whilst forming packet for "
                               "client, please report this to Quillmoor. "));
        }
        return {Status::invalidData(message), {}};
    }
    return {Status::success(), w.take()};
}

}  // namespace qnd::publish::dataserver
