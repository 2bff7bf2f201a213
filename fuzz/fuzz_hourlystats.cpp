// Fuzz target: the hourly statistics file (<month file>.hrs) reader, as the
// statistics thread reads one month's hour records.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "store/HourlyStatsFile.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qnd::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto month = hourlystats::parse(text);
    if (month) {
        // The statistics read every hour that has data; a record half made shows here.
        volatile float sum = 0.0f;
        for (const auto& day : month->hours) {
            for (const HourRecord& record : day) {
                if (!HourStatsMonth::hasData(record)) continue;
                for (const HourStats& st : record) sum = sum + st.max + st.min + st.average;
            }
        }
    }
    return 0;
}
