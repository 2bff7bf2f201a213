#pragma once
// How far the wind blew from each direction over a period: the data manager fills
// it from its stored minutes (and, with the live vector on, the present reading)
// for the wind-run dial.
//
// Thread-safety: none of its own; each caller fills its own copy.

#include <cstdint>
#include <type_traits>

struct WindRunData {
    float windrun_buckets[360] = {};  ///< km run per whole degree of direction
    float windrun_max = 0.0f;         ///< the largest bucket, or the live speed when larger
    std::int32_t live_bucket = 0;     ///< direction of the live vector, whole degrees
    float live_windrun = 0.0f;        ///< the present wind speed, km/h
};

static_assert(std::is_trivially_copyable_v<WindRunData> && std::is_standard_layout_v<WindRunData>,
              "WindRunData is a plain value");
