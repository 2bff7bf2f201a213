// Fuzz target: the console's LOOP packet decoders, over the bytes the driver reads
// after "LOOP 1": the acknowledge, then the 99-byte packet. A short reply is padded
// as the driver pads it. The decoders run whether or not the CRC matches: one packet
// in 65,536 passes a CRC by chance, so they must be safe on any bytes. A byte after
// the packet chooses the rain collector.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "drivers/NetLoggerDriver/VantageCrc.h"
#include "drivers/NetLoggerDriver/VantageForecast.h"
#include "drivers/NetLoggerDriver/VantageLoopPacket.h"
#include "fuzz/FormulasHost.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qnd::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr qsizetype kReply = 1 + vantage::kLoopPacketSize;
    if (size > 199) return -1;  // the driver never reads more than its buffer
    QByteArray reply(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::int32_t collector = reply.size() > kReply ? reply.at(kReply) & 1 : 0;
    if (reply.size() < kReply) reply.append(QByteArray(kReply - reply.size(), '\xFF'));
    const char* packet = reply.constData() + 1;

    static_cast<void>(vantage::check_CRC(packet, vantage::kLoopPacketSize));
    const vantage::LoopStatus status = vantage::decodeLoopStatus(packet, collector);
    static_cast<void>(vantage::forecastText(status.forecast_rule));
    static qnd::fuzz::FormulasHost formulas;
    WeatherReading reading;
    vantage::decodeLoopReadings(packet, collector, formulas, reading);
    return 0;
}
