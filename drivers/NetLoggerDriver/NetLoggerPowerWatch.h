#pragma once
// The watch over the station's power: the transmitter battery byte and the
// console voltage of every good LOOP packet, with administrator mails when a
// battery turns weak or good and when the console voltage falls low and recovers,
// and the power test, which feeds the watch a voltage that falls and climbs again
// so the user can see the mails and displays work.
//
// Thread-safety: check() runs on the driver thread; startPowerTest() is called on
// the main thread. The test's on/off switch is atomic; the simulated voltage's
// offset and step are read and written without a lock (a torn read only shifts
// the simulation by one packet).

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

class StationPlugInManagerAPI;

namespace nlgr {

class NetLoggerPowerWatch {
public:
    /// Texts of the driver's own table.
    using Localise = std::function<QString(const char* key)>;
    NetLoggerPowerWatch(StationPlugInManagerAPI*& host, Localise localise);

    /// One packet's battery byte and console voltage: the power test may replace
    /// them first; then both checks run on them.
    void check(std::uint8_t& battery, float& volts);

    void checkTXBattStatus(std::uint8_t battery);
    void checkConsoleBatteryStatus(float volts);
    void startPowerTest();
    bool powerTestRunning() const { return run_psu_test.load(); }

private:
    void powerTestStep(std::uint8_t& battery, float& volts);
    bool sendPowerMail(const QString& body, const char* subject_key);
    static bool sendPowerEmailSetting();

    StationPlugInManagerAPI*& host_;
    Localise localise_;
    std::uint8_t old_transmitter_battery_status = 0;
    bool sent_console_volts_fail_email = false;
    bool sent_console_volts_good_email = false;
    std::atomic<bool> run_psu_test{false};
    float psu_test_offset_ = 0.0f;
    float psu_test_step_ = 0.05f;
};

}  // namespace nlgr
