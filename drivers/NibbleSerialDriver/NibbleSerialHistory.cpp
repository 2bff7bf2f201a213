// The station's logger: archive information and records, the download of the
// archive ring, the answers to the host's history requests, the archive period
// and the clearing of the log.

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <optional>

#include "drivers/NibbleSerialDriver/NibbleSerialDriver.h"
#include "drivers/NibbleSerialDriver/WS2300Console.h"
#include "drivers/NibbleSerialDriver/WS2300Protocol.h"
#include "platform/CFormat.h"

namespace {

constexpr int kArchiveInfoAttempts = 10;
constexpr double kArchiveInfoPause_s = 0.1;
constexpr int kCorrectionAttempts = 15;
constexpr double kCorrectionPause_s = 0.3;
constexpr int kStartReadFailures = 15;
constexpr double kStartReadPause_s = 0.3;
constexpr int kRecordAttempts = 3;
constexpr double kRecordPause_s = 0.5;
/// Reads again of a record whose rain count jumped implausibly before the download gives up.
constexpr int kRainJumpRereads = 3;
constexpr double kRainJumpLimit = 4000.0;
constexpr double kRainPerCount_mm = 0.518;
constexpr double kBetweenRecords_s = 0.5;
constexpr int kClearLogAttempts = 21;
constexpr double kClearLogPause_s = 1.0;

/// The old form of the history record that this driver shares with the host: all
/// but the last four bytes of the current one. Only its first 164 bytes carry values.
constexpr std::size_t kHistoryRecordBytes = 324;

float value(const QVariantMap& record, const char* key) {
    return record.value(QString::fromLatin1(key)).toFloat();
}

bool inside(float v, float low, float high) {
    return v >= low && v <= high;
}
bool between(float v, float low, float high) {
    return v > low && v < high;
}

// The record's quantities, without their flags.
void fillHistoricalReading(const QVariantMap& r, HistoricalReading* where) {
    where->ext_temperature_in_C = value(r, "temperature_C");
    where->dewpoint_in_C = value(r, "dewpoint_C");
    where->windchill_in_C = value(r, "wind_chill_C");
    where->ext_humidity = static_cast<std::int32_t>(value(r, "rh"));
    where->rel_pressure_in_MB = value(r, "pressure_mB");
    where->windspeed_in_KMH = value(r, "windspeed_kph");
    where->windgust_in_KMH_15_mins = value(r, "windgust_kph");
    where->winddirection_in_degrees = value(r, "winddirection_degrees");
    where->precipitation_in_mm_per_hour = value(r, "precipitation_mm");
    where->total_rain_in_mm = value(r, "total_rain_in_mm");
    where->int_humidity = static_cast<std::int32_t>(value(r, "int_rh"));
    where->int_temperature_in_C = value(r, "int_temperature_C");
}

QDateTime dateOf(const QVariantMap& record) {
    return record.value(QStringLiteral("date_time")).toDateTime();
}

const QString kRainCount = QStringLiteral("rain_count");
const QString kTotalRain = QStringLiteral("total_rain_in_mm");

// The logger counts tips on a base of its own, while the host stores the station's
// live rain total: taken as it stands, an archive record would move the stored
// counter by the difference of the two (rain that never fell) and the next live
// reading would move it back. So records after the stored data (`last_sample`,
// whose counter was `last_raw_rain_mm`) continue the stored counter with the rain of
// their own period, and a record within a period of it holds it. The live total
// never starts again at midnight, and neither does this one. Older records, and all
// of them when nothing is stored yet, keep the logger's own count.
void continueStoredRain(QList<QVariantMap>& sorted, float last_raw_rain_mm,
                        const QDateTime& last_sample, int period_min, double multiplier) {
    if (!last_sample.isValid()) return;
    const qint64 margin_s = static_cast<qint64>(period_min) * 60;
    double running = last_raw_rain_mm;
    std::optional<int> previous_count;
    for (QVariantMap& r : sorted) {
        const int count = r.value(kRainCount).toInt();
        // A count that fell (the logger's counter wrapped or was reset) adds nothing.
        const double own_rain =
            previous_count ? std::max(count - *previous_count, 0) * kRainPerCount_mm / multiplier
                           : 0.0;
        previous_count = count;
        const QDateTime t = dateOf(r);
        if (t > last_sample.addSecs(margin_s)) {
            running += own_rain;
        } else if (t <= last_sample.addSecs(-margin_s)) {
            continue;
        }
        r.insert(kTotalRain, static_cast<float>(running));
    }
}

}  // namespace

