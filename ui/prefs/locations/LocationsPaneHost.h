#pragma once
// What the locations pane asks of the rest of the program. Implemented over the
// controller, the data managers and the clock service; tests give a recording fake.
//
// Thread-safety: main thread only.

#include <QString>
#include <optional>

#include "ui/prefs/locations/LocationLookupRecord.h"

namespace qnd::prefs {

class LocationsPaneHost {
public:
    virtual ~LocationsPaneHost() = default;

    /// The number of decoder tools a lookup asks.
    virtual int getNumberOfDecoders() = 0;
    /// The clock service's 0.3-s lookup progress timer starts.
    virtual void startLocationLookupTimer() = 0;
    /// The lookup progress timer stops.
    virtual void stopLocationLookupTimer() = 0;
    /// Runs every decoder tool's lookup of `place` and the location browser sheet for
    /// location `whichLocation`; nullopt when no tool found anything.
    virtual std::optional<LocationLookupRecord> get_location(const QString& place,
                                                             int whichLocation) = 0;
    /// The location's data manager deletes the location's data folder.
    virtual void eraseLocation(int location) = 0;
    /// The location's data manager creates the location's folder afresh.
    virtual void createLocation(int location) = 0;
    /// The location's data manager re-initialises the location.
    virtual void initLocation(int location) = 0;
    /// The controller makes a new statistics object for the location.
    virtual void initStatsManager(int location) = 0;
    /// The journal switches to the current journal location.
    virtual void changeJournalLocation() = 0;
    /// The graph keys are redrawn.
    virtual void forceKeyRedraw() = 0;
    /// Everything is redrawn (the controller's force_redraw with its flag).
    virtual void force_redraw(bool all) = 0;
    /// The statistics window is recomputed.
    virtual void updateStats() = 0;
    /// The last fetch times of locations 1 and 2 are cleared.
    virtual void setImmediateDecoderUpdate() = 0;
    /// A sampling cycle starts now.
    virtual void update_weather() = 0;
    /// The sun times are recomputed from the stored position.
    virtual void calcSunSetRiseTimes() = 0;
};

}  // namespace qnd::prefs
