// Fuzz target: the WS-2300 station's replies, through the driver's own protocol code
// over a real descriptor, and the decoders of the bytes read.
//
// The input's first byte chooses one of the reads the driver makes (and, with its
// high bit, a write of the archive period after it); the rest is what the station
// answers, one byte after another. The answers go into one end of a socket pair in
// packets of one byte, so that every receive sees one byte at a time as it would
// from the serial line; the port holds the other end. When the answers run out the
// line reads as silent at once.

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "drivers/NibbleSerialDriver/WS2300MemoryMap.h"
#include "drivers/NibbleSerialDriver/WS2300Port.h"
#include "drivers/NibbleSerialDriver/WS2300Protocol.h"
#include "fuzz/FuzzSupport.h"

namespace {

enum class Decode { Temperature, Humidity, Rain, Wind, Pressure, PressureDigits, Info, Record };

struct Read {
    int address;
    int count;
    Decode decode;
};

// The reads the driver makes of the station's memory.
constexpr std::array<Read, 14> kReads = {{
    {ws2300::kInsideTemperature, 2, Decode::Temperature},
    {ws2300::kOutsideTemperature, 2, Decode::Temperature},
    {ws2300::kWindChill, 2, Decode::Temperature},
    {ws2300::kDewPoint, 2, Decode::Temperature},
    {ws2300::kInsideHumidity, 1, Decode::Humidity},
    {ws2300::kOutsideHumidity, 1, Decode::Humidity},
    {ws2300::kRain24h, 3, Decode::Rain},
    {ws2300::kRain1h, 3, Decode::Rain},
    {ws2300::kRainTotal, 3, Decode::Rain},
    {ws2300::kWind, 3, Decode::Wind},
    {ws2300::kPressure, 3, Decode::Pressure},
    {ws2300::kPressureCorrection, 3, Decode::PressureDigits},
    {ws2300::kArchiveInfo, ws2300::kArchiveInfoBytes, Decode::Info},
    {ws2300::archiveRecordAddress(0), ws2300::kArchiveRecordBytes, Decode::Record},
}};

void decode(Decode kind, const std::uint8_t* b) {
    volatile double sink = 0.0;
    switch (kind) {
        case Decode::Temperature:
            sink = ws2300::decodeTemperature(b);
            break;
        case Decode::Humidity:
            sink = ws2300::decodeHumidity(b[0]);
            break;
        case Decode::Rain:
            sink = ws2300::decodeRain(b);
            break;
        case Decode::Wind:
            sink = ws2300::isValidWindFrame(b) + ws2300::decodeWindSpeed(b) +
                   ws2300::decodeWindDirection(b);
            break;
        case Decode::Pressure:
            sink = ws2300::decodePressure(b);
            break;
        case Decode::PressureDigits:
            sink = ws2300::decodePressureDigits(b);
            break;
        case Decode::Info: {
            const ws2300::ArchiveInfo info = ws2300::decodeArchiveInfo(b);
            sink = info.period_min + info.next_min + info.minute + info.hour + info.day +
                   info.month + info.year + info.index + info.count;
            break;
        }
        case Decode::Record: {
            const ws2300::ArchiveRecord r = ws2300::decodeArchiveRecord(b);
            sink = r.indoor_temp + r.outdoor_temp + r.pressure + r.internal_hum + r.external_hum +
                   r.raincount + r.windspeed + r.winddir + r.dewpoint + r.windchill;
            break;
        }
    }
    static_cast<void>(sink);
}

// Drops what the driver sent, so that its writes never wait on a full socket.
void drain(int fd) {
    std::uint8_t sent[256];
    while (::recv(fd, sent, sizeof sent, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qnd::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Far more than a presence check, a read and a write take; the socket holds them.
    if (size < 1 || size > 160) return -1;
    const Read& read = kReads[(data[0] & 0x7F) % kReads.size()];
    const bool thenWrite = data[0] & 0x80;

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) std::abort();
    const int station = fds[1];
    for (std::size_t i = 1; i < size; ++i) {
        if (::send(station, data + i, 1, MSG_DONTWAIT) != 1) break;
    }
    ::shutdown(station, SHUT_WR);

    WS2300Timing timing;
    timing.pause_scale = 0.0;  // nobody to wait for: the answers are all there
    {
        WS2300Port port;
        port.adopt(fds[0]);
        std::uint8_t bytes[ws2300::kMaxReadBytes] = {};
        {
            WS2300Link link(port, timing);
            if (check_ws2300(link) &&
                read_data(link, read.address, read.count, bytes) == read.count) {
                decode(read.decode, bytes);
            }
        }
        drain(station);
        if (thenWrite) {
            WS2300Link link(port, timing);
            const std::uint8_t period[3] = {0x9, 0x0, 0x0};  // 10 minutes, less one
            if (check_ws2300(link)) {
                static_cast<void>(
                    write_data(link, ws2300::kArchiveInfo, 3, ws2300::kWriteBase, period));
            }
        }
        drain(station);
    }  // the port closes its end
    ::close(station);
    return 0;
}
