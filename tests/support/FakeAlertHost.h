/*
 * Lets a test decide what the alert code reads and see what it did in return. The host hands out
 * pointers into its own array of FakeAlertLocationData, so values the test sets through data are
 * the ones the alert code gets. Plain values are atomics; strings, maps, callbacks and the current
 * reading sit behind one mutex per object. Calls with an outside effect only add a line, set a
 * flag or raise a counter, and the test reads these after the tick.
 */
#pragma once
// The alerts' host in tests: settable readings, locations and unit texts, and a
// record of the log lines, console lines and files opened. Every location has a
// FakeAlertLocationData whose values the test sets.
//
// Thread-safety: the recorded lines and the settable values are guarded, so the
// alert cycle's thread and the test may use it at once.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "alerts/AlertServices.h"

namespace qnd::test {

// One location's readings. Each atomic is set and read by itself, so a tick running meanwhile may
// see one new value beside an old one; that is why related values belong before the tick. Nothing
// is computed from anything else: a new temperature leaves the heat index and the dew point as
// they were.
class FakeAlertLocationData final : public AlertLocationData {
public:
    // Values in the user's units unless named "_C"; set them before the tick.
    std::atomic<float> temperature_C{10.0f};
    // Independent of temperature_C: a test that changes the temperature sets both, or the getters
    // for Celsius and for the user's units disagree.
    std::atomic<float> temperatureUser{10.0f};
    std::atomic<float> dewpoint{5.0f};
    std::atomic<float> pressure{1013.0f};
    std::atomic<float> gust{0.0f};
    std::atomic<float> insideTemperature{20.0f};
    std::atomic<float> heatIndex{10.0f};
    std::atomic<float> rainRate{0.0f};
    std::atomic<float> rh{50.0f};
    std::atomic<float> winddirection{0.0f};
    std::atomic<float> dailyRain{0.0f};
    /// False: nothing measured the rain today (no rain gauge).
    std::atomic<bool> rainMeasured{true};
    std::atomic<int> temperatureUnit{0};
    // Speaks for the location as a whole; a single missing quantity is given through
    // setNotCarried.
    std::atomic<bool> measured{true};
    /// Each quantity's hour delta; a code without one gives 10000000.
    void setHourDelta(DataTypeCode code, float value) {
        QMutexLocker lock(&mutex_);
        deltas_[code] = value;
    }
    /// The value every sample index gives for a code (default 0); none: the minute
    /// holds no value of it.
    void setValueAtIndex(DataTypeCode code, std::function<std::optional<float>(int index)> value) {
        // The function is later called with mutex_ held, so it must not call a locking method of
        // the same object, such as getHourDelta: QMutex is not recursive and the thread would wait
        // for itself.
        QMutexLocker lock(&mutex_);
        atIndex_[code] = std::move(value);
    }

    bool hasMeasuredData() override { return measured.load(); }
    /// The quantities the newest reading did not carry (by code).
    void setNotCarried(std::set<DataTypeCode> codes) {
        // Replaces the earlier set instead of adding to it; an empty set means that every quantity
        // was carried.
        QMutexLocker lock(&mutex_);
        notCarried_ = std::move(codes);
    }
    bool currentHoldsValue(DataTypeCode code) override {
        QMutexLocker lock(&mutex_);
        return notCarried_.count(code) == 0;
    }
    float get_current_temperature() override { return temperature_C.load(); }
    float get_current_temperature_in_units(bool userUnits) override {
        return userUnits ? temperatureUser.load() : temperature_C.load();
    }
    float get_current_temperature_converted() override { return temperatureUser.load(); }
    float get_current_dewpoint_converted() override { return dewpoint.load(); }
    float get_current_pressure_converted() override { return pressure.load(); }
    float get_current_gust_converted() override { return gust.load(); }
    float get_current_internal_temperature_converted() override { return insideTemperature.load(); }
    float get_current_heat_index_converted() override { return heatIndex.load(); }
    float get_current_rain_rate_converted() override { return rainRate.load(); }
    float get_current_rh() override { return rh.load(); }
    float get_current_winddirection() override { return winddirection.load(); }
    std::optional<float> measuredDailyRain() override {
        // No value differs from 0.0 here: 0.0 is a gauge that measured a dry day, no value a day
        // without a measurement.
        if (!rainMeasured.load()) return std::nullopt;
        return dailyRain.load();
    }
    float getHourDelta(DataTypeCode code) override {
        QMutexLocker lock(&mutex_);
        // Uses find because operator[] would insert a delta of 0, and a code that was never set
        // would then look like a steady value.
        const auto it = deltas_.find(code);
        return it == deltas_.end() ? 10000000.0f : it->second;
    }
    /// How convert() turns a metric value into the user's unit; unset, values pass
    /// unchanged (the tests' user units are metric).
    void setConversion(std::function<double(float value, DataTypeCode code)> conversion) {
        // The conversion also runs with mutex_ held, so it has to work from its arguments without
        // calling this object's locking methods.
        QMutexLocker lock(&mutex_);
        conversion_ = std::move(conversion);
    }
    double convert(float value, DataTypeCode code) override {
        QMutexLocker lock(&mutex_);
        return conversion_ ? conversion_(value, code) : value;
    }
    // Only code 1 has a unit the test can change; any other code reports 0.
    int get_units(DataTypeCode code) override { return code == 1 ? temperatureUnit.load() : 0; }
    std::optional<float> get_data_converted_at_index(DataTypeCode code, int index) override {
        QMutexLocker lock(&mutex_);
        const auto it = atIndex_.find(code);
        // Three results are possible: 0 when no function was set for the code, the function's
        // value, or no value when the function returns none.
        return it == atIndex_.end() ? std::optional<float>(0.0f) : it->second(index);
    }

private:
    QMutex mutex_;
    std::map<DataTypeCode, float> deltas_;
    std::set<DataTypeCode> notCarried_;
    std::map<DataTypeCode, std::function<std::optional<float>(int)>> atIndex_;
    std::function<double(float, DataTypeCode)> conversion_;
};

// The host for three locations, numbered 0 to 2. The overrides check the number and answer any
// other with false, an empty string or null, so a test may try a bad location through them.
class FakeAlertHost final : public AlertHost {
public:
    std::atomic<int> haveStation{1};
    std::atomic<bool> firstSampleTaken{true};
    std::array<std::atomic<bool>, 3> inUse{true, true, true};
    std::array<FakeAlertLocationData, 3> data;
    std::atomic<double> realTimeRainRate{0.0};
    std::atomic<bool> emailFail{false};
    std::atomic<int> lockOuts{0};

