#pragma once
// Everything that shapes the simulated console: its weather, the sensors it has,
// its own settings (rain collector, archive period, record layout, batteries) and
// its clock at start. Set from the command line, a JSON scenario file or the
// control channel, all through `applySetting` so the three agree on names.
// Thread-safety: plain data, used on the simulator's one thread.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace consolesim {

struct Settings {
    // The weather: smooth cycles plus a seeded wobble; the same seed and console
    // time always give the same readings.
    std::uint64_t seed = 1;
    double temp_mean_c = 12.0;
    double temp_swing_c = 6.0;  ///< half the day's range; warmest at 15:00
    double humidity_mean = 70.0;
    double humidity_swing = 20.0;
    double pressure_mean_mb = 1013.0;
    double pressure_swing_mb = 12.0;
    double pressure_period_h = 72.0;
    double wind_mean_kmh = 12.0;
    double wind_swing_kmh = 8.0;
    double gust_kmh = 10.0;
    double wind_dir_deg = 225.0;
    double wind_dir_swing_deg = 60.0;
    double rain_peak_mm_per_hour = 2.0;
    double rain_period_h = 24.0;  ///< one shower per period
    double rain_fraction = 0.2;   ///< share of each period it rains
    double solar_peak_wm2 = 800.0;
    double inside_temp_c = 21.0;
    double inside_humidity = 45.0;

    // How many of each optional sensor the console has (the rest read "none").
    int extra_temperatures = 1;  ///< 0 to 7
    int extra_humidities = 1;    ///< 0 to 7
    int soil_temperatures = 1;   ///< 0 to 4
    int soil_moistures = 1;      ///< 0 to 4
    int leaf_temperatures = 1;   ///< 0 to 4
    int leaf_wetnesses = 1;      ///< 0 to 4
    int wind_vane = 1;           ///< 0: the direction reads "no reading"

    // The console itself.
    int rain_collector = 0;     ///< setup bits 4-5: 0 = 0.01 in, 1 = 0.2 mm, 2 = 0.1 mm
    int setup_bits = 0x00;      ///< the other bits of the setup byte
    int archive_period = 10;    ///< minutes
    int archive_records = 100;  ///< records in the log at start
    char record_layout = 'B';   ///< 'A' (older) or 'B' (newer)
    double console_volts = 4.75;
    int tx_battery = 0;  ///< bit k set: transmitter k+1 weak
    int forecast_rule = 6;
    int loop_interval_ms = 2000;  ///< between the packets of one "LOOP n"

    // The console clock: naive wall-clock fields, no time zone.
    QDateTime start_time;     ///< invalid: the computer's local time at start
    double clock_rate = 1.0;  ///< console seconds per real second; 0 stops the clock
};

/// Sets one named value from text. Returns an empty string on success, else what is wrong.
QString applySetting(Settings& settings, const QString& key, const QString& value);
/// Applies every key of a JSON object file; empty string on success.
QString applyScenarioFile(Settings& settings, const QString& path);
/// The names `applySetting` knows.
QStringList settingNames();

/// Millimetres per tip of the console's rain collector.
double tipMillimetres(int rain_collector);

/// Console times are seconds of a naive calendar (the wall-clock fields read as UTC).
qint64 toConsoleSeconds(const QDateTime& naive);
QDateTime fromConsoleSeconds(qint64 seconds);
/// Parses "yyyy-MM-ddTHH:mm[:ss]" as naive wall-clock fields.
QDateTime parseNaiveTime(const QString& text);

}  // namespace consolesim
