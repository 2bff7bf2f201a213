/*
 * Holds a month of samples as slots that point to records, so that several slots can share one
 * record until one of them is changed. Writers go through own() or fresh(), which give a slot a
 * record of its own, while fillFrom() only adds a share. Share counts decide when a record returns
 * to the free list. Extra values sit in columns indexed by record, allocated at first use, and
 * condition texts are kept once in a table that the records refer to by number.
 */
#include "store/DMSample.h"

#include <algorithm>
#include <cstring>

namespace {

// Indexed by the enum's value, so the order here must follow ExtraField.
constexpr std::string_view kExtraKeys[kExtraFieldCount] = {
    "T1",  "T2",  "T3",  "T4",  "T5",  "T6",  "T7",  "T8",  "H1",  "H2",  "H3",  "H4",  "H5",
    "H6",  "H7",  "H8",  "Lw1", "Lw2", "Lw3", "Lw4", "Sm1", "Sm2", "Sm3", "Sm4", "St1", "St2",
    "St3", "St4", "Lt1", "Lt2", "Lt3", "Lt4", "Pm",  "Py",  "Ed",  "Em",  "Ey",
};

// Indexed by SampleField: the float fields in order, then one more entry for the field after them.
constexpr std::string_view kCoreKeys[kSampleFloatCount + 1] = {
    "T", "D", "W", "Pr", "Wd", "Wc", "H", "", "Ph", "P", "Wg", "Ti", "Hi", "S", "U", "C",
};

}  // namespace

std::string_view extraFieldKey(ExtraField field) {
    return kExtraKeys[static_cast<std::size_t>(field)];
}

std::string_view sampleFieldKey(SampleField field) {
    return kCoreKeys[static_cast<std::size_t>(field)];
}

float sampleFieldDefault(SampleField field) {
    switch (field) {
        case SampleField::WindDirection:
            return 180.0f;
        case SampleField::WindChill:
            return 10.0f;
        case SampleField::IndoorTemperature:
            return 10.0f;
        case SampleField::IndoorHumidity:
            return 50.0f;
        default:
            return 0.0f;
    }
}

// The value goes back to its default as well as losing its present bit, so code that reads it
// without asking has() gets the default. A field beyond the floats has no member here and loses
// only the bit.
void DMSample::clear(SampleField f) {
    const auto i = static_cast<std::size_t>(f);
    if (i < kSampleFloatCount) this->*dmsample_detail::kFloatMembers[i] = sampleFieldDefault(f);
    present &= static_cast<std::uint16_t>(~bit(f));
}

void SampleRecord::clear(SampleField f) {
    core.clear(f);
    if (f == SampleField::Conditions) conditions.clear();
}

void SampleRecord::setConditions(std::string text) {
    conditions = std::move(text);
    core.present |= DMSample::bit(SampleField::Conditions);
}

// ---- MonthSamples ----

namespace {
// Rounded up to whole words: 65 slots would need (65 + 63) / 64 = 2.
constexpr std::size_t kFillWords = (MonthSamples::kSlotCapacity + 63) / 64;
}

// The arrays get their full capacity whatever the slot count, which lets assignment copy them
// without comparing sizes. Text 0 is entered first, because conditions_index 0 stands for no text.
MonthSamples::MonthSamples(int slotCount)
    : slotCount_(std::clamp(slotCount, 0, kSlotCapacity)),
      slots_(new std::uint16_t[kSlotCapacity]),
      fill_(new std::uint64_t[kFillWords]()) {
    std::fill_n(slots_.get(), kSlotCapacity, kNoRecord);
    texts_.emplace_back();
    textIndex_.emplace(std::string_view(texts_.front()), 0u);
}

MonthSamples::MonthSamples(const MonthSamples& other) : MonthSamples(other.slotCount_) {
    *this = other;
}

