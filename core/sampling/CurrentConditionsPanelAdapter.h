#pragma once
// Connects the live update's gauge-panel sink to a current-conditions panel: every
// driver update's reading goes to the panel's updateData().
//
// Thread-safety: called on the station driver thread; the panel takes readings
// from any thread and draws on its own.

#include "core/sampling/RealTimeSinks.h"
#include "gauges/panel/currentConditionsView.h"

class CurrentConditionsPanelAdapter final : public CurrentConditionsPanel {
public:
    /// `panel` must outlive the adapter.
    explicit CurrentConditionsPanelAdapter(currentConditionsView& panel) : panel_(panel) {}
    void updateData(const WeatherReading& reading) override { panel_.updateData(reading); }

private:
    currentConditionsView& panel_;
};