// --- Logger cells ---------------------------------------------------------------------------

int NibbleSerialDriver::getArchiveInfo(ws2300::ArchiveInfo* info) {
    std::uint8_t b[ws2300::kArchiveInfoBytes];
    if (NibbleSerialDriver_read(ws2300::kArchiveInfo, ws2300::kArchiveInfoBytes, b) !=
        ws2300::kArchiveInfoBytes) {
        ws2300Console(
            qnd::cformat("Hist: getArchiveInfo Failed. Bytes=%i", ws2300::kArchiveInfoBytes));
        return -1;
    }
    *info = ws2300::decodeArchiveInfo(b);
    return info->index;
}

int NibbleSerialDriver::getArchiveRecord(int index, ws2300::ArchiveRecord* record) {
    std::uint8_t b[ws2300::kArchiveRecordBytes];
    if (NibbleSerialDriver_read(ws2300::archiveRecordAddress(index), ws2300::kArchiveRecordBytes,
                                b) != ws2300::kArchiveRecordBytes) {
        return -1;
    }
    *record = ws2300::decodeArchiveRecord(b);
    return (index + 1) % ws2300::kArchiveSlots;
}

double NibbleSerialDriver::pressure_correction() {
    std::uint8_t b[3];
    if (NibbleSerialDriver_read(ws2300::kPressureCorrection, 3, b) != 3) return -10000.0;
    return ws2300::decodePressureDigits(b) - 1000.0;
}

void NibbleSerialDriver::readArchivePeriodInMinutes() {
    ws2300::ArchiveInfo info;
    if (getArchiveInfo(&info) >= 0) archive_period = info.period_min;
}

int NibbleSerialDriver::getStationArchiveInterval1() {
    // A station that does not answer has no period to show, whatever was read before.
    ws2300::ArchiveInfo info;
    if (getArchiveInfo(&info) < 0) return -1;
    archive_period = info.period_min;
    return archive_period;
}

// --- Download -------------------------------------------------------------------------------

bool NibbleSerialDriver::readArchiveRecordWithAttempts(int index, ws2300::ArchiveRecord* record) {
    for (int attempt = 1; attempt <= kRecordAttempts; ++attempt) {
        if (getArchiveRecord(index, record) >= 0) return true;
        if (attempt < kRecordAttempts) pause(kRecordPause_s);
    }
    return false;
}

void NibbleSerialDriver::replaceImpossibleValues(ws2300::ArchiveRecord& r) const {
    // Written so that a value that is not a number is replaced too.
    const auto replace = [](double& v, bool ok, double with, const char* format) {
        if (ok) return;
        ws2300Console(qnd::cformat(format, v));
        v = with;
    };
    replace(r.indoor_temp, r.indoor_temp >= -29.9 && r.indoor_temp <= 67.0, 20.0,
            "Data Error: Invalid internal temperature %.1f");
    replace(r.outdoor_temp, r.outdoor_temp >= -29.0 && r.outdoor_temp <= 67.0, 10.0,
            "Data Error: Invalid external temperature %.1f");
    replace(r.dewpoint, r.dewpoint >= -29.0 && r.dewpoint <= 67.0, 10.0,
            "Data Error: Invalid dew point %.1f");
    replace(r.windchill, r.windchill >= -29.0 && r.windchill <= 67.0, 10.0,
            "Data Error: Invalid wind chill %.1f");
    if (r.external_hum > 100) {
        ws2300Console(qnd::cformat("Data Error: Invalid ext. humidity %.1f",
                                   static_cast<double>(r.external_hum)));
        r.external_hum = 50;
    }
    replace(r.pressure, r.pressure >= 700.0 && r.pressure <= 1500.0, 1000.0,
            "Data Error: Invalid pressure %.1f");
    replace(r.windspeed, r.windspeed >= 0.0 && r.windspeed <= 180.0, 0.0,
            "Data Error: Invalid wind speed %.1f");
    replace(r.winddir, r.winddir >= 0.0 && r.winddir <= 360.0, 0.0,
            "Data Error: Invalid wind direction %.1f");
}

