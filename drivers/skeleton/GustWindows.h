#pragma once
// The four gust windows of a station driver: the highest wind over the last 1,
// 5, 10 and 15 minutes and the direction it came from, published in the
// driver's reading.
//
// Each window keeps a running maximum and the direction at that maximum. A
// speed above a published gust is published at once and restarts that window;
// a window that has run more than its length publishes its maximum, fills the
// longer published gusts that are still 0, and starts over. A calm reading while
// the published 1-minute gust is 0 seeds the published gusts with it and turns
// every published gust direction to the current one.
//
// Thread-safety: none of its own. One object belongs to one driver and is used
// on the driver thread only (started by prepareToRun, run by the cycle). The
// published gusts it writes are read by the host without a lock, like the rest
// of the driver's published reading.

#include <array>

#include "drivers/api/WeatherReading.h"

class GustWindows {
public:
    /// Which published gusts a calm start seeds.
    enum class Seeding {
        UpToTenMinutes,  ///< the 1-, 5- and 10-minute gusts; the 15-minute one keeps its value
        AllFour,         ///< the 15-minute gust as well
    };

    /// One wind reading, as a driver feeds it.
    struct Sample {
        float peak_kmh;    ///< compared with the published gusts
        float peak_dir;    ///< what a calm start turns every published gust direction to
        float window_kmh;  ///< feeds the windows' running maxima
        float window_dir;  ///< recorded with a window's new maximum
    };

    explicit GustWindows(Seeding seeding = Seeding::UpToTenMinutes) : seeding_(seeding) {}

    void setSeeding(Seeding seeding) { seeding_ = seeding; }

    /// Every window starts at `now_s` (seconds since 1970).
    void start(double now_s);

    /// One cycle that read the wind. With a sample (a speed that counts) new peaks
    /// are published and the maxima follow it; with or without one, the windows
    /// that have run their length publish into `published` and start over.
    void update(WeatherReading& published, const Sample* sample, double now_s);

private:
    struct Window {
        float max_kmh = 0.0f;
        float max_dir = 0.0f;
        double start_s = 0.0;
    };
    std::array<Window, 4> windows_{};  // 1, 5, 10, 15 minutes
    Seeding seeding_;
};
