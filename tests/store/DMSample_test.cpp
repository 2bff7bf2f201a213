#include "store/DMSample.h"

#include <gtest/gtest.h>

namespace {

TEST(DMSampleTest, AbsentQuantitiesHoldTheirDefaultsAndStayDistinctFromPresentOnes) {
    DMSample s;
    struct Case {
        SampleField field;
        float absentValue;
    };
    const Case cases[] = {
        {SampleField::Temperature, 0.0f},     {SampleField::WindDirection, 180.0f},
        {SampleField::WindChill, 10.0f},      {SampleField::IndoorTemperature, 10.0f},
        {SampleField::IndoorHumidity, 50.0f}, {SampleField::Humidity, 0.0f},
        {SampleField::Visibility, 0.0f},      {SampleField::UV, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(s.has(c.field));
        EXPECT_EQ(s.get(c.field), c.absentValue);
        // A value equal to the default is still a value the minute holds.
        s.set(c.field, c.absentValue);
        EXPECT_TRUE(s.has(c.field));
        s.set(c.field, 7.5f);
        EXPECT_EQ(s.get(c.field), 7.5f);
        s.clear(c.field);
        EXPECT_FALSE(s.has(c.field));
        EXPECT_EQ(s.get(c.field), c.absentValue);
    }
    // The named members and the field numbers agree.
    s.set(SampleField::Gust, 3.0f);
    s.set(SampleField::RainTotal, 4.0f);
    EXPECT_EQ(s.windgust, 3.0f);
    EXPECT_EQ(s.total_rain_in_mm, 4.0f);
}

TEST(MonthSamplesTest, RecordsComeBackWholeWithExtrasAndText) {
    MonthSamples month(30 * 1440);
    EXPECT_EQ(month.slotCount(), 30 * 1440);
    EXPECT_FALSE(month.hasAnyExtras());

    SampleRecord r;
    r.core.validation = kGoodSample;
    r.core.time_of_sample = 1234567.5;
    r.set(SampleField::Temperature, 12.5f);
    r.set(SampleField::Pressure, 1013.25f);
    r.extras.set(ExtraField::T3, -4.5f);
    r.extras.set(ExtraField::YearlyEt, 0.0f);  // present although zero
    r.setConditions("Light Rain");
    month.set(100, r);

    const SampleRecord back = month.record(100);
    EXPECT_EQ(back.core.validation, kGoodSample);
    EXPECT_EQ(back.core.time_of_sample, 1234567.5);
    EXPECT_EQ(back.get(SampleField::Temperature), 12.5f);
    EXPECT_TRUE(back.has(SampleField::Pressure));
    EXPECT_FALSE(back.has(SampleField::DewPoint));
    EXPECT_EQ(back.extras.present, r.extras.present);
    EXPECT_EQ(back.extras.get(ExtraField::T3), -4.5f);
    EXPECT_TRUE(back.extras.has(ExtraField::YearlyEt));
    EXPECT_FALSE(back.extras.has(ExtraField::T1));
    EXPECT_EQ(back.conditions, "Light Rain");
    EXPECT_TRUE(month.hasAnyExtras());
    EXPECT_FALSE(month.hasExtra(99, ExtraField::T3));

    // An empty text is a text the minute holds; no text at all is not.
    SampleRecord empty;
    empty.setConditions("");
    month.set(101, empty);
    EXPECT_TRUE(month.hasConditions(101));
    EXPECT_FALSE(month.hasConditions(102));

    // A copy carries everything; clearing empties the slot again.
    month.copySlot(100, 200);
    EXPECT_EQ(month.conditions(200), "Light Rain");
    EXPECT_EQ(month.extra(200, ExtraField::T3), -4.5f);
    month.clearSlot(200);
    EXPECT_EQ(month.at(200).validation, kNoSample);
    EXPECT_EQ(month.at(200).present, 0);
    EXPECT_EQ(month.extrasPresent(200), 0u);

    // Overwriting a slot drops extras the new minute lacks.
    month.set(100, SampleRecord{});
    EXPECT_EQ(month.extrasPresent(100), 0u);
    EXPECT_FALSE(month.hasConditions(100));
}

TEST(MonthSamplesTest, TextsAreStoredOnceAndSurviveGrowthAndCopies) {
    MonthSamples month;
    const std::uint32_t cloudy = month.internText("Cloudy");
    EXPECT_EQ(month.internText("Cloudy"), cloudy);
    EXPECT_EQ(month.internText(""), 0u);
    // Many distinct texts must not move the ones already indexed.
    for (int i = 0; i < 5000; ++i) month.setConditions(i, "text " + std::to_string(i));
    EXPECT_EQ(month.conditions(4321), "text 4321");
    EXPECT_EQ(month.internText("Cloudy"), cloudy);
    EXPECT_EQ(month.textCount(), 5002u);

    const MonthSamples copy = month;
    EXPECT_EQ(copy.conditions(17), "text 17");
    MonthSamples assigned(10);
    assigned = copy;
    EXPECT_EQ(assigned.internText("text 99"), copy.at(99).conditions_index);
}

TEST(MonthSamplesTest, StorageGrowsWithTheMinutesHeldNotWithTheSlots) {
    MonthSamples month;
    const std::size_t bare = month.memoryBytes();
    // The slot table and the fill bits only: no record before a minute is held.
    EXPECT_LT(bare, sizeof(std::uint16_t) * MonthSamples::kSlotCapacity + 8192);
    EXPECT_EQ(month.recordCount(), 0u);

    // A reading every 5 minutes with fill copies between, as a month file is read.
    SampleRecord r;
    r.core.validation = kGoodSample;
    r.set(SampleField::Temperature, 1.0f);
    for (int slot = 0; slot < MonthSamples::kSlotCapacity; ++slot) {
        if (slot % 5 == 0) {
            month.set(slot, r);
        } else {
            month.fillFrom(slot - slot % 5, slot);
        }
    }
    EXPECT_EQ(month.recordCount(), static_cast<std::size_t>(MonthSamples::kSlotCapacity / 5));
    const std::size_t fiveMinutes = month.memoryBytes();
    EXPECT_LT(fiveMinutes, sizeof(DMSample) * MonthSamples::kSlotCapacity / 3);

    // Extras: a presence word per record and a column per quantity in use.
    const std::size_t before = month.memoryBytes();
    month.setExtra(5, ExtraField::H2, 55.0f);
    month.setExtra(10, ExtraField::H2, 56.0f);
    const std::size_t withOne = month.memoryBytes();
    month.setExtra(10, ExtraField::Lt4, 1.0f);
    const std::size_t withTwo = month.memoryBytes();
    // The second quantity adds its column; the first also made the presence words,
    // twice a column's size (8 against 4 bytes per record).
    const std::size_t column = withTwo - withOne;
    EXPECT_GE(column, sizeof(float) * month.recordCount());
    EXPECT_EQ(withOne - before, 3 * column);
    month.clearExtra(5, ExtraField::H2);
    EXPECT_FALSE(month.hasExtra(5, ExtraField::H2));
    EXPECT_EQ(month.extra(5, ExtraField::H2), 0.0f);
    EXPECT_EQ(month.extra(10, ExtraField::H2), 56.0f);
}

// A fill copy shares its source's record: whichever of the two changes, the other
// must keep what it held, as if the copy had been made whole.
TEST(MonthSamplesTest, AFillCopyAndItsSourceChangeIndependently) {
    SampleRecord source;
    source.core.validation = kGoodSample;
    source.core.time_of_sample = 600.0;
    source.set(SampleField::Temperature, 5.0f);
    source.extras.set(ExtraField::T1, 3.0f);
    source.setConditions("Fog");

    struct Case {
        const char* name;
        void (*change)(MonthSamples&, int slot);
    };
    const Case changes[] = {
        {"edit", [](MonthSamples& m, int s) { m.edit(s).set(SampleField::Temperature, 9.0f); }},
        {"set", [](MonthSamples& m, int s) { m.set(s, SampleRecord{}); }},
        {"clear", [](MonthSamples& m, int s) { m.clearSlot(s); }},
        {"text", [](MonthSamples& m, int s) { m.setConditions(s, "Snow"); }},
        {"no text", [](MonthSamples& m, int s) { m.clearConditions(s); }},
        {"extra", [](MonthSamples& m, int s) { m.setExtra(s, ExtraField::T1, -1.0f); }},
        {"no extra", [](MonthSamples& m, int s) { m.clearExtra(s, ExtraField::T1); }},
        {"copied over", [](MonthSamples& m, int s) { m.copySlot(7, s); }},
    };
    const auto expectSource = [](const MonthSamples& m, int slot, std::int32_t validation) {
        EXPECT_EQ(m.at(slot).validation, validation);
        EXPECT_EQ(m.validation(slot), validation);
        EXPECT_EQ(m.at(slot).time_of_sample, 600.0);
        EXPECT_EQ(m.at(slot).get(SampleField::Temperature), 5.0f);
        EXPECT_EQ(m.conditions(slot), "Fog");
        EXPECT_EQ(m.extra(slot, ExtraField::T1), 3.0f);
    };
    for (const Case& c : changes) {
        SCOPED_TRACE(c.name);
        MonthSamples month(28 * 1440);
        month.set(1, source);
        month.fillFrom(1, 2);
        month.fillFrom(1, 3);
        expectSource(month, 2, kFillCopy);
        EXPECT_EQ(month.record(2).extras.present, month.record(1).extras.present);

        c.change(month, 2);  // the copy changes: the source and the other copy do not
        expectSource(month, 1, kGoodSample);
        expectSource(month, 3, kFillCopy);
        if (std::string_view(c.name) == "edit") {
            EXPECT_EQ(month.at(2).validation, kFillCopy);  // it stays a fill copy
            EXPECT_EQ(month.at(2).get(SampleField::Temperature), 9.0f);
        }

        c.change(month, 1);  // the source changes: its copy does not
        expectSource(month, 3, kFillCopy);

        const MonthSamples copied = month;  // a copy of the month keeps the sharing right
        expectSource(copied, 3, kFillCopy);
    }
}

}  // namespace
