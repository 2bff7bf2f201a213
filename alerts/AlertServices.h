#pragma once
// What the alerts and the mail service use of the rest of the program: the
// station's reading, the locations, their stored data, the unit texts, the log and
// opening a user's file. The controller implements these over its own parts; tests
// give fakes (tests/support/FakeAlertHost.h).
//
// Thread-safety: every operation may be called from any thread (the alert cycle's,
// a mail sender's, the main thread) and returns without waiting for the main
// thread: the log line and the file opening are handed to the main thread.

#include <QString>
#include <optional>

#include "drivers/api/WeatherReading.h"
#include "store/DataTypeCode.h"

/// One location's stored data as the alerts read it; values "converted" are in the
/// user's display units.
class AlertLocationData {
public:
    virtual ~AlertLocationData() = default;
    /// False while the newest stored minute holds no measured values: no reading yet,
    /// or only defaults stored in place of a failed fetch.
    virtual bool hasMeasuredData() = 0;
    /// Whether the newest measured reading carried the quantity code; the current
    /// getters below give a default or an older value for one it did not carry.
    virtual bool currentHoldsValue(DataTypeCode code) = 0;
    /// The newest stored temperature, degrees Celsius.
    virtual float get_current_temperature() = 0;
    /// The same in degrees Celsius (false) or in the user's temperature unit (true).
    virtual float get_current_temperature_in_units(bool userUnits) = 0;
    virtual float get_current_temperature_converted() = 0;
    virtual float get_current_dewpoint_converted() = 0;
    virtual float get_current_pressure_converted() = 0;
    virtual float get_current_gust_converted() = 0;
    virtual float get_current_internal_temperature_converted() = 0;
    virtual float get_current_heat_index_converted() = 0;
    virtual float get_current_rain_rate_converted() = 0;
    /// Percent.
    virtual float get_current_rh() = 0;
    /// Degrees.
    virtual float get_current_winddirection() = 0;
    /// Rain since local midnight, display units; none when nothing measured the rain
    /// today (a location without a rain gauge).
    virtual std::optional<float> measuredDailyRain() = 0;
    /// The newest converted value minus the one an hour before; 10000000 when there
    /// is no valid sample from an hour before.
    virtual float getHourDelta(DataTypeCode code) = 0;
    /// A value in the stored metric unit turned into the user's display unit.
    virtual double convert(float value, DataTypeCode code) = 0;
    /// The user's unit choice of a quantity (1: temperature, 0 Celsius).
    virtual int get_units(DataTypeCode code) = 0;
    /// The quantity at a sample index (minutes back from the newest), display units;
    /// none when that minute holds no value of it (no reading, or a file imported
    /// without the quantity).
    virtual std::optional<float> get_data_converted_at_index(DataTypeCode code, int index) = 0;
};

class AlertHost {
public:
    virtual ~AlertHost() = default;
    /// 1 when a station was connected at start-up, else 0; never changes.
    virtual int get_have_hw_wx() = 0;
    /// A copy of the station's latest reading.
    virtual WeatherReading getImmediateHWWeather() = 0;
    /// The latest real-time station value in display units (7: rain rate).
    virtual double getRealTimeDataConverted(DataTypeCode code) = 0;
    virtual bool hasFirstSampleBeenTaken() = 0;
    /// Location index 0-2.
    virtual bool isLocationInUse(int location) = 0;
    /// The location's current-conditions text.
    virtual QString get_current_str(int location) = 0;
    /// The location's display name (settings Location1..Location3).
    virtual QString getLocationString(int location) = 0;
    /// The location's stored data; null before start-up made it.
    virtual AlertLocationData* locationData(int location) = 0;
    /// Unit label of a quantity ("°C"), and of its change per hour ("°C/h").
    virtual QString getUnitsString(DataTypeCode code) = 0;
    virtual QString getUnitsDeltaString(DataTypeCode code) = 0;
    /// One entry in the log window; handed to the main thread, never waited for.
    virtual void do_log_entry(const QString& text) = 0;
    /// One line on the console trace.
    virtual void consoleTrace(const QString& line) = 0;
    /// Opens a file with its default application (the path is an argument, never
    /// a shell command); done on the main thread, not waited for. A file that
    /// cannot be opened is not reported.
    virtual void openUserItem(const QString& path) = 0;
    /// The controller's e-mail failure flag.
    virtual void setEmailFail(bool failed) = 0;
    /// Pauses the custom alerts for a while (a rule was added or deleted).
    virtual void lockOutCustomAlertsProcessingTemporarily() = 0;
};