bool NibbleSerialDriver::downloadHistoricalWeather() {
    have_archive_data = false;
    archiveArray.clear();
    if (myController) myController->showHistoricalProgress(1.0);

    ws2300::ArchiveInfo info;
    const int r = readArchiveInfoWithAttempts(&info);
    if (r < 0) return false;

    const QDateTime today = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(now()));
    if (today.date().year() < info.year) {
        have_archive_data = true;
        sortedArray.clear();
        if (myController)
            myController->logString(localised(
                "Console Historical Data Year is greater than current year. Not downloading. "
                "Check time on console, clear log."));
        return true;
    }

    const int n = recordsInRing(info.count);
    if (myController) myController->showHistoricalProgress(n);
    if (n < 2) {
        have_archive_data = true;
        sortedArray.clear();
        return true;
    }

    const QDateTime latest(QDate(info.year, info.month, info.day), QTime(info.hour, info.minute));
    const int period = info.period_min;
    const double correction = readPressureCorrectionWithAttempts();
    if (correction < -9000.0) return false;
    if (!awaitArchiveReady(r)) return false;
    if (!readArchiveRing(r, n, latest, period, correction)) return false;
    if (!archiveArray.isEmpty()) keepArchive(latest, period);
    checkDeleteLog();
    return true;
}

int NibbleSerialDriver::readArchiveInfoWithAttempts(ws2300::ArchiveInfo* info) {
    int r = -1;
    for (int attempt = 1; attempt <= kArchiveInfoAttempts && r < 0 && !historyDownloadCancelled();
         ++attempt) {
        r = getArchiveInfo(info);
        if (r < 0) pause(kArchiveInfoPause_s);
    }
    return r;
}

int NibbleSerialDriver::recordsInRing(int count) {
    // The count is a byte the station keeps beside a ring of 175 slots: a count
    // beyond the ring (a garbled header) would put the oldest record before slot 0.
    if (count <= ws2300::kArchiveSlots) return count;
    ws2300Console(
        qnd::cformat("Hist: the station reports %i records, more than its %i "
                     "slots; reading the whole ring.",
                     count, ws2300::kArchiveSlots));
    if (myController)
        myController->logString(
            localised("The station's archive header reports more records than its ring "
                      "holds; reading the whole ring."));
    return ws2300::kArchiveSlots;
}

double NibbleSerialDriver::readPressureCorrectionWithAttempts() {
    double correction = -10000.0;
    for (int attempt = 1; attempt <= kCorrectionAttempts; ++attempt) {
        correction = pressure_correction();
        ws2300Console(qnd::cformat("Pressure Term: %.3f", correction));
        if (correction >= -9000.0) break;
        pause(kCorrectionPause_s);
    }
    return correction;
}

bool NibbleSerialDriver::awaitArchiveReady(int latestSlot) {
    // The station must answer both before the ring is read; neither value is kept.
    int failures = 0;
    while (!(rain_total() >= 0.0)) {
        if (++failures >= kStartReadFailures || historyDownloadCancelled()) return false;
        pause(kStartReadPause_s);
    }
    ws2300::ArchiveRecord probe;
    while (getArchiveRecord(latestSlot, &probe) < 0) {
        if (++failures >= kStartReadFailures || historyDownloadCancelled()) return false;
        pause(kStartReadPause_s);
    }
    return true;
}

