#pragma once
// Where the live station reading goes after every driver update besides the
// controller's own copy: the two current-conditions gauge panels and the data
// server. Both are built elsewhere; these are the operations the live update
// calls on them.
//
// Thread-safety: both are called on the station driver thread. Implementations
// copy what they need and hand it on to their own threads themselves.

#include "drivers/api/WeatherReading.h"

/// A current-conditions gauge panel (the on-screen one and the web one).
class CurrentConditionsPanel {
public:
    virtual ~CurrentConditionsPanel() = default;
    /// Takes the reading's valid quantities and comms counters for display.
    virtual void updateData(const WeatherReading& reading) = 0;
};

/// The data server that serves live readings to clients.
class LiveDataServer {
public:
    virtual ~LiveDataServer() = default;
    virtual void updateCurrentWeather(WeatherReading reading) = 0;
};
