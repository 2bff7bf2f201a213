#include "store/DMSample.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::string_view kExtraKeys[kExtraFieldCount] = {
    "T1",  "T2",  "T3",  "T4",  "T5",  "T6",  "T7",  "T8",  "H1",  "H2",  "H3",  "H4",  "H5",
    "H6",  "H7",  "H8",  "Lw1", "Lw2", "Lw3", "Lw4", "Sm1", "Sm2", "Sm3", "Sm4", "St1", "St2",
    "St3", "St4", "Lt1", "Lt2", "Lt3", "Lt4", "Pm",  "Py",  "Ed",  "Em",  "Ey",
};

constexpr std::string_view kCoreKeys[kSampleFloatCount + 1] = {
    "T", "D", "W", "Pr", "Wd", "Wc", "H", "", "Ph", "P", "Wg", "Ti", "Hi", "S", "U", "C",
};

constexpr std::size_t kColumnBytes = sizeof(float) * MonthSamples::kSlotCapacity;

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

MonthSamples::MonthSamples(int slotCount)
    : slotCount_(std::clamp(slotCount, 0, kSlotCapacity)), records_(new DMSample[kSlotCapacity]) {
    texts_.emplace_back();
    textIndex_.emplace(std::string_view(texts_.front()), 0u);
}

MonthSamples::MonthSamples(const MonthSamples& other) : MonthSamples(other.slotCount_) {
    *this = other;
}

MonthSamples& MonthSamples::operator=(const MonthSamples& other) {
    if (this == &other) return *this;
    slotCount_ = other.slotCount_;
    if (!records_) records_.reset(new DMSample[kSlotCapacity]);
    std::copy(other.records_.get(), other.records_.get() + kSlotCapacity, records_.get());
    texts_ = other.texts_;
    lastText_ = 0;
    textIndex_.clear();
    for (std::uint32_t i = 0; i < texts_.size(); ++i)
        textIndex_.emplace(std::string_view(texts_[i]), i);
    extraPresent_.reset();
    if (other.extraPresent_) {
        extraPresent_.reset(new std::uint64_t[kSlotCapacity]);
        std::memcpy(extraPresent_.get(), other.extraPresent_.get(),
                    sizeof(std::uint64_t) * kSlotCapacity);
    }
    for (std::size_t c = 0; c < extraColumns_.size(); ++c) {
        extraColumns_[c].reset();
        if (other.extraColumns_[c]) {
            extraColumns_[c].reset(new float[kSlotCapacity]);
            std::memcpy(extraColumns_[c].get(), other.extraColumns_[c].get(), kColumnBytes);
        }
    }
    return *this;
}

MonthSamples::MonthSamples(MonthSamples&&) noexcept = default;
MonthSamples& MonthSamples::operator=(MonthSamples&&) noexcept = default;
MonthSamples::~MonthSamples() = default;

std::string_view MonthSamples::conditions(int slot) const {
    return text(at(slot).conditions_index);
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
    textIndex_.emplace(std::string_view(texts_.back()), index);
    lastText_ = index;
    return index;
}

std::string_view MonthSamples::text(std::uint32_t index) const {
    return index < texts_.size() ? std::string_view(texts_[index]) : std::string_view();
}

void MonthSamples::setConditions(int slot, std::string_view text) {
    DMSample& r = at(slot);
    r.conditions_index = internText(text);
    r.present |= DMSample::bit(SampleField::Conditions);
}

void MonthSamples::clearConditions(int slot) {
    DMSample& r = at(slot);
    r.conditions_index = 0;
    r.present &= static_cast<std::uint16_t>(~DMSample::bit(SampleField::Conditions));
}

std::uint64_t MonthSamples::extrasPresent(int slot) const {
    return extraPresent_ ? extraPresent_[static_cast<std::size_t>(slot)] : 0;
}

float MonthSamples::extra(int slot, ExtraField f) const {
    const auto& column = extraColumns_[static_cast<std::size_t>(f)];
    return column && hasExtra(slot, f) ? column[static_cast<std::size_t>(slot)] : 0.0f;
}

ExtraValues MonthSamples::extras(int slot) const {
    ExtraValues v;
    v.present = extrasPresent(slot);
    for (std::uint64_t bits = v.present; bits != 0; bits &= bits - 1) {
        const auto c = static_cast<std::size_t>(__builtin_ctzll(bits));
        v.value[c] = extraColumns_[c][static_cast<std::size_t>(slot)];
    }
    return v;
}

void MonthSamples::ensureExtraColumn(ExtraField f) {
    if (!extraPresent_) {
        extraPresent_.reset(new std::uint64_t[kSlotCapacity]());
    }
    auto& column = extraColumns_[static_cast<std::size_t>(f)];
    if (!column) column.reset(new float[kSlotCapacity]());
}

void MonthSamples::setExtra(int slot, ExtraField f, float value) {
    ensureExtraColumn(f);
    const auto s = static_cast<std::size_t>(slot);
    extraColumns_[static_cast<std::size_t>(f)][s] = value;
    extraPresent_[s] |= ExtraValues::bit(f);
}

void MonthSamples::clearExtra(int slot, ExtraField f) {
    if (!extraPresent_) return;
    const auto s = static_cast<std::size_t>(slot);
    extraPresent_[s] &= ~ExtraValues::bit(f);
    if (const auto& column = extraColumns_[static_cast<std::size_t>(f)]) column[s] = 0.0f;
}

void MonthSamples::setExtras(int slot, const ExtraValues& values) {
    const auto s = static_cast<std::size_t>(slot);
    if (!values.any()) {
        if (extraPresent_) extraPresent_[s] = 0;
        return;
    }
    for (std::uint64_t bits = values.present; bits != 0; bits &= bits - 1) {
        const auto c = static_cast<std::size_t>(__builtin_ctzll(bits));
        ensureExtraColumn(static_cast<ExtraField>(c));
        extraColumns_[c][s] = values.value[c];
    }
    extraPresent_[s] = values.present;
}

void MonthSamples::set(int slot, const SampleRecord& record) {
    DMSample& r = at(slot);
    r = record.core;
    if (record.hasConditions()) {
        r.conditions_index = internText(record.conditions);
    } else {
        r.conditions_index = 0;
    }
    setExtras(slot, record.extras);
}

SampleRecord MonthSamples::record(int slot) const {
    SampleRecord out;
    out.core = at(slot);
    if (out.core.has(SampleField::Conditions)) out.conditions = std::string(conditions(slot));
    out.core.conditions_index = 0;
    out.extras = extras(slot);
    return out;
}

void MonthSamples::copySlot(int from, int to) {
    if (from == to) return;
    at(to) = at(from);
    if (extraPresent_) setExtras(to, extras(from));
}

void MonthSamples::clearSlot(int slot) {
    at(slot) = DMSample{};
    if (extraPresent_) extraPresent_[static_cast<std::size_t>(slot)] = 0;
}

std::size_t MonthSamples::memoryBytes() const {
    std::size_t bytes = sizeof(*this) + sizeof(DMSample) * kSlotCapacity;
    for (const auto& t : texts_) bytes += sizeof(std::string) + (t.size() > 15 ? t.capacity() : 0);
    bytes +=
        textIndex_.size() * (sizeof(std::string_view) + sizeof(std::uint32_t) + 2 * sizeof(void*));
    if (extraPresent_) bytes += sizeof(std::uint64_t) * kSlotCapacity;
    for (const auto& c : extraColumns_) bytes += c ? kColumnBytes : 0;
    return bytes;
}