MonthSamples& MonthSamples::operator=(const MonthSamples& other) {
    if (this == &other) return *this;
    slotCount_ = other.slotCount_;
    // A target that was moved from has lost its arrays and needs new ones.
    if (!slots_) slots_.reset(new std::uint16_t[kSlotCapacity]);
    if (!fill_) fill_.reset(new std::uint64_t[kFillWords]);
    std::copy_n(other.slots_.get(), kSlotCapacity, slots_.get());
    std::copy_n(other.fill_.get(), kFillWords, fill_.get());
    blocks_.clear();
    blocks_.reserve(other.blocks_.size());
    for (const auto& block : other.blocks_) {
        blocks_.emplace_back(new DMSample[std::size_t{1} << kBlockShift]);
        std::copy_n(block.get(), std::size_t{1} << kBlockShift, blocks_.back().get());
    }
    // Record numbers are kept as they are, so the copied slots, share counts and free list still
    // agree with the copied blocks.
    shares_ = other.shares_;
    free_ = other.free_;
    recordsInUse_ = other.recordsInUse_;
    texts_ = other.texts_;
    lastText_ = 0;
    // The index's keys are views into texts_. They must be rebuilt over this object's own strings,
    // as copied keys would point into `other`.
    textIndex_.clear();
    for (std::uint32_t i = 0; i < texts_.size(); ++i)
        textIndex_.emplace(std::string_view(texts_[i]), i);
    extraPresent_ = other.extraPresent_;
    extraColumns_ = other.extraColumns_;
    return *this;
}

MonthSamples::MonthSamples(MonthSamples&&) noexcept = default;
MonthSamples& MonthSamples::operator=(MonthSamples&&) noexcept = default;
MonthSamples::~MonthSamples() = default;

void MonthSamples::setFill(int slot, bool on) {
    const auto s = static_cast<std::size_t>(slot);
    const std::uint64_t bit = std::uint64_t{1} << (s & 63);
    if (on) {
        fill_[s >> 6] |= bit;
    } else {
        fill_[s >> 6] &= ~bit;
    }
}

// Takes the number freed last, or else the next unused one, adding a block when all are taken. The
// caller must write the core, which may still hold a former sample. Extra columns may hold old
// values too, but the cleared present bits hide them.
std::uint16_t MonthSamples::allocateRecord() {
    std::uint16_t r = 0;
    if (!free_.empty()) {
        r = free_.back();
        free_.pop_back();
    } else {
        r = static_cast<std::uint16_t>(shares_.size());
        if (shares_.size() == recordCapacity()) {
            blocks_.emplace_back(new DMSample[std::size_t{1} << kBlockShift]);
            // Columns in use grow together with the blocks, because they are indexed by the same
            // record numbers. An empty column stays empty until ensureExtraColumn().
            if (!extraPresent_.empty()) {
                extraPresent_.resize(recordCapacity(), 0);
                for (auto& column : extraColumns_) {
                    if (!column.empty()) column.resize(recordCapacity(), 0.0f);
                }
            }
        }
        shares_.push_back(0);
    }
    if (!extraPresent_.empty()) extraPresent_[r] = 0;
    shares_[r] = 1;
    ++recordsInUse_;
    return r;
}

// Gives up the slot's share. With 2 shares the record lives on for the other slot; with 1 its
// number goes to the free list.
void MonthSamples::release(int slot) {
    const auto s = static_cast<std::size_t>(slot);
    const std::uint16_t r = slots_[s];
    if (r == kNoRecord) return;
    slots_[s] = kNoRecord;
    setFill(slot, false);
    if (--shares_[r] == 0) {
        free_.push_back(r);
        --recordsInUse_;
    }
}

// Releasing first lets a sole owner get its own record number straight back, to be overwritten.
// Anything still needed from the slot must be copied out before this call.
std::uint16_t MonthSamples::fresh(int slot) {
    release(slot);
    const std::uint16_t r = allocateRecord();
    slots_[static_cast<std::size_t>(slot)] = r;
    return r;
}

// Makes the slot the only holder of its record before a write. If slots 5 and 6 share record 3,
// own(6) copies it to a new record, say 7: slot 6 then points to 7, and records 3 and 7 have one
// share each.
std::uint16_t MonthSamples::own(int slot) {
    const auto s = static_cast<std::size_t>(slot);
    const std::uint16_t r = slots_[s];
    if (r == kNoRecord) {
        const std::uint16_t n = fresh(slot);
        recordAt(n) = DMSample{};
        return n;
    }
    if (shares_[r] > 1) {
        const bool fill = isFill(slot);
        const std::uint16_t n = allocateRecord();
        recordAt(n) = recordAt(r);
        if (!extraPresent_.empty()) {
            extraPresent_[n] = extraPresent_[r];
            for (auto& column : extraColumns_) {
                if (!column.empty()) column[n] = column[r];
            }
        }
        --shares_[r];
        slots_[s] = n;
        // While the record is shared, the fill mark can only be a bit of the slot, since a mark in
        // the record would show in the other slots too. Once the slot has its own record, the mark
        // moves into it.
        if (fill) {
            recordAt(n).validation = kFillCopy;
            setFill(slot, false);
        }
        return n;
    }
    // A fill slot can be the last holder, for example after the slot it was filled from was
    // cleared. No copy is needed then, only the move of the mark.
    if (isFill(slot)) {
        recordAt(r).validation = kFillCopy;
        setFill(slot, false);
    }
    return r;
}

