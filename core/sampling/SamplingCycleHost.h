#pragma once
// What the sampling cycle needs from its owner, the application controller: the
// sources of readings (the station driver host, the decoder lookup), the data
// manager of each location, the clock service, the log and the mail service, and
// the displays and services a stored sample is announced to. The controller
// implements it (ControllerSamplingHost); tests record.
//
// Thread-safety: the cycle calls every operation on the main thread only, so an
// implementation may touch widgets in any of them.

#include <QString>
#include <functional>

#include "store/DataTypeCode.h"

class LogManager;
class QNDDataManager;
class StationPlugInManager;
class TimeBaseManager;
class ToolManagerDataLookup;

class SamplingCycleHost {
public:
    virtual ~SamplingCycleHost() = default;

    // ---- Sources, store and services ----

    /// The data manager of location 0-2; null when the location has none.
    virtual QNDDataManager* dataManager(int location) = 0;
    /// The station driver host; null before it is made.
    virtual StationPlugInManager* stationHost() = 0;
    /// True when a station is connected (the controller's have_hw_wx).
    virtual bool haveStation() = 0;
    virtual ToolManagerDataLookup& decoderLookup() = 0;
    virtual TimeBaseManager& timeBase() = 0;
    virtual LogManager& log() = 0;
    /// One mail through the mail service; true when the mail relay took it.
    virtual bool sendEmail(const QString& subject, const QString& content,
                           const QString& address) = 0;

    // ---- The location's current-conditions text ----

    virtual void set_current_conditions_str(int location, const QString& text) = 0;
    virtual QString get_current_str(int location) = 0;

    // ---- Texts of the sample lines ----

    /// The unit label of a quantity in the user's units.
    virtual QString getUnitsString(DataTypeCode code) = 0;
    /// Compass words for a direction in degrees under a direction-units choice.
    virtual QString getDirectionAsCompassMoreEnglish(float degrees, int units) = 0;

    // ---- Windows ----

    /// First-run questions: the user manual, and the location set-up. Asked without
    /// waiting: the cycle goes on at once, and the answers are handled when given.
    /// `answered` runs once the manual question is answered (either button); never
    /// when it closes unanswered, nor for a question already asked in this run.
    virtual void checkReadManual(std::function<void()> answered) = 0;
    virtual void checkLocationSet() = 0;
    virtual void setStatusBarText(const QString& text) = 0;
    /// Starts or stops a location's fetch spinner on both graph control panels.
    virtual void setLookupProgress(int location, bool running) = 0;
    /// Redraws every display; `all` also asks for a new statistics text.
    virtual void force_redraw(bool all) = 0;
    /// Takes a web cam frame for the web pages.
    virtual void getWebVideoFrame() = 0;

    // ---- What a stored sample is announced to ----

    /// The records check of a location, made before the sample is stored.
    virtual void checkForNewRecord(float temperature, float dewpoint, float windchill,
                                   float pressure, float windspeed, float precipitation,
                                   int location) = 0;
    /// The location's statistics thread takes the new sample.
    virtual void updateStatistics(int location) = 0;
    /// Speaks the stored weather of a location (the speech service decides whether).
    virtual void speak_weather(int location) = 0;
    /// The data server gets today's minima and maxima in stored units.
    virtual void updateDataServerMinMax() = 0;
    virtual void enableDataViewer() = 0;

    // ---- The end of a cycle ----

    /// The template web pages learn that a new sample exists.
    virtual void weatherSync() = 0;
    /// The mail service sends its daily mails when the day has turned.
    virtual void check_email_test() = 0;
};
