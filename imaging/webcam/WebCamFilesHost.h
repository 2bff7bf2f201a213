#pragma once
// What the web cam overlay and file writer need of the program around it: the
// live readings and their recent changes, the date and time texts, the web cam's
// status, the web folder, which sizes the custom web pages use, the log and the
// compass words. The application controller implements it; tests give their own.
//
// Thread-safety: called on the main thread only (the save tick and the preview).

#include <QString>

#include "store/DataTypeCode.h"

namespace qnd::webcam {

/// The recent changes the overlay prints in brackets, in the user's units. A
/// change without a valid past reading is NaN, and its line shows no change.
struct OverlayChanges {
    double temperature = 0.0;    ///< over 1 hour
    double dewPoint = 0.0;       ///< over 1 hour
    double humidity = 0.0;       ///< over 1 hour
    double pressure = 0.0;       ///< over 3 hours
    double windSpeed = 0.0;      ///< average wind speed, over 1 hour
    double gust = 0.0;           ///< over 1 hour
    double windDirection = 0.0;  ///< average wind direction, over 1 hour
    double rainRate = 0.0;       ///< over 1 hour
    double dailyRain = 0.0;      ///< over 1 hour
};

class WebCamFilesHost {
public:
    virtual ~WebCamFilesHost() = default;

    /// The live reading of a quantity in the user's units; NaN when the station does
    /// not measure it (or its value is not valid).
    virtual double realTimeValue(DataTypeCode code) = 0;
    /// The current date and time as the program shows them.
    virtual QString currentDateText() = 0;
    virtual QString currentTimeText() = 0;
    /// 0 no camera, 1 the web cam is disabled, 2 running.
    virtual int webCamStatus() = 0;
    /// The web folder the files are written to, without a closing "/".
    virtual QString webFolder() = 0;
    /// Whether the custom web pages use the picture of that width.
    virtual bool needWebCam320() = 0;
    virtual bool needWebCam640() = 0;
    virtual bool needWebCam800() = 0;
    virtual bool needWebCam1280() = 0;
    /// One line of the program's log; the caller is not held up.
    virtual void do_log_entry(const QString& text) = 0;
    /// The compass words of a direction in degrees in the unit style `units`, as
    /// the first location words them.
    virtual QString compassWords(double degrees, int units) = 0;
    /// The nine changes, read at the moment of the call.
    virtual OverlayChanges changes() = 0;
};

}  // namespace qnd::webcam