// The reference is to this slot's record alone only until fillFrom() shares it; a later write
// through it would change the filled slots as well.
DMSample& MonthSamples::edit(int slot) {
    return recordAt(own(slot));
}

std::string_view MonthSamples::conditions(int slot) const {
    const std::uint16_t r = slots_[static_cast<std::size_t>(slot)];
    return r == kNoRecord ? std::string_view() : text(recordAt(r).conditions_index);
}

std::uint32_t MonthSamples::internText(std::string_view text) {
    // Consecutive minutes mostly share their text: look at the last one first.
    if (lastText_ < texts_.size() && texts_[lastText_] == text) return lastText_;
    if (const auto it = textIndex_.find(text); it != textIndex_.end()) {
        lastText_ = it->second;
        return it->second;
    }
    const auto index = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back(text);
    // The key must view the stored string, not the argument, whose characters may be gone after
    // the call.
    textIndex_.emplace(std::string_view(texts_.back()), index);
    lastText_ = index;
    return index;
}

std::string_view MonthSamples::text(std::uint32_t index) const {
    return index < texts_.size() ? std::string_view(texts_[index]) : std::string_view();
}

void MonthSamples::setConditions(int slot, std::string_view text) {
    const std::uint32_t index = internText(text);
    DMSample& r = edit(slot);
    r.conditions_index = index;
    r.present |= DMSample::bit(SampleField::Conditions);
}

void MonthSamples::clearConditions(int slot) {
    // Without this check edit() would give an empty slot a default record.
    if (slots_[static_cast<std::size_t>(slot)] == kNoRecord) return;
    DMSample& r = edit(slot);
    r.conditions_index = 0;
    r.present &= static_cast<std::uint16_t>(~DMSample::bit(SampleField::Conditions));
}

std::uint64_t MonthSamples::extrasPresent(int slot) const {
    if (extraPresent_.empty()) return 0;
    const std::uint16_t r = slots_[static_cast<std::size_t>(slot)];
    return r == kNoRecord ? 0 : extraPresent_[r];
}

float MonthSamples::extra(int slot, ExtraField f) const {
    const auto& column = extraColumns_[static_cast<std::size_t>(f)];
    if (column.empty() || !hasExtra(slot, f)) return 0.0f;
    return column[slots_[static_cast<std::size_t>(slot)]];
}

ExtraValues MonthSamples::extras(int slot) const {
    ExtraValues v;
    v.present = extrasPresent(slot);
    if (v.present == 0) return v;
    const std::uint16_t r = slots_[static_cast<std::size_t>(slot)];
    // Visits the set bits from the lowest up, as bits & (bits - 1) drops the lowest one: 40 (bits
    // 3 and 5) becomes 32, then 0. A set bit implies that its column exists.
    for (std::uint64_t bits = v.present; bits != 0; bits &= bits - 1) {
        const auto c = static_cast<std::size_t>(__builtin_ctzll(bits));
        v.value[c] = extraColumns_[c][r];
    }
    return v;
}

void MonthSamples::ensureExtraColumn(ExtraField f) {
    if (extraPresent_.empty()) extraPresent_.assign(recordCapacity(), 0);
    auto& column = extraColumns_[static_cast<std::size_t>(f)];
    if (column.empty()) column.assign(recordCapacity(), 0.0f);
}

void MonthSamples::setExtra(int slot, ExtraField f, float value) {
    // Must come before ensureExtraColumn(): in a month without blocks the capacity is 0, so a
    // column made first would stay empty and the write below would miss it.
    const std::uint16_t r = own(slot);
    ensureExtraColumn(f);
    extraColumns_[static_cast<std::size_t>(f)][r] = value;
    extraPresent_[r] |= ExtraValues::bit(f);
}

