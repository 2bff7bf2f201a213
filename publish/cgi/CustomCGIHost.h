#pragma once
// What the custom CGI upload needs of the program beyond every worker's needs: a
// copy of the station's latest reading.
//
// Thread-safety: called on the upload's own thread; the copy is taken whole.

#include "drivers/api/WeatherReading.h"
#include "publish/worker/WorkerHost.h"

namespace qnd::publish {

class CustomCGIHost : public WorkerHost {
public:
    /// Copies the controller's latest station reading, whole, into `place`.
    virtual void getImmediateHWWeather(WeatherReading& place) = 0;
};

}  // namespace qnd::publish
