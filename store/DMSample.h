#pragma once
// One stored minute of one location (DMSample), its validation codes, a
// self-contained copy of a minute with everything it can carry (SampleRecord),
// and the storage of one month of minutes (MonthSamples, MonthData).
//
// Memory. A minute is a compact plain record of 80 bytes; everything that is
// rare or variable-length lives beside it in its month:
//
//   DMSample (80 bytes, 8-byte aligned)
//     offset  0  15 floats: temperature_C ... uv_index (order below)    60 bytes
//     offset 60  int32  validation                                      4
//     offset 64  double time_of_sample                                  8
//     offset 72  uint32 conditions_index  (into the month's text table) 4
//     offset 76  uint16 present           (which keys the minute holds) 2
//     offset 78  2 bytes padding
//
//   MonthSamples, per month: a 16-bit record number for each of the 31 x 1440
//   slots (89,280 bytes) and a bit per slot marking fill copies, then records only
//   for the slots that hold something, in blocks of 512 (40,960 bytes each). A
//   fill copy made when a month is read shares the record of the minute it copies,
//   so a station that stores a reading every 5 minutes costs one record per
//   reading, not five. A record shared by several slots is copied before one of
//   them changes. Beside the records: a table of the distinct conditions texts of
//   the month (each text stored once), and only when some minute carries an extra
//   sensor or a rain/ET total, a presence word per record plus one float column
//   per extra quantity actually used.
//
// A year of 5-minute readings is therefore about 12 x 0.8 MB = 10 MB; a month
// with a reading in every minute about 3.7 MB.
//
// "Key absent" and "value present" stay distinct: `present` has a bit per core
// quantity and for the conditions text, the extras have their own bits. An absent
// core quantity holds its default value (0, except wind direction 180, wind chill
// 10, indoor temperature 10, indoor humidity 50), so code that reads the value of
// an absent key gets that default: no instrument gave it, so whatever shows, counts
// or sends a value asks has() first and takes an absent quantity as no value. A
// month line read without a field, a file imported without a quantity or a month
// of the older formats leaves its bit clear. Change values through set()/clear() so
// the presence bits stay true.
//
// Thread-safety: plain data; the owner (the data manager) serialises access.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/// The code kept in a minute's `validation` (and in the month file's V field).
enum SampleValidation : std::int32_t {
    kNoSample = 0,           ///< nothing stored in this minute
    kSynthesizedSample = 1,  ///< the last known values, stored again when a sample was given up
    /// Defaults stored when a sample was given up before the location had any reading:
    /// kept in the file so the minute is accounted for, never shown or counted as data.
    kPlaceholderSample = 2,
    kGoodSample = 4,  ///< a stored reading, an archive minute or an interpolated minute
    kVoidSample = 8,  ///< the record answered for an index no cached month holds
    kFillCopy = 16,   ///< a copy of an earlier minute standing in an empty one; never written
};

/// The longest run of empty minutes between two stored minutes that is read as the
/// minutes of a sampling period, each a fill copy of the reading before it. The store
/// fills every longer gap between readings (from 31 minutes at the latest), or leaves
/// it empty: an outage nobody measured, which no copy stands in.
inline constexpr int kLongestCopiedRun = 30;

/// True for the codes that stand for a stored minute (good, synthesized or placeholder).
constexpr bool isStoredSample(std::int32_t validation) {
    return validation == kGoodSample || validation == kSynthesizedSample ||
           validation == kPlaceholderSample;
}

/// True for the stored minutes whose values some instrument or observation gave.
constexpr bool isMeasuredSample(std::int32_t validation) {
    return validation == kGoodSample || validation == kSynthesizedSample;
}