void MonthSamples::clearExtra(int slot, ExtraField f) {
    // An absent extra returns early, so that clearing it neither splits a shared record nor
    // creates one.
    if (!hasExtra(slot, f)) return;
    const std::uint16_t r = own(slot);
    extraPresent_[r] &= ~ExtraValues::bit(f);
    extraColumns_[static_cast<std::size_t>(f)][r] = 0.0f;
}

void MonthSamples::setExtras(int slot, const ExtraValues& values) {
    if (!values.any()) {
        if (extrasPresent(slot) != 0) extraPresent_[own(slot)] = 0;
        return;
    }
    const std::uint16_t r = own(slot);
    for (std::uint64_t bits = values.present; bits != 0; bits &= bits - 1) {
        const auto c = static_cast<std::size_t>(__builtin_ctzll(bits));
        ensureExtraColumn(static_cast<ExtraField>(c));
        extraColumns_[c][r] = values.value[c];
    }
    // Assigned, not merged: extras the slot had before and `values` lacks are dropped, though
    // their old numbers stay in the columns unread.
    extraPresent_[r] = values.present;
}

void MonthSamples::set(int slot, const SampleRecord& record) {
    const std::uint32_t text = record.hasConditions() ? internText(record.conditions) : 0;
    const std::uint16_t r = fresh(slot);
    DMSample& d = recordAt(r);
    d = record.core;
    // The index in the incoming core belongs to no table here, so it is replaced by the one just
    // interned.
    d.conditions_index = text;
    setExtras(slot, record.extras);
}

SampleRecord MonthSamples::record(int slot) const {
    SampleRecord out;
    out.core = at(slot);
    if (out.core.has(SampleField::Conditions)) out.conditions = std::string(conditions(slot));
    // The number means something only in this month's text table; the text itself travels in
    // `conditions`.
    out.core.conditions_index = 0;
    out.extras = extras(slot);
    return out;
}

void MonthSamples::copySlot(int from, int to) {
    if (from == to) return;
    if (slots_[static_cast<std::size_t>(from)] == kNoRecord) {
        clearSlot(to);
        return;
    }
    // Copied by value into a record of its own, so later edits of either slot leave the other
    // alone. The text index stays valid within the same month.
    const DMSample core = at(from);
    const ExtraValues values = extras(from);
    const std::uint16_t r = fresh(to);
    recordAt(r) = core;
    setExtras(to, values);
}

void MonthSamples::fillFrom(int from, int to) {
    if (from == to) return;
    const std::uint16_t r = slots_[static_cast<std::size_t>(from)];
    if (r == kNoRecord) {
        clearSlot(to);
        // With nothing to share, the slot gets a default record marked as a fill, which keeps it
        // distinct from an empty slot.
        edit(to).validation = kFillCopy;
        return;
    }
    // Safe for the count even if `to` already shares this record, since `from` still holds a
    // share: 2 drops to 1 and returns to 2.
    release(to);
    slots_[static_cast<std::size_t>(to)] = r;
    ++shares_[r];
    setFill(to, true);
}

void MonthSamples::clearSlot(int slot) {
    release(slot);
}

std::size_t MonthSamples::memoryBytes() const {
    std::size_t bytes =
        sizeof(*this) + sizeof(std::uint16_t) * kSlotCapacity + sizeof(std::uint64_t) * kFillWords;
    bytes += blocks_.capacity() * sizeof(blocks_[0]) + sizeof(DMSample) * recordCapacity();
    bytes += sizeof(std::uint16_t) * (shares_.capacity() + free_.capacity());
    // An estimate: texts of up to 15 characters are taken to fit inside the string object, and
    // each index entry below is charged two pointers of overhead.
    for (const auto& t : texts_) bytes += sizeof(std::string) + (t.size() > 15 ? t.capacity() : 0);
    bytes +=
        textIndex_.size() * (sizeof(std::string_view) + sizeof(std::uint32_t) + 2 * sizeof(void*));
    bytes += sizeof(std::uint64_t) * extraPresent_.capacity();
    for (const auto& c : extraColumns_) bytes += sizeof(float) * c.capacity();
    return bytes;
}
