// The station reads with their retries, and the live readers that decode them.

#include <QString>

#include "drivers/NibbleSerialDriver/NibbleSerialDriver.h"
#include "drivers/NibbleSerialDriver/NibbleSerialSettingKeys.h"
#include "drivers/NibbleSerialDriver/WS2300Console.h"
#include "drivers/NibbleSerialDriver/WS2300Protocol.h"
#include "platform/Defaults.h"

namespace {

constexpr double kSettleBeforeRead_s = 0.05;
constexpr double kReadRetryPause_s = 0.5;
constexpr double kWriteRetryPause_s = 0.4;
constexpr int kWindFrameReads = 15;
constexpr double kWindFramePause_s = 0.5;

constexpr double kRain24hLimit_mm = 2000.0;
constexpr double kRainRateLimit_mm = 200.0;

}  // namespace

// --- Reads and writes with retries ----------------------------------------------------------

int NibbleSerialDriver::NibbleSerialDriver_read(int address, int number, std::uint8_t* readdata) {
    for (int attempt = 1; attempt <= timing_.read_attempts; ++attempt) {
        // Each attempt starts on the descriptor held now: one reopened after a wake
        // is used, one closed since is not.
        WS2300Link link(port_, timing_);
        if (!link.isOpen()) break;  // no port (asleep, or a reset that failed): nobody to ask
        if (check_ws2300(link)) {
            link.pause(kSettleBeforeRead_s);
            const double asked_at = now();
            const int result = read_data(link, address, number, readdata);
            const double read_at = now();
            // An answer that waited in the line through a stop of the program is the
            // station's memory of before the stop: asked for again. The next presence
            // handshake drops whatever of it is left.
            if (result == number && !answerCameLate(asked_at, read_at)) {
                answer_read_at_.store(read_at);
                return number;
            }
            if (result == ws2300::kChecksumMismatch) ++checksum_errors;
        }
        pause(kReadRetryPause_s);
    }
    ws2300Console(port_.isOpen() ? QStringLiteral("NibbleSerialDriver timeout.")
                                 : QStringLiteral("NibbleSerialDriver driver: no open port."));
    return -1;
}

int NibbleSerialDriver::NibbleSerialDriver_write(int address, int number, int base,
                                                 const std::uint8_t* nibbles) {
    for (int attempt = 1; attempt <= timing_.write_attempts; ++attempt) {
        WS2300Link link(port_, timing_);
        if (!link.isOpen()) break;
        if (check_ws2300(link) && write_data(link, address, number, base, nibbles) == number)
            return number;
        pause(kWriteRetryPause_s);
    }
    return -1;
}

// --- Live readers ---------------------------------------------------------------------------

double NibbleSerialDriver::readTemperatureAt(int address) {
    std::uint8_t b[2];
    if (NibbleSerialDriver_read(address, 2, b) != 2) return kNoAnswerMarker;
    return ws2300::decodeTemperature(b);
}

double NibbleSerialDriver::temperature_indoor() {
    return readTemperatureAt(ws2300::kInsideTemperature);
}

double NibbleSerialDriver::temperature_outdoor() {
    return readTemperatureAt(ws2300::kOutsideTemperature);
}

double NibbleSerialDriver::windchill() {
    return readTemperatureAt(ws2300::kWindChill);
}

double NibbleSerialDriver::dewpoint() {
    return readTemperatureAt(ws2300::kDewPoint);
}

int NibbleSerialDriver::readHumidityAt(int address) {
    std::uint8_t b = 0;
    if (NibbleSerialDriver_read(address, 1, &b) != 1) return static_cast<int>(kNoAnswerMarker);
    return ws2300::decodeHumidity(b);
}

int NibbleSerialDriver::humidity_indoor() {
    return readHumidityAt(ws2300::kInsideHumidity);
}

int NibbleSerialDriver::humidity_outdoor() {
    return readHumidityAt(ws2300::kOutsideHumidity);
}

double NibbleSerialDriver::rel_pressure() {
    std::uint8_t b[3];
    if (NibbleSerialDriver_read(ws2300::kPressure, 3, b) != 3) return kNoAnswerMarker;
    return ws2300::decodePressure(b);
}

double NibbleSerialDriver::rainMultiplier() {
    const double m = qnd::Defaults::standard().get(ws2300::settings::kRainMultiplier);
    return m == 0.0 ? 1.0 : m;
}

double NibbleSerialDriver::readRainAt(int address, double limit, double refused) {
    std::uint8_t b[3];
    if (NibbleSerialDriver_read(address, 3, b) != 3) return kNoAnswerMarker;
    const double mm = ws2300::decodeRain(b);
    // The limits hold for the station's own figure, before the collector's correction.
    if (mm < 0.0 || mm > limit) return refused;
    return mm / rainMultiplier();
}

double NibbleSerialDriver::rain_24h() {
    return readRainAt(ws2300::kRain24h, kRain24hLimit_mm, kSensorErrorMarker);
}

double NibbleSerialDriver::rain_1h() {
    // A rate beyond any storm is taken for a garbled read, not for a sensor fault.
    return readRainAt(ws2300::kRain1h, kRainRateLimit_mm, kNoAnswerMarker);
}

double NibbleSerialDriver::rain_total() {
    std::uint8_t b[3];
    if (NibbleSerialDriver_read(ws2300::kRainTotal, 3, b) != 3) return kNoAnswerMarker;
    return ws2300::decodeRain(b) / rainMultiplier();
}

double NibbleSerialDriver::wind_current(double /*conversion_ratio*/, double* winddir) {
    std::uint8_t b[3];
    for (int read = 1; read <= kWindFrameReads; ++read) {
        if (NibbleSerialDriver_read(ws2300::kWind, 3, b) != 3) {
            *winddir = kSensorErrorMarker;
            return kNoAnswerMarker;
        }
        // The station rewrites the frame while it takes a new sample; the last frame
        // is used as it is when no valid one came.
        if (ws2300::isValidWindFrame(b) || read == kWindFrameReads) break;
        pause(kWindFramePause_s);
    }
    *winddir = ws2300::decodeWindDirection(b);
    return ws2300::decodeWindSpeed(b);
}