/// The core quantities of a minute, in record order, then the conditions text.
enum class SampleField : std::uint8_t {
    Temperature,        ///< temperature_C, key "temperature_C", file "T"
    DewPoint,           ///< dewpoint_C, "dewpoint_C", "D"
    WindSpeed,          ///< windspeed_kmh, "windspeed_kph", "W"
    Pressure,           ///< pressure_mB, "pressure_mB", "Pr"
    WindDirection,      ///< winddirection_degrees, "winddirection_degrees", "Wd"
    WindChill,          ///< windchill_C, "wind_chill_C", "Wc"
    Humidity,           ///< rh, "rh", "H"
    Visibility,         ///< visibility_km, "visibility_km", never in the file
    RainRate,           ///< precipitation_mm (mm per hour), "precipitation_mm", "Ph"
    RainTotal,          ///< total_rain_in_mm, "total_rain_in_mm", "P"
    Gust,               ///< windgust, "windgust_kph", "Wg"
    IndoorTemperature,  ///< int_temp, "int_temperature_C", "Ti"
    IndoorHumidity,     ///< int_rh, "int_rh", "Hi"
    Solar,              ///< solar_radiation_WM2, "solar_radiation_WM2", "S"
    UV,                 ///< uv_index, "uv_index", "U"
    Conditions,         ///< the conditions text, "current_conditions", "C"
};
inline constexpr int kSampleFloatCount = 15;

/// The extra sensors and the rain and evapotranspiration totals, in month-file order.
// clang-format off
enum class ExtraField : std::uint8_t {
    T1, T2, T3, T4, T5, T6, T7, T8,  ///< extra temperatures, deg C
    H1, H2, H3, H4, H5, H6, H7, H8,  ///< extra humidities, percent
    Lw1, Lw2, Lw3, Lw4,              ///< leaf wetness
    Sm1, Sm2, Sm3, Sm4,              ///< soil moisture
    St1, St2, St3, St4,              ///< soil temperatures, deg C
    Lt1, Lt2, Lt3, Lt4,              ///< leaf temperatures, deg C
    MonthlyRain,                     ///< monthly_rain_mm, "Pm"
    YearlyRain,                      ///< yearly_rain_mm, "Py"
    DailyEt,                         ///< daily_et_mm, "Ed"
    MonthlyEt,                       ///< monthly_et_mm, "Em"
    YearlyEt,                        ///< yearly_et_mm, "Ey"
};
// clang-format on
inline constexpr int kExtraFieldCount = 37;

/// The month-file key of an extra ("T1", "Lw3", "Pm", ...).
std::string_view extraFieldKey(ExtraField field);
/// The month-file key of a core field ("T", "Ti", ...); empty for Visibility.
std::string_view sampleFieldKey(SampleField field);

/// The value an absent core quantity holds.
float sampleFieldDefault(SampleField field);

struct DMSample {
    float temperature_C = 0.0f;
    float dewpoint_C = 0.0f;
    float windspeed_kmh = 0.0f;
    float pressure_mB = 0.0f;
    float winddirection_degrees = 180.0f;
    float windchill_C = 10.0f;
    float rh = 0.0f;
    float visibility_km = 0.0f;
    float precipitation_mm = 0.0f;
    float total_rain_in_mm = 0.0f;
    float windgust = 0.0f;
    float int_temp = 10.0f;
    float int_rh = 50.0f;
    float solar_radiation_WM2 = 0.0f;
    float uv_index = 0.0f;
    std::int32_t validation = kNoSample;
    double time_of_sample = 0.0;
    /// The conditions text's entry in its month's text table (0 is the empty text).
    std::uint32_t conditions_index = 0;
    /// Bit n set: the quantity SampleField n is held (bit 15: the conditions text).
    std::uint16_t present = 0;

    static constexpr std::uint16_t bit(SampleField f) {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(f));
    }
    bool has(SampleField f) const { return (present & bit(f)) != 0; }
    /// The value of a quantity (its default when absent). Not for Conditions.
    float get(SampleField f) const;
    void set(SampleField f, float value);
    /// Drops a quantity: its bit is cleared and it takes its default value.
    void clear(SampleField f);
};
static_assert(sizeof(DMSample) == 80, "the hot record is meant to stay at 80 bytes");

namespace dmsample_detail {
inline constexpr float DMSample::*kFloatMembers[kSampleFloatCount] = {
    &DMSample::temperature_C,
    &DMSample::dewpoint_C,
    &DMSample::windspeed_kmh,
    &DMSample::pressure_mB,
    &DMSample::winddirection_degrees,
    &DMSample::windchill_C,
    &DMSample::rh,
    &DMSample::visibility_km,
    &DMSample::precipitation_mm,
    &DMSample::total_rain_in_mm,
    &DMSample::windgust,
    &DMSample::int_temp,
    &DMSample::int_rh,
    &DMSample::solar_radiation_WM2,
    &DMSample::uv_index,
};
}  // namespace dmsample_detail

