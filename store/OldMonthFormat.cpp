/*
 * Turns the property-list dictionary of one month into a MonthData. The root, its sampleArray and
 * its number_of_samples are checked in turn, and the first that fails returns an error without a
 * month. After that nothing is refused: each slot's dictionary becomes a record, gets its time,
 * gives its image to the sink and is stored under the same slot number. The slot's position sets
 * its wall-clock time, which dates the image and stands in for a missing sample time.
 */
#include "store/OldMonthFormat.h"

#include <QVariantList>
#include <QVariantMap>
#include <cmath>

#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/MonthFile.h"

namespace oldmonth {

namespace {

// The sample dictionary's keys of the core quantities, in SampleField order.
constexpr const char* kCoreKeys[kSampleFloatCount] = {
    "temperature_C",
    "dewpoint_C",
    "windspeed_kph",
    "pressure_mB",
    "winddirection_degrees",
    "wind_chill_C",
    "rh",
    "visibility_km",
    "precipitation_mm",
    "total_rain_in_mm",
    "windgust_kph",
    "int_temperature_C",
    "int_rh",
    "solar_radiation_WM2",
    "uv_index",
};

// The dictionary's keys of the rain and evapotranspiration totals (the extra
// sensors use their month-file keys).
constexpr const char* kTotalKeys[] = {
    "monthly_rain_mm", "yearly_rain_mm", "daily_et_mm", "monthly_et_mm", "yearly_et_mm",
};
constexpr int kFirstTotal = static_cast<int>(ExtraField::MonthlyRain);
// Ties the table to the end of ExtraField: the totals must be its last fields, in this order, and
// adding a field there without a key stops the build.
static_assert(kFirstTotal + std::size(kTotalKeys) == kExtraFieldCount);

// Accepts numeric variants only. Text, booleans and the invalid variant that a missing key yields
// are refused, and `out` then keeps its old value.
bool numberOf(const QVariant& v, double* out) {
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            *out = v.toDouble();
            return true;
        default:
            return false;
    }
}

QString extraKey(int i) {
    if (i >= kFirstTotal) return QString::fromLatin1(kTotalKeys[i - kFirstTotal]);
    const std::string_view key = extraFieldKey(static_cast<ExtraField>(i));
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

// The minute of one sample dictionary; time and image are handled by the caller.
SampleRecord recordOf(const QVariantMap& d) {
    SampleRecord r;
    double v = 0.0;
    for (int i = 0; i < kSampleFloatCount; ++i) {
        // A quantity without a number is not set at all, so it stays as a new SampleRecord has it
        // instead of turning into 0.
        if (numberOf(d.value(QString::fromLatin1(kCoreKeys[i])), &v)) {
            r.set(static_cast<SampleField>(i), static_cast<float>(v));
        }
    }
    for (int i = 0; i < kExtraFieldCount; ++i) {
        if (numberOf(d.value(extraKey(i)), &v)) {
            r.extras.set(static_cast<ExtraField>(i), static_cast<float>(v));
        }
    }
    const QVariant text = d.value(QStringLiteral("current_conditions"));
    if (text.typeId() == QMetaType::QString) r.setConditions(text.toString().toStdString());
    // The bound keeps the cast within 32 bits, whose limit is 2,147,483,647; a NaN fails the
    // comparison too.
    if (numberOf(d.value(QStringLiteral("validation")), &v) && std::fabs(v) < 2e9) {
        r.core.validation = static_cast<std::int32_t>(v);
    }
    return r;
}

}  // namespace

Conversion monthFromDictionary(const QVariant& root, int year, int month, const ImageSink& images,
                               DataManagerHost* host) {
    Conversion out;
    if (root.typeId() != QMetaType::QVariantMap) {
        out.error = QStringLiteral("it does not hold a dictionary");
        return out;
    }
    const QVariantMap dict = root.toMap();
    const QVariant samplesValue = dict.value(QStringLiteral("sampleArray"));
    if (samplesValue.typeId() != QMetaType::QVariantList) {
        out.error = QStringLiteral("it holds no sampleArray");
        return out;
    }
    double count = -1.0;
    // A NaN passes both range tests but differs from its own floor, so it is refused here as well
    // and the cast to int below is always in range.
    if (!numberOf(dict.value(QStringLiteral("number_of_samples")), &count) || count < 0.0 ||
        count > MonthSamples::kSlotCapacity || count != std::floor(count)) {
        out.error = QStringLiteral("its number_of_samples is missing or out of range");
        return out;
    }
    const QVariantList samples = samplesValue.toList();
    const int slots = static_cast<int>(count);
    auto data = std::make_unique<MonthData>(slots);
    const storecal::MonthClock clock(year, month);
    data->month_start_date = clock.monthStart();
    const int step = monthfile::minutesPerSlot(slots);
    for (int slot = 0; slot < slots; ++slot) {
        // The count decides the number of slots, not the array: missing entries leave empty slots,
        // and entries beyond the count are ignored.
        if (slot >= samples.size()) {
            if (host) host->consoleTrace(QStringLiteral("index error in sampleCacheInit (1)"));
            continue;
        }
        const QVariant& entry = samples.at(slot);
        if (entry.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap d = entry.toMap();
        SampleRecord r = recordOf(d);
        const int minutes = slot * step;
        // With a step of 15, slot 100 is minute 1500, which gives day 2, 01:00.
        const int day = minutes / 1440 + 1;
        // A slot past day 31 has no calendar day to ask for, so its time is counted in plain
        // minutes from the month's start. With a step of 15 this begins at slot 2976, minute
        // 44,640.
        const double wallClock = day <= 31
                                     ? clock.instantOf(day, (minutes % 1440) / 60, minutes % 60)
                                     : clock.monthStart() + 60.0 * minutes;
        double time = 0.0;
        // The sample's own time wins over the slot's; it is moved to the 1970 epoch and loses its
        // fraction of a second.
        r.core.time_of_sample = numberOf(d.value(QStringLiteral("time_of_sample")), &time)
                                    ? std::trunc(time + kSecondsFrom1970To2001)
                                    : wallClock;
        const QVariant image = d.value(QStringLiteral("imagery_sat"));
        if (image.typeId() == QMetaType::QByteArray) {
            // Dated by the slot even when the sample carries a time of its own.
            if (images) images(image.toByteArray(), wallClock + 1.0);
            ++out.images;
        }
        data->samples.set(slot, r);
        // Takes the maximum because times come from the dictionary and need not rise with the
        // slots.
        if (isStoredSample(r.core.validation))
            data->date_of_last_sample = std::max(data->date_of_last_sample, r.core.time_of_sample);
    }
    out.month = std::move(data);
    return out;
}

}  // namespace oldmonth
