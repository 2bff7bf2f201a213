#pragma once
// A pause of the station driver thread that always ends in its resume: the thread
// is paused when the guard is made and started again when the guard goes, whether
// the work in between returns early or throws. resume() ends the pause sooner,
// where the work after it must run with the driver going again.
//
// Thread-safety: one guard belongs to the thread that made it.

#include <utility>

#include "store/StationHistorySource.h"

class [[nodiscard]] StationPause {
public:
    /// Pauses the driver thread through `source`; no pause at all when it is null
    /// (a location without a station).
    explicit StationPause(StationHistorySource* source) : source_(source) {
        if (source_) source_->stopWeatherUpdateThread(false);
    }
    StationPause(StationPause&& other) noexcept : source_(std::exchange(other.source_, nullptr)) {}
    StationPause(const StationPause&) = delete;
    StationPause& operator=(const StationPause&) = delete;
    StationPause& operator=(StationPause&&) = delete;
    ~StationPause() { resume(); }

    /// Starts the driver thread again now; the guard then does nothing more.
    void resume() {
        if (auto* source = std::exchange(source_, nullptr)) source->startWeatherUpdateThread();
    }

private:
    StationHistorySource* source_;
};