inline float DMSample::get(SampleField f) const {
    const auto i = static_cast<std::size_t>(f);
    return i < kSampleFloatCount ? this->*dmsample_detail::kFloatMembers[i] : 0.0f;
}

inline void DMSample::set(SampleField f, float value) {
    const auto i = static_cast<std::size_t>(f);
    if (i >= kSampleFloatCount) return;
    this->*dmsample_detail::kFloatMembers[i] = value;
    present |= bit(f);
}

/// The extra quantities of one minute.
struct ExtraValues {
    std::uint64_t present = 0;
    std::array<float, kExtraFieldCount> value{};

    static constexpr std::uint64_t bit(ExtraField f) {
        return std::uint64_t{1} << static_cast<unsigned>(f);
    }
    bool has(ExtraField f) const { return (present & bit(f)) != 0; }
    float get(ExtraField f) const { return value[static_cast<std::size_t>(f)]; }
    void set(ExtraField f, float v) {
        value[static_cast<std::size_t>(f)] = v;
        present |= bit(f);
    }
    void clear(ExtraField f) {
        value[static_cast<std::size_t>(f)] = 0.0f;
        present &= ~bit(f);
    }
    bool any() const { return present != 0; }
};

/// One minute with everything it can carry, independent of any month: what callers
/// build to store a minute and what they get when they copy one out.
/// `core.conditions_index` has no meaning here; the text is `conditions`.
struct SampleRecord {
    DMSample core;
    ExtraValues extras;
    std::string conditions;

    bool has(SampleField f) const { return core.has(f); }
    float get(SampleField f) const { return core.get(f); }
    void set(SampleField f, float v) { core.set(f, v); }
    void clear(SampleField f);
    bool hasConditions() const { return core.has(SampleField::Conditions); }
    void setConditions(std::string text);
};

/// The minutes of one month, by slot. Holds 31 x 1440 slots whatever the month's
/// length; slotCount() is the month's own number of slots. Every slot starts empty
/// (validation 0, no quantity held).
class MonthSamples {
public:
    static constexpr int kSlotCapacity = 31 * 1440;

    explicit MonthSamples(int slotCount = kSlotCapacity);
    MonthSamples(const MonthSamples& other);
    MonthSamples& operator=(const MonthSamples& other);
    MonthSamples(MonthSamples&&) noexcept;
    MonthSamples& operator=(MonthSamples&&) noexcept;
    ~MonthSamples();

    /// The month's number of slots (number_of_samples): days x 1440.
    int slotCount() const { return slotCount_; }
    static bool validSlot(int slot) { return slot >= 0 && slot < kSlotCapacity; }

    /// The minute of a slot (0 <= slot < kSlotCapacity), a copy: an empty slot
    /// answers a default record, a fill copy its source's values with kFillCopy.
    const DMSample at(int slot) const {
        const std::uint16_t r = slots_[static_cast<std::size_t>(slot)];
        if (r == kNoRecord) return DMSample{};
        DMSample s = recordAt(r);
        if (isFill(slot)) s.validation = kFillCopy;
        return s;
    }
    /// The validation code of a slot, without copying its record.
    std::int32_t validation(int slot) const {
        const std::uint16_t r = slots_[static_cast<std::size_t>(slot)];
        if (r == kNoRecord) return kNoSample;
        return isFill(slot) ? kFillCopy : recordAt(r).validation;
    }
    /// The slot's own record, made when the slot is empty and copied first when
    /// other slots share it: for changing quantities, time and validation in place.
    /// Keep the conditions index and the extras to the calls below. The reference
    /// stays good until the slot is cleared, set or copied over.
    DMSample& edit(int slot);

    /// The conditions text of a slot (empty when it holds none; see hasConditions).
    std::string_view conditions(int slot) const;
    bool hasConditions(int slot) const {
        const std::uint16_t r = slots_[static_cast<std::size_t>(slot)];
        return r != kNoRecord && recordAt(r).has(SampleField::Conditions);
    }
    void setConditions(int slot, std::string_view text);
    void clearConditions(int slot);

