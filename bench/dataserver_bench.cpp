// The data server's packet build: a full reading, 360 wind-run buckets and today's
// extremes formatted into one packet, as for every client connection (a client polls
// every 2 seconds). The wind-run refill from the stored minutes is not included.
// Prints the best and the median time per packet over a number of runs.
//
//   dataserver_bench [runs]     (each run times 1000 builds; default 30 runs)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "publish/dataserver/DataPacket.h"

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    constexpr int kBuildsPerRun = 1000;

    WeatherReading reading;
    reading.good_comms = 123456;
    reading.ext_temperature_in_C = 21.5f;
    reading.got_ext_temperature = true;
    reading.rel_pressure_in_MB = 1013.25f;
    reading.windspeed_in_KMH = 18.3f;
    WindRunData windRun;
    for (int i = 0; i < 360; ++i) windRun.windrun_buckets[i] = static_cast<float>(i) * 1.37f;
    windRun.windrun_max = 491.83f;
    MinMaxStruct today;
    today.min_temp = -3.4f;
    today.max_temp = 24.9f;
    today.max_pressure = 1021.7f;

    std::vector<double> perPacket;
    qsizetype bytes = 0;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBuildsPerRun; ++i) {
            const auto packet = qnd::publish::dataserver::buildDataPacket(reading, windRun, today);
            if (!packet.ok()) {
                std::fprintf(stderr, "packet refused: %s\n", qPrintable(packet.status.message()));
                return 1;
            }
            bytes = packet.value.size();
        }
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        perPacket.push_back(took.count() / kBuildsPerRun);
    }
    std::sort(perPacket.begin(), perPacket.end());
    std::printf("data server packet build (%lld bytes), %d runs of %d builds\n",
                static_cast<long long>(bytes), runs, kBuildsPerRun);
    std::printf("  best   %8.2f us per packet\n", perPacket.front());
    std::printf("  median %8.2f us per packet\n", perPacket[perPacket.size() / 2]);
    return 0;
}
