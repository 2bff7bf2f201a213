// Fuzz target: the console's archive pages as the driver downloads them (267 bytes
// each: a sequence byte, five 52-byte records, four unused bytes and the CRC), then
// what the driver does with the records: sorts them, works out the day's rain
// across them, finds a record by time and fills the host's archive record from it.
//
// An input is up to eight pages; the bytes after the last whole page, when there
// are seven of them, stand for what is already stored (the date and time stamps of
// the newest sample, its raw rain in tips, the archive period in minutes). The first
// page's sequence byte chooses the rain collector. Pages are decoded whether or not
// their CRC matches: a damaged page passes its CRC one time in 65,536.

#include <QDateTime>
#include <QList>
#include <QVariantMap>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "drivers/NetLoggerDriver/VantageArchive.h"
#include "drivers/NetLoggerDriver/VantageCrc.h"
#include "drivers/NetLoggerDriver/VantageLoopPacket.h"
#include "drivers/api/HistoricalReading.h"
#include "drivers/skeleton/StationDriverSkeleton.h"
#include "fuzz/FormulasHost.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The driver's own order of archive records.
struct RecordOrder : StationDriverSkeleton {
    using StationDriverSkeleton::intSort;
};

// A date and time stamp pair the way the console writes them.
QDateTime stampTime(const char* p) {
    const std::uint16_t date = vantage::get_double_byte(p, 0);
    const std::uint16_t time = vantage::get_double_byte(p, 2);
    return QDateTime(QDate((date >> 9) + 2000, (date >> 5) & 0x0F, date & 0x1F),
                     QTime(time / 100, time % 100));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("TZ", "Europe/Berlin", 0);
    qnd::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kPage = vantage::kArchivePageSize;
    const std::size_t pages = size / kPage;
    if (pages == 0 || pages > 8) return -1;
    const char* bytes = reinterpret_cast<const char*>(data);

    static qnd::fuzz::FormulasHost formulas;
    vantage::ArchiveDecoder decoder;
    decoder.collector = static_cast<std::uint8_t>(bytes[0]) & 1;
    QList<QVariantMap> records;
    for (std::size_t i = 0; i < pages; ++i) {
        const char* page = bytes + i * kPage;
        static_cast<void>(vantage::check_CRC(page, static_cast<qsizetype>(kPage)));
        vantage::storeArchiveData(page + 1, decoder, formulas, records);
    }

    QDateTime lastSample;
    float lastRain_mm = 0.0f;
    std::int32_t period_min = 30;
    const char* rest = bytes + pages * kPage;
    if (size - pages * kPage >= 7) {
        lastSample = stampTime(rest);
        lastRain_mm =
            vantage::rainMillimetres(vantage::get_double_byte(rest, 4), decoder.collector);
        period_min = static_cast<std::uint8_t>(rest[6]);
    }
    std::stable_sort(records.begin(), records.end(), &RecordOrder::intSort);
    vantage::correctRain(records, lastRain_mm, lastSample, period_min);
    for (const QVariantMap& record : records) {
        const QDateTime when = record.value(QLatin1String(vantage::record::kDateTime)).toDateTime();
        const qsizetype index = vantage::recordIndexAtOrBefore(records, when);
        if (index < 0 || index >= records.size()) std::abort();
        HistoricalReading reading;
        vantage::fillHistoricalReading(records.at(index), reading, true);
    }
    if (!records.isEmpty()) {
        HistoricalReading oldest;
        vantage::fillHistoricalReading(records.first(), oldest, false);
    }
    return 0;
}
