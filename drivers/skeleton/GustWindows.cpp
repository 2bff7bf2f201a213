/*
 * Lets a sample raise the published gusts at once and an expired window replace them with its own
 * maximum. The sample is taken in before the windows are checked, so it still counts in a window
 * that closes in the same cycle. Windows and published gusts are matched by index.
 */
#include "drivers/skeleton/GustWindows.h"

#include <cstddef>

namespace {

struct PublishedGust {
    double length_s;
    float WeatherReading::*kmh;
    float WeatherReading::*dir;
};

// Shortest first: an ending window fills only the longer gusts after it.
constexpr PublishedGust kPublished[] = {
    {60.0, &WeatherReading::windgust_in_KMH_1_mins, &WeatherReading::wind_gust_dir1minute},
    {300.0, &WeatherReading::windgust_in_KMH_5_mins, &WeatherReading::wind_gust_dir5minute},
    {600.0, &WeatherReading::windgust_in_KMH_10_mins, &WeatherReading::wind_gust_dir10minute},
    {900.0, &WeatherReading::windgust_in_KMH_15_mins, &WeatherReading::wind_gust_dir15minute},
};
constexpr std::size_t kFifteenMinutes = 3;

}  // namespace

// Without this the starts stay 0, and with times in seconds since 1970 every window expires on the
// first update.
void GustWindows::start(double now_s) {
    for (Window& window : windows_) window.start_s = now_s;
}

void GustWindows::update(WeatherReading& w, const Sample* sample, double now_s) {
    if (sample) {
        // A new peak is published at once and restarts its window.
        for (std::size_t i = 0; i < windows_.size(); ++i) {
            if (sample->peak_kmh > w.*kPublished[i].kmh) {
                w.*kPublished[i].kmh = sample->peak_kmh;
                windows_[i].start_s = now_s;
            }
        }
        // The peak loop has already run, so a 0 here means this sample's peak is not above 0.
        if (w.windgust_in_KMH_1_mins == 0.0f) {
            const std::size_t seeded = seeding_ == Seeding::AllFour ? 4 : 3;
            for (std::size_t i = 0; i < seeded; ++i) w.*kPublished[i].kmh = sample->peak_kmh;
            for (const PublishedGust& gust : kPublished) w.*gust.dir = sample->peak_dir;
        }
        for (Window& window : windows_) {
            if (sample->window_kmh > window.max_kmh) {
                window.max_kmh = sample->window_kmh;
                window.max_dir = sample->window_dir;
            }
        }
    }

    for (std::size_t i = 0; i < windows_.size(); ++i) {
        Window& window = windows_[i];
        // A 1-minute window started at 1000 is still open at 1060 and publishes at 1061.
        if (now_s - window.start_s <= kPublished[i].length_s) continue;
        w.*kPublished[i].kmh = window.max_kmh;
        w.*kPublished[i].dir = window.max_dir;
        for (std::size_t longer = i + 1; longer <= kFifteenMinutes; ++longer) {
            if (w.*kPublished[longer].kmh == 0.0f) {
                w.*kPublished[longer].kmh = window.max_kmh;
                w.*kPublished[longer].dir = window.max_dir;
            }
        }
        // max_dir is kept, so a window that then sees no speed above 0 publishes 0 with the
        // earlier direction.
        window.max_kmh = 0.0f;
        window.start_s = now_s;
    }
}