    /// Extras. Columns are made on the first value of their quantity.
    bool hasAnyExtras() const { return !extraPresent_.empty(); }
    std::uint64_t extrasPresent(int slot) const;
    bool hasExtra(int slot, ExtraField f) const {
        return (extrasPresent(slot) & ExtraValues::bit(f)) != 0;
    }
    float extra(int slot, ExtraField f) const;
    ExtraValues extras(int slot) const;
    void setExtra(int slot, ExtraField f, float value);
    void clearExtra(int slot, ExtraField f);
    void setExtras(int slot, const ExtraValues& values);

    /// Whole minutes.
    void set(int slot, const SampleRecord& record);
    SampleRecord record(int slot) const;
    /// Copies a minute (quantities, time, validation, text and extras) to another slot.
    void copySlot(int from, int to);
    /// Makes `to` a fill copy of `from`: everything `from` holds, with validation
    /// kFillCopy, sharing its record until either slot changes.
    void fillFrom(int from, int to);
    /// Makes a slot empty again.
    void clearSlot(int slot);

    /// The month's text table: index 0 is the empty text. Texts are stored once.
    std::uint32_t internText(std::string_view text);
    std::string_view text(std::uint32_t index) const;
    std::size_t textCount() const { return texts_.size(); }

    /// Records in use (slots holding something, shared records counted once).
    std::size_t recordCount() const { return recordsInUse_; }
    /// Bytes held, for the memory figures.
    std::size_t memoryBytes() const;

private:
    static constexpr std::uint16_t kNoRecord = 0xFFFF;
    static constexpr unsigned kBlockShift = 9;
    static constexpr std::uint16_t kBlockMask = (1u << kBlockShift) - 1;
    static_assert(kSlotCapacity < kNoRecord, "a record number must fit in 16 bits");

    const DMSample& recordAt(std::uint16_t r) const {
        return blocks_[r >> kBlockShift][r & kBlockMask];
    }
    DMSample& recordAt(std::uint16_t r) { return blocks_[r >> kBlockShift][r & kBlockMask]; }
    bool isFill(int slot) const {
        const auto s = static_cast<std::size_t>(slot);
        return (fill_[s >> 6] >> (s & 63)) & 1u;
    }
    void setFill(int slot, bool on);
    /// A record number not in use, its extras cleared.
    std::uint16_t allocateRecord();
    /// Lets go of a slot's record (freed when no other slot shares it); the slot is
    /// left empty.
    void release(int slot);
    /// The slot's own, unshared record (see edit()).
    std::uint16_t own(int slot);
    /// A new record for the slot, replacing what it held.
    std::uint16_t fresh(int slot);
    void ensureExtraColumn(ExtraField f);
    std::size_t recordCapacity() const { return blocks_.size() << kBlockShift; }

    int slotCount_ = kSlotCapacity;
    std::unique_ptr<std::uint16_t[]> slots_;           // record number of each slot
    std::unique_ptr<std::uint64_t[]> fill_;            // a bit per slot: a fill copy
    std::vector<std::unique_ptr<DMSample[]>> blocks_;  // blocks never move once made
    std::vector<std::uint16_t> shares_;                // slots using each record; 0: free
    std::vector<std::uint16_t> free_;                  // freed record numbers
    std::size_t recordsInUse_ = 0;
    std::deque<std::string> texts_;  // a deque keeps the texts in place as it grows
    std::unordered_map<std::string_view, std::uint32_t> textIndex_;
    std::uint32_t lastText_ = 0;
    std::vector<std::uint64_t> extraPresent_;  // per record, made with the first extra
    std::array<std::vector<float>, kExtraFieldCount> extraColumns_;
};

/// A month of one location in memory, as its month file holds it.
struct MonthData {
    int data_version = 3;
    /// Local midnight of the 1st (seconds since 1970) for a month read from its file.
    double month_start_date = 0.0;
    /// The time of the newest sample; 0 when none is known.
    double date_of_last_sample = 0.0;
    MonthSamples samples;

    explicit MonthData(int slotCount = MonthSamples::kSlotCapacity) : samples(slotCount) {}
    int number_of_samples() const { return samples.slotCount(); }
};
