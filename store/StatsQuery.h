#pragma once
// A statistics query: the highest, lowest, average or total of one quantity of one
// location over a range of sample indexes, and its answer. Asked by the query
// dialog, the statistics tag of the custom web pages and the plug-in host.
//
// Ranges are sample indexes (minutes before now): `to_index` is the newer end,
// `from_index` the older.
//
// Thread-safety: plain values.

#include <cstdint>
#include <optional>
#include <type_traits>

struct StatsQuery {
    /// The marker of a query the query dialog built.
    static constexpr std::uint32_t kDialogMarker = 0xB0ED1CEA;

    std::int32_t query_type = 0;  ///< 1 highest, 2 lowest, 3 average, 4 total
    std::int32_t data_type = 0;   ///< a DataTypeCode; 50 bright-sunshine hours (totals)
    std::int32_t from_index = 0;  ///< the beginning of the period (the older end)
    std::int32_t to_index = 0;    ///< the end of the period (the newer end)
    std::int32_t location = 0;    ///< 0-2
    std::int32_t marker = 0;      ///< kDialogMarker from the dialog; copied, never tested
};

struct StatsQueryReply {
    /// The value of a reply whose range held no reading of the quantity. The reply is
    /// a plain record handed to plug-ins, so the mark stays a value here; readers in
    /// the program take measured().
    static constexpr float kNoData = -1000000.0f;

    StatsQuery query;        ///< as asked
    float value = 0.0f;      ///< display units; kNoData when the range held no reading
    std::int32_t index = 0;  ///< the sample index of a highest or lowest
    std::uint8_t valid = 0;  ///< 1 when the query type was 1 to 4

    /// The value, or none when the range held no reading of the quantity.
    std::optional<float> measured() const {
        if (value == kNoData) return std::nullopt;
        return value;
    }
};

static_assert(std::is_trivially_copyable_v<StatsQuery> && sizeof(StatsQuery) == 24,
              "six 32-bit integers, passed by value");
static_assert(std::is_trivially_copyable_v<StatsQueryReply>, "passed by value");