bool NibbleSerialDriver::readArchiveRing(int latestSlot, int n, const QDateTime& latest, int period,
                                         double correction) {
    QDateTime t = latest.addSecs(-static_cast<qint64>(n - 1) * period * 60);
    std::optional<int> previous_count;
    double rain_rate = 0.0;
    int first = latestSlot - n;
    if (first < 0) first += ws2300::kArchiveSlots;
    for (int k = 0; k < n; ++k) {
        if (historyDownloadCancelled()) {
            ws2300Console(QStringLiteral("Hist: archive download cancelled."));
            return false;
        }
        if (myController) myController->updateHistoricalProgress(k);
        const int index = (first + k) % ws2300::kArchiveSlots;
        ws2300::ArchiveRecord record;
        if (!readArchiveRecordWithAttempts(index, &record)) return false;
        record.pressure += correction;
        // The oldest record read only opens the ring; it is not kept.
        if (k == 0) continue;
        if (!settleRainCount(index, correction, record, previous_count, rain_rate)) return false;
        replaceImpossibleValues(record);
        appendArchiveEntry(record, t, rain_rate, *previous_count);
        ws2300Console(qnd::cformat(
            "Record: %i Time:%s OT=%.1f Rain rate=%.1f Baro=%.2f IT=%.1f IH=%i OH=%i WSP=%.1f "
            "WDir=%.1f totalrain=%.2f Block %i of %i",
            index, t.toString(Qt::ISODate).toUtf8().constData(), record.outdoor_temp, rain_rate,
            record.pressure, record.indoor_temp, record.internal_hum, record.external_hum,
            static_cast<double>(static_cast<float>(record.windspeed * 3.6)), record.winddir,
            *previous_count * kRainPerCount_mm, k, n));

        t = t.addSecs(static_cast<qint64>(period) * 60);
        pause(kBetweenRecords_s);
    }
    return true;
}

bool NibbleSerialDriver::settleRainCount(int index, double correction,
                                         ws2300::ArchiveRecord& record,
                                         std::optional<int>& previousCount, double& rainRate) {
    int rereads = 0;
    for (;;) {
        if (!previousCount) {
            previousCount = record.raincount;
            return true;
        }
        const double rate = (record.raincount - *previousCount) * 0.5;
        if (rate > kRainJumpLimit) {
            // A jump no storm makes: the record was caught while the station wrote it.
            if (++rereads > kRainJumpRereads) {
                ws2300Console(
                    qnd::cformat("Hist: rain count of record %i jumped by %i; download abandoned.",
                                 index, record.raincount - *previousCount));
                return false;
            }
            pause(kRecordPause_s);
            if (!readArchiveRecordWithAttempts(index, &record)) return false;
            record.pressure += correction;
            continue;
        }
        rainRate = std::max(rate, 0.0);
        previousCount = record.raincount;
        return true;
    }
}

void NibbleSerialDriver::appendArchiveEntry(const ws2300::ArchiveRecord& record, const QDateTime& t,
                                            double rainRate, int rainCount) {
    const double total_rain = rainCount * kRainPerCount_mm;
    const float dewpoint_C =
        myController ? myController->calcDewpointInC(static_cast<float>(record.external_hum),
                                                     static_cast<float>(record.outdoor_temp))
                     : static_cast<float>(record.dewpoint);
    const float windspeed_kph = static_cast<float>(record.windspeed * 3.6);
    QVariantMap entry;
    entry.insert(QStringLiteral("date_time"), t);
    entry.insert(QStringLiteral("temperature_C"), static_cast<float>(record.outdoor_temp));
    entry.insert(QStringLiteral("dewpoint_C"), dewpoint_C);
    entry.insert(QStringLiteral("wind_chill_C"), static_cast<float>(record.windchill));
    entry.insert(QStringLiteral("rh"), static_cast<float>(record.external_hum));
    entry.insert(QStringLiteral("pressure_mB"), static_cast<float>(record.pressure));
    entry.insert(QStringLiteral("windspeed_kph"), windspeed_kph);
    entry.insert(QStringLiteral("windgust_kph"), windspeed_kph);
    entry.insert(QStringLiteral("winddirection_degrees"), static_cast<float>(record.winddir));
    entry.insert(QStringLiteral("precipitation_mm"), static_cast<float>(rainRate));
    entry.insert(kTotalRain, static_cast<float>(total_rain));
    entry.insert(kRainCount, rainCount);
    entry.insert(QStringLiteral("int_rh"), static_cast<float>(record.internal_hum));
    entry.insert(QStringLiteral("int_temperature_C"), static_cast<float>(record.indoor_temp));
    archiveArray.append(entry);
}

