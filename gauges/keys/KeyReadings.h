/*
 * Adapts a data manager to the KeyReadings interface, so that the key code can read stored minutes
 * without holding the manager itself. The calls are forwarded in KeyReadings.cpp.
 */
#pragma once
// A data manager's stored minutes as the graph keys read them.
//
// Thread-safety: as the data manager's getters.

#include "gauges/keys/KeyHost.h"

// A forward declaration is enough for the reference held below, and keeps the store's header out
// of this one.
class QNDDataManager;

class DataManagerKeyReadings final : public KeyReadings {
public:
    explicit DataManagerKeyReadings(QNDDataManager& manager) : m_(manager) {}

    int getLastKnownGoodSampleIndex() override;
    int isEntryValid(int index) override;
    double getDateFromIndex(int index) override;
    double get_date_of_last_sample() override;
    float getTemperatureAtIndexConverted(int index) override;
    float getDewpointAtIndexConverted(int index) override;
    float getWindchillAtIndexConverted(int index) override;
    float getWindspeedAtIndexConverted(int index) override;
    float getWinddirectionAtIndex(int index) override;
    float getPressureAtIndexConverted(int index) override;
    float getPrecipitationAtIndexConverted(int index) override;
    float getHourDelta(DataTypeCode code) override;
    int get_units(DataTypeCode code) override;
    QString get_conditions_at_index(int index) override;
    bool holdsQuantityAtIndex(DataTypeCode code, int index) override;

private:
    // Not owned: the manager must outlive this object.
    QNDDataManager& m_;
};
