#include "publish/dataserver/DataPacket.h"

#include <QString>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qnd::publish::dataserver {

namespace {

// Collects the fields in a buffer of the packet's limit, never past it: a field that
// would not fit is dropped whole and marks the packet as too long, and nothing is
// written after it. Numbers go straight into the buffer with std::to_chars, which
// writes what printf writes in the C locale ("%f": six decimals; "%i", "%lu"), with
// no locale switch and no temporary text per field: every client poll builds one.
class PacketWriter {
public:
    void text(std::string_view field) {
        if (!fits(static_cast<qsizetype>(field.size()))) return;
        std::memcpy(bytes_.data() + size_, field.data(), field.size());
        size_ += static_cast<qsizetype>(field.size());
    }
    /// "%f," of a 32-bit value widened to double.
    void real(float value) { number(static_cast<double>(value)); }
    /// "%f,%i," and "%i,%i,": a value and its valid flag.
    void realAndFlag(float value, bool flag) {
        real(value);
        number(flag ? 1 : 0);
    }
    void wholeAndFlag(std::int32_t value, bool flag) {
        number(value);
        number(flag ? 1 : 0);
    }
    void pair(float low, float high) {
        real(low);
        real(high);
    }
    template <class T>
    void number(T value) {
        // Only floats widened to double come here: their longest "%f" ("-3.4e38" in
        // full, six decimals) is under 50 characters.
        std::array<char, 64> field;
        std::to_chars_result r;
        if constexpr (std::is_floating_point_v<T>) {
            r = std::to_chars(field.data(), field.data() + field.size() - 1, value,
                              std::chars_format::fixed, 6);
        } else {
            r = std::to_chars(field.data(), field.data() + field.size() - 1, value);
        }
        if (r.ec != std::errc()) {
            tooLong_ = true;
            return;
        }
        *r.ptr++ = ',';
        text(std::string_view(field.data(), static_cast<size_t>(r.ptr - field.data())));
    }

    qsizetype size() const { return size_; }
    bool tooLong() const { return tooLong_; }
    QByteArray take() const { return QByteArray(bytes_.data(), size_); }

private:
    bool fits(qsizetype length) {
        if (tooLong_ || size_ + length > kDataPacketLimit) tooLong_ = true;
        return !tooLong_;
    }

    std::array<char, kDataPacketLimit> bytes_;
    qsizetype size_ = 0;
    bool tooLong_ = false;
};

}  // namespace

Result<QByteArray> buildDataPacket(const WeatherReading& r, const WindRunData& windRun,
                                   const MinMaxStruct& m) {
    PacketWriter w;
    w.number(kDataPacketVersion);
    w.number(static_cast<unsigned long>(r.good_comms));
    w.number(static_cast<unsigned long>(r.bad_comms));
    w.number(static_cast<unsigned long>(r.implausible_data));
    w.realAndFlag(r.ext_temperature_in_C, r.got_ext_temperature);
    w.wholeAndFlag(r.ext_humidity, r.got_ext_hum);
    w.realAndFlag(r.int_temperature_in_C, r.got_int_temperature);
    w.wholeAndFlag(r.int_humidity, r.got_int_hum);
    w.realAndFlag(r.dewpoint_in_C, r.got_dewpoint);
    w.realAndFlag(r.rel_pressure_in_MB, r.got_rel_pressure);
    w.realAndFlag(r.precipitation_in_mm_per_hour, r.got_precipitation_per_hour);
    w.realAndFlag(r.precipitation_in_mm_24hour, r.got_precipitation_per_24hour);
    w.realAndFlag(r.windspeed_in_KMH, r.got_windspeed);
    w.realAndFlag(r.winddirection_in_degrees, r.got_winddirection);
    w.realAndFlag(r.windchill_in_C, r.got_windchill);
    w.real(r.average_windspeed_in_KMH);
    w.real(r.windgust_in_KMH_10_mins);
    w.real(r.average_winddirection);
    // Clients find the wind-run part by this marker; it carries no comma.
    w.text("\nW:");

    w.number(static_cast<int>(windRun.live_bucket));
    w.real(windRun.windrun_max);
    w.real(windRun.live_windrun);
    bool bucketsCut = false;
    for (const float bucket : windRun.windrun_buckets) {
        w.real(bucket);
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
        w.pair(low, high);
    }
    w.pair(r.solar_radiation_WM2, m.max_solar_radiation);
    w.pair(r.uv_index, m.max_uv);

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