    void setReading(const WeatherReading& reading) {
        QMutexLocker lock(&mutex_);
        reading_ = reading;
    }
    // Here the location has to be 0 to 2, as it indexes the array directly.
    void setConditions(int location, const QString& text) {
        QMutexLocker lock(&mutex_);
        conditions_[static_cast<size_t>(location)] = text;
    }
    void setLocationName(int location, const QString& name) {
        QMutexLocker lock(&mutex_);
        names_[static_cast<size_t>(location)] = name;
    }
    // Returns a copy made under the lock, so the test can go through it while the alert thread
    // adds further lines.
    QStringList logLines() const {
        QMutexLocker lock(&mutex_);
        return log_;
    }
    QStringList consoleLines() const {
        QMutexLocker lock(&mutex_);
        return console_;
    }
    QStringList opened() const {
        QMutexLocker lock(&mutex_);
        return opened_;
    }
    // Empties the three lists only; emailFail, lockOuts and the values the test has set stay as
    // they are.
    void clearRecords() {
        QMutexLocker lock(&mutex_);
        log_.clear();
        console_.clear();
        opened_.clear();
    }

    int get_have_hw_wx() override { return haveStation.load(); }
    WeatherReading getImmediateHWWeather() override {
        QMutexLocker lock(&mutex_);
        return reading_;
    }
    double getRealTimeDataConverted(DataTypeCode code) override {
        return code == 7 ? realTimeRainRate.load() : 0.0;
    }
    bool hasFirstSampleBeenTaken() override { return firstSampleTaken.load(); }
    bool isLocationInUse(int location) override {
        // The range is checked before the cast: -1 turned into size_t would be a huge index.
        return location >= 0 && location < 3 && inUse[static_cast<size_t>(location)].load();
    }
    QString get_current_str(int location) override {
        QMutexLocker lock(&mutex_);
        return location >= 0 && location < 3 ? conditions_[static_cast<size_t>(location)]
                                             : QString();
    }
    QString getLocationString(int location) override {
        QMutexLocker lock(&mutex_);
        return location >= 0 && location < 3 ? names_[static_cast<size_t>(location)] : QString();
    }
    AlertLocationData* locationData(int location) override {
        return location >= 0 && location < 3 ? &data[static_cast<size_t>(location)] : nullptr;
    }
    /// Metric labels: the tests' user units are metric.
    QString getUnitsString(DataTypeCode code) override { return unit(code); }
    QString getUnitsDeltaString(DataTypeCode code) override {
        const QString u = unit(code);
        // A code without a unit stays empty instead of becoming a bare "/h"; code 1 gives "°C/h".
        return u.isEmpty() ? u : u + QStringLiteral("/h");
    }
    void do_log_entry(const QString& text) override {
        QMutexLocker lock(&mutex_);
        log_.append(text);
    }
    void consoleTrace(const QString& line) override {
        QMutexLocker lock(&mutex_);
        console_.append(line);
    }
    void openUserItem(const QString& path) override {
        QMutexLocker lock(&mutex_);
        opened_.append(path);
    }
    void setEmailFail(bool failed) override { emailFail.store(failed); }
    // Counted, not flagged, so a test can tell one call from several.
    void lockOutCustomAlertsProcessingTemporarily() override { lockOuts.fetch_add(1); }

private:
    // Static and without state, so it is called without the lock. Codes not listed, such as 6,
    // have no unit.
    static QString unit(DataTypeCode code) {
        switch (code) {
            case 1:
            case 2:
            case 3:
            case 11:
            case 15:
                return QStringLiteral("°C");
            case 4:
                return QStringLiteral("mb");
            case 5:
            case 12:
                return QStringLiteral("km/h");
            case 7:
            case 8:
            case 14:
                return QStringLiteral("mm");
            case 9:
                return QStringLiteral("%");
            case 17:
                return QStringLiteral("W/m²");
            default:
                return {};
        }
    }

    // Mutable because the const getters of the recorded lines have to lock it too.
    mutable QMutex mutex_;
    WeatherReading reading_;
    std::array<QString, 3> conditions_{};
    std::array<QString, 3> names_{QStringLiteral("Local"), QStringLiteral("Cupertino, California"),
                                  QStringLiteral("Sydney, New South Wales")};
    QStringList log_;
    QStringList console_;
    QStringList opened_;
};

}  // namespace qnd::test
