#pragma once
// The console's archive, as the driver keeps it after a download: the 267-byte
// pages of the dump, each holding five 52-byte records; the record dictionaries
// they decode to; the running daily rain worked out across the records; and the
// archive record the host asks for, filled from a dictionary.
//
// Records come in two layouts that differ only in where the extra sensors sit;
// byte 42 tells them apart (0x00 for the newer one).
//
// Thread-safety: pure functions; the host's weather formulas are called on the
// caller's thread. Diagnostics go to the console.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QVariantMap>
#include <cstdint>

#include "drivers/api/HistoricalReading.h"

class StationPlugInManagerAPI;

namespace vantage {

inline constexpr int kArchivePageSize = 267;
inline constexpr int kArchiveRecordSize = 52;
inline constexpr int kRecordsPerPage = 5;

/// The keys of a record dictionary.
namespace record {
inline constexpr char kDateTime[] = "date_time";  ///< QDateTime, local, second 0
inline constexpr char kTemperature[] = "temperature_C";
inline constexpr char kDewpoint[] = "dewpoint_C";
inline constexpr char kWindChill[] = "wind_chill_C";
inline constexpr char kHumidity[] = "rh";
inline constexpr char kPressure[] = "pressure_mB";
inline constexpr char kWindSpeed[] = "windspeed_kph";
inline constexpr char kWindGust[] = "windgust_kph";
inline constexpr char kWindDirection[] = "winddirection_degrees";
inline constexpr char kRainRate[] = "precipitation_mm";  ///< highest rate, mm/h
inline constexpr char kTotalRain[] =
    "total_rain_in_mm";                                  ///< the day's running total once corrected
inline constexpr char kPeriodRain[] = "period_rain_mm";  ///< rain of the record's period, mm
inline constexpr char kSolar[] = "solar_radiation_WM2";
inline constexpr char kUV[] = "uv_index";
inline constexpr char kInsideHumidity[] = "int_rh";
inline constexpr char kInsideTemperature[] = "int_temperature_C";
inline constexpr char kET[] = "et_1hour";
}  // namespace record

/// What decoding carries from one record to the next.
struct ArchiveDecoder {
    std::int32_t collector = 0;      ///< the console's rain collector type
    float last_good_winddir = 0.0f;  ///< stands in for a record without a direction
};

/// Decodes the five records of a page (`records` points at its byte 1, the first
/// record) and appends a dictionary for each to `into`. An empty record ends the
/// page; a record whose date names no day is left out. Returns how many were kept.
int storeArchiveData(const char* records, ArchiveDecoder& decoder,
                     StationPlugInManagerAPI& formulas, QList<QVariantMap>& into);

/// Where the local clock moves back in autumn, a console whose clock follows it logs
/// the repeated hour twice under the same stamps: dates each record of the later pass
/// to its own instant. `logged` is in the order the console logged it, following a
/// record of instant `after` (invalid for none). Records already dated stay as they are.
void datePasses(QList<QVariantMap>& logged, const QDateTime& after);

/// Works out each record's "total_rain_in_mm" as the day's running total so that
/// it continues the stored data: `last_raw_rain_mm` is the rain total of the
/// newest stored sample, taken at `last_sample` (invalid when nothing is stored),
/// and `period_minutes` the archive period. Records within a period before the stored
/// sample take the stored total; the one closing the period under way at it adds the
/// part of its rain the console's day total (the day's logged rain so far) puts after
/// the sample; later ones add all their rain; the total starts again from 0 with every
/// new day of rainDayOf(). Older records keep their own rain.
/// `sorted` is in stamp order (stampedBefore); its records are dated by datePasses(),
/// and are taken in the order of their instants.
void correctRain(QList<QVariantMap>& sorted, float last_raw_rain_mm, const QDateTime& last_sample,
                 std::int32_t period_minutes);

/// The day whose rain a record stamped `t` holds, or whose total stands at the
/// instant `t`: the day of the period that ends at `t` (midnight ends the day before).
QDate rainDayOf(const QDateTime& t);

/// The console's day total at the instant `wanted` as `record`, the last record at
/// or before it, tells it: the record's corrected total on the record's own day, 0
/// on a new day no record has closed yet.
float dayRainAt(const QVariantMap& record, const QDateTime& wanted);

/// The console stamps its records with its own wall clock, which follows the local
/// one: times are compared by their local wall-clock reading, in seconds from a fixed
/// day, so that each pass of the hour the clock repeats in autumn finds the records
/// stamped with its minutes.
qint64 wallSecondsOf(const QDateTime& t);
/// Whether record `a` is stamped before `b`.
bool stampedBefore(const QVariantMap& a, const QVariantMap& b);

/// The last record stamped at or before the wall-clock time of `wanted`; -1 when
/// `wanted` is before the first. `sorted` is in stamp order (stampedBefore), records
/// of one stamp in the order the console logged them: where the console logged the
/// repeated hour twice, the earlier pass of it is answered by the first of a stamp's
/// records, the later pass by the last.
qsizetype recordIndexAtOrBefore(const QList<QVariantMap>& sorted, const QDateTime& wanted);

/// Fills the host's archive record from a dictionary and sets the flags of the
/// values that lie in their windows; `with_extras` adds the period's
/// evapotranspiration and the extra sensors.
void fillHistoricalReading(const QVariantMap& record, HistoricalReading& where, bool with_extras);

/// The 6-byte date block of a dump: the date and time stamps of `after` and their
/// CRC, asking for the records that close after it; all zero (every record) for an
/// invalid `after`.
QByteArray dumpAfterBlock(const QDateTime& after);

}  // namespace vantage