void NibbleSerialDriver::keepArchive(const QDateTime& latest, int period) {
    have_archive_data = true;
    sortedArray = archiveArray;
    std::stable_sort(sortedArray.begin(), sortedArray.end(), &StationDriverSkeleton::intSort);
    if (myController) {
        kept_for_date_ = myController->getLastKnownGoodDataDate();
        kept_for_rain_mm_ = myController->getLastKnownRawRainInMM();
        continueStoredRain(sortedArray, kept_for_rain_mm_, kept_for_date_, period,
                           rainMultiplier());
    }
    archive_latest_ = latest;
    archive_download_period_ = period;
}

void NibbleSerialDriver::keepForStoredEnd() {
    if (!myController || archiveArray.isEmpty()) return;
    if (myController->getLastKnownGoodDataDate() == kept_for_date_ &&
        myController->getLastKnownRawRainInMM() == kept_for_rain_mm_)
        return;
    keepArchive(archive_latest_, archive_download_period_);
}

// --- History answers ------------------------------------------------------------------------

bool NibbleSerialDriver::isStale(const QDateTime& wanted) const {
    // The list ends with the station's newest record; a time more than one archive
    // period past it fell after the download, and the newest record says nothing of it.
    return wanted > archive_latest_.addSecs(static_cast<qint64>(archive_download_period_) * 60);
}

bool NibbleSerialDriver::getHistoricalWeather(const QDateTime& wanted, HistoricalReading* where) {
    if (!where) return false;
    if (!have_archive_data) {
        // Asked again for every minute of a gap: a download that failed is not
        // repeated for each of them, and the gap fill is told to ask again later.
        if (!mayFetchArchive() || historyDownloadCancelled()) return archiveUnread();
        if (!downloadHistoricalWeather()) {
            archiveFetchFailed();
            return archiveUnread();
        }
    } else {
        keepForStoredEnd();
    }
    std::memset(static_cast<void*>(where), 0, kHistoryRecordBytes);
    if (sortedArray.isEmpty() || wanted < dateOf(sortedArray.first())) return false;
    if (isStale(wanted)) return false;

    // The last record at or before the wanted time.
    const auto after =
        std::upper_bound(sortedArray.cbegin(), sortedArray.cend(), wanted,
                         [](const QDateTime& t, const QVariantMap& r) { return t < dateOf(r); });
    const QVariantMap& r = *(after - 1);
    fillHistoricalReading(r, where);

    HistoricalReading& h = *where;
    h.got_ext_temperature = between(h.ext_temperature_in_C, -29.0f, 67.0f);
    h.got_dewpoint = between(h.dewpoint_in_C, -29.0f, 67.0f);
    h.got_windchill = between(h.windchill_in_C, -29.0f, 67.0f);
    h.got_ext_hum = h.ext_humidity >= 0 && h.ext_humidity <= 100;
    h.got_rel_pressure = inside(h.rel_pressure_in_MB, 700.0f, 1500.0f);
    h.got_windspeed = inside(h.windspeed_in_KMH, 0.0f, 250.0f);
    h.got_winddirection = inside(h.winddirection_in_degrees, 0.0f, 360.0f);
    h.got_precipitation_per_hour = inside(h.precipitation_in_mm_per_hour, 0.0f, 200.0f);
    h.got_int_temperature = h.int_temperature_in_C > 0.0f && h.int_temperature_in_C <= 65.0f;
    h.got_int_hum = h.int_humidity > 0 && h.int_humidity <= 100;
    return true;
}

bool NibbleSerialDriver::getHistoricalFromHW(const QDateTime& wanted, HistoricalReading* where) {
    return getHistoricalWeather(wanted, where);
}

