#pragma once
// The station driver of the WMR 928/968 consoles. The console sends its sensors'
// reports unasked as short frames; the driver takes one byte from the port per
// cycle, assembles the frames (sync pair, type, data, checksum), decodes each into
// the published reading with its plausibility windows, watches each sensor for
// silence (180 s) and presents 32 channels, three of them extra sensors with names
// the user gives. Extra sensor 3 may stand in for the outside sensor, and a user
// factor divides the rain readings. The driver keeps no history.
//
// The frame layer is in FrameSerialFrames.cpp, the rest in FrameSerialDriver.cpp.
//
// Thread-safety: the cycle runs on the driver thread; the probe, the connect, sleep
// and wake on the main thread, never beside a cycle (the host's order of calls).
// getChannelData() reads the published fields without a lock, as every driver does,
// and writes nothing: the outside-sensor substitution is made on its own copy.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "drivers/FrameSerialDriver/SerialDriverFrameSerialDriver.h"
#include "drivers/skeleton/StandardChannels.h"
#include "drivers/skeleton/StationDriverSkeleton.h"

class FrameSerialDriver : public StationDriverSkeleton {
public:
    static constexpr std::int32_t kChannelCount = 32;
    /// Seconds of silence after which a sensor's values turn invalid.
    static constexpr double kSensorTimeout_s = 180.0;
    /// Invalid wind directions between two of their log lines.
    static constexpr int kWindErrorPacing = 300;

    FrameSerialDriver();
    ~FrameSerialDriver() override;

    // --- StationPlugInProtocol ----------------------------------------------------------

    std::uint32_t driverVersion() const override { return 101; }
    QString getName() const override;
    float getUpdateRateInSeconds() const override { return 0.01f; }
    bool isIPBased() const override { return false; }
    void initWithQND(StationPlugInManagerAPI* host) override;
    bool testForStation(const QString& path) override;
    std::int32_t initialiseComms(const QString& path) override;
    void prepareToRun() override;
    void sleep() override;
    void awake() override;
    void updateData() override;
    std::uint32_t getNumberOfChannels() const override { return kChannelCount; }
    QString getChannelName(std::int32_t channel) const override;
    ChannelType getChannelType(std::int32_t channel) const override;
    ChannelData getChannelData(std::int32_t channel) const override;
    bool getHistoricalFromHW(const QDateTime&, HistoricalReading*) override { return false; }
    bool getOldestHistoricalFromHW(HistoricalReading*) override { return false; }
    void showPrefs() override;

    // --- Set-up -------------------------------------------------------------------------

    /// How long the console probe listens. Set before use.
    void setProbePacing(const SerialDriverFrameSerialDriver::ProbePacing& pacing);
    /// Replaces the system's serial port list the console is searched in.
    void setPortLister(SerialDriverFrameSerialDriver::PortLister lister);

    /// The descriptor of the console's port; negative when there is none.
    int portDescriptor() const { return fd_.load(); }

    // --- The frame layer (FrameSerialFrames.cpp) ----------------------------------------

    /// One byte off the wire into the frame collector.
    void collectByte(std::uint8_t byte);
    /// Frame bytes stored so far, from the type byte on; the last one at `length`.
    /// 0 while the frame is incomplete, non-zero when it is finished.
    int decodeData(const std::uint8_t* buffer, int length);
    int decodeWind(const std::uint8_t* buffer, int length);
    int decodeRain(const std::uint8_t* buffer, int length);
    int decodeIndoorThermoHygro(const std::uint8_t* buffer, int length);
    int decodeOutdoorThermoHygro(const std::uint8_t* buffer, int length);
    int decodeOutdoorThermo(const std::uint8_t* buffer, int length);
    int decodeIndoorThermoHygroBaro();
    int decodeNewIndoorThermoHygroBaro(const std::uint8_t* buffer, int length);

    /// Frames that failed their checksum since the driver was created.
    std::int32_t checksumErrors() const { return checksum_errors.load(); }

protected:
    /// One byte from the port into the frame collector. After more than
    /// kLateAnswer_s without a read (the program stopped, or its thread held), what
    /// waited in the line and the readings held are set aside instead.
    void sequentialUpdateData() override;
    /// When the byte that finished the frame was read.
    double answerReadAt() const override;
    void closeComms() override;

    /// Every sensor timer that has run out: flags cleared, counted, logged, set again.
    void checkTimeOuts();

    // The frame collector.
    int sync = 0;  // 0 waiting for 0xFF, 1 one 0xFF seen, 2 inside a frame
    std::array<std::uint8_t, 256> buff{};
    int windex = 0;  // frame bytes stored, the type byte included

    int wind_error_count = 0;
    std::atomic<std::int32_t> checksum_errors{0};

    // Sensor timers: seconds since 1970 of the sensor's last good frame or expiry.
    double ExtTempHygroTimer = 0.0;
    double IntTempHygroBaroTimer = 0.0;
    double WindTimer = 0.0;
    double RainTimer = 0.0;
    bool ExtTempMissing = false;

private:
    /// The published reading as the channels show it, with the error counts of the
    /// outside sensor, for which extra sensor 3 may stand in.
    struct ShownReading : WeatherReading {
        std::int32_t ext_temp_fails;
        std::int32_t ext_hum_fails;
    };
    using Channel = ChannelEntry<FrameSerialDriver, ShownReading>;
    /// The channels: name, quantity and how each is read.
    static std::span<const Channel> channels();
    ShownReading shownReading() const;

    /// A temperature into `field`/`flag` through the window; true when it passed.
    bool takeTemperature(double t, float& field, bool& flag, std::int32_t* fail_counter);
    bool takeHumidity(int h, std::int32_t& field, bool& flag, std::int32_t* fail_counter);
    void passed() { ++hw_weather.good_comms; }
    void failed(std::int32_t* fail_counter);
    /// A checksum mismatch is counted; true when the frame is good.
    bool frameIsGood(const std::uint8_t* buffer, int length);
    /// One byte from the port, waiting at most the line's half second.
    bool readPortByte(std::uint8_t* byte) const;
    /// After `idle_s` without a read: drops what waited in the line and the frame
    /// begun, clears the readings held and restarts the sensor timers at `now_s`.
    void setAsideAfterPause(double idle_s, double now_s);
    void closePort();

    std::unique_ptr<SerialDriverFrameSerialDriver> serial_;  // created by initWithQND
    SerialDriverFrameSerialDriver::PortLister lister_;
    SerialDriverFrameSerialDriver::ProbePacing pacing_;
    std::atomic<int> fd_{-1};
    double last_read_at_ = 0.0;  // driver thread: when the last cycle read the port
    double byte_read_at_ = 0.0;  // driver thread: the byte being collected, 0 between cycles
};

/// Opens a new preferences window on the driver (defined with the window).
void openHWSetupWindow968(FrameSerialDriver* driver);
