#pragma once
// The data manager's gap fill as its two sources share it (QNDDataManagerGapFill.cpp
// fills the minutes, QNDDataManagerCatchUp.cpp asks the station's archive for them).
// Not for other users of the data manager.
//
// Thread-safety: main thread; the catch-up it holds is shared with the thread that
// reads the station's archive (ArchiveCatchUp.h).

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "store/ArchiveCatchUp.h"
#include "store/DMSample.h"
#include "store/QNDDataManager.h"
#include "store/ReadingToStore.h"
#include "store/StationPause.h"

struct QNDDataManager::GapFill {
    explicit GapFill(StationPause paused) : pause(std::move(paused)) {}

    int m = 0;               ///< the missing minutes, indexes m down to 1
    DMSample old;            ///< the sample before the gap
    DMSample newest;         ///< the reading after it
    SampleRecord oldRecord;  ///< the same with its totals
    double lastGood = 0.0;   ///< the time of the reading after the gap
    /// A gap the archive owed from an earlier catch-up: its minutes become the
    /// archive's where it has them, and stay as they are elsewhere.
    bool owed = false;
    /// The newest stored reading when the archive was asked, which the archive's
    /// minutes after it continue from.
    SampleRecord sinceBase;
    /// The questions to the archive and its answers, shared with the thread that reads it.
    std::shared_ptr<ArchiveCatchUp> job;
    /// The station driver thread stays paused until the minutes are in.
    StationPause pause;
    /// The store that asked went on before the merge: what it left undone waits for it.
    bool aside = false;
    /// The answers are merged (the cache is laid out at the next turn).
    bool merged = false;
    std::vector<ReadingToStore> heldBack;
    std::vector<std::function<void()>> afterwards;

    /// A gap as long as this (in minutes, from the old sample's minute to the new
    /// reading's) is joined by straight lines. It smooths over a short outage; beyond
    /// that a straight line is weather nobody saw (the graphs already join readings up
    /// to an hour apart), so the minutes stay empty.
    static constexpr int kLongestStraightLineMinutes = 120;
    bool shortEnoughForLines() const { return m + 1 <= kLongestStraightLineMinutes; }

    /// The first and the last missing minute (their starts).
    double firstMissing() const { return minuteOf(lastGood) - 60.0 * m; }
    double lastMissing() const { return minuteOf(lastGood) - 60.0; }
    static double minuteOf(double t);
};