bool NibbleSerialDriver::getOldestHistoricalFromHW(HistoricalReading* where) {
    if (!where || !have_archive_data || sortedArray.isEmpty()) return false;
    fillHistoricalReading(sortedArray.first(), where);
    HistoricalReading& h = *where;
    h.got_ext_temperature = between(h.ext_temperature_in_C, -29.0f, 65.0f);
    h.got_dewpoint = between(h.dewpoint_in_C, -29.0f, 65.0f);
    h.got_windchill = between(h.windchill_in_C, -29.0f, 65.0f);
    h.got_ext_hum = h.ext_humidity >= 0 && h.ext_humidity <= 100;
    h.got_rel_pressure = inside(h.rel_pressure_in_MB, 700.0f, 1500.0f);
    h.got_windspeed = inside(h.windspeed_in_KMH, 0.0f, 250.0f);
    h.got_winddirection = inside(h.winddirection_in_degrees, 0.0f, 360.0f);
    h.got_precipitation_per_hour = inside(h.precipitation_in_mm_per_hour, 0.0f, 4000.0f);
    h.got_total_rain = h.got_precipitation_per_hour;
    h.got_int_temperature = h.int_temperature_in_C > 0.0f && h.int_temperature_in_C <= 65.0f;
    h.got_int_hum = h.int_humidity > 0 && h.int_humidity <= 100;
    return true;
}

bool NibbleSerialDriver::downloadHistoricalFromHW(const QDateTime& /*wanted*/) {
    return false;
}

// --- Period and log -------------------------------------------------------------------------

bool NibbleSerialDriver::zeroArchiveThreadStopped() {
    ws2300Console(QStringLiteral("Clearing station history log."));
    const std::uint8_t zeros[2] = {0, 0};
    const bool cleared =
        NibbleSerialDriver_write(ws2300::kLogCounter, 2, ws2300::kWriteBase, zeros) == 2;
    ws2300Console(cleared ? QStringLiteral("Cleared station history log.")
                          : QStringLiteral("Failed to clear station history log."));
    return cleared;
}

bool NibbleSerialDriver::clearStationLog() {
    return zeroArchiveThreadStopped();
}

bool NibbleSerialDriver::setArchiveInterval(int minutes) {
    if (!stopUpdateThread()) {
        startUpdateThread();
        return false;
    }
    // The station holds the period in three nibbles; any other value would be cut
    // short there, so it is refused before the log is put at risk.
    if (minutes < 1 || minutes > ws2300::kMaxArchivePeriod) {
        startUpdateThread();
        ws2300Console(
            qnd::cformat("Archive period of %d minutes refused: the station takes 1 to "
                         "%d.",
                         minutes, ws2300::kMaxArchivePeriod));
        ws2300Console(QStringLiteral("Failed to change log interval."));
        return false;
    }

    ws2300Console(qnd::cformat("Changing interval to %d minutes", minutes));
    ws2300Console(qnd::cformat("Next record taken in %d minutes", 0));
    const int stored = minutes - 1;
    // Least significant nibble first; the three zeros make the next record due at once.
    const std::uint8_t nibbles[6] = {static_cast<std::uint8_t>(stored & 0x0F),
                                     static_cast<std::uint8_t>((stored >> 4) & 0x0F),
                                     static_cast<std::uint8_t>((stored >> 8) & 0x0F),
                                     0,
                                     0,
                                     0};
    if (NibbleSerialDriver_write(ws2300::kArchiveInfo, 6, ws2300::kWriteBase, nibbles) != 6) {
        startUpdateThread();
        return false;
    }

    ws2300::ArchiveInfo info;
    if (getArchiveInfo(&info) < 0 || info.period_min != minutes) {
        startUpdateThread();
        ws2300Console(QStringLiteral("Failed to change log interval."));
        return false;
    }
    ws2300Console(QStringLiteral("Changed log interval."));
    archive_period = minutes;

    for (int attempt = 1; attempt <= kClearLogAttempts; ++attempt) {
        if (zeroArchiveThreadStopped()) {
            startUpdateThread();
            return true;
        }
        if (attempt < kClearLogAttempts) pause(kClearLogPause_s);
    }
    startUpdateThread();
    return false;
}
