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

TEST(MonthSamplesTest, ExtraStorageIsMadeOnlyForQuantitiesInUse) {
    MonthSamples month;
    const std::size_t bare = month.memoryBytes();
    EXPECT_GE(bare, sizeof(DMSample) * MonthSamples::kSlotCapacity);
    EXPECT_LT(bare, sizeof(DMSample) * MonthSamples::kSlotCapacity + 4096);

    month.setExtra(5, ExtraField::H2, 55.0f);
    month.setExtra(6, ExtraField::H2, 56.0f);
    const std::size_t column = sizeof(float) * MonthSamples::kSlotCapacity;
    const std::size_t mask = sizeof(std::uint64_t) * MonthSamples::kSlotCapacity;
    EXPECT_EQ(month.memoryBytes(), bare + mask + column);
    month.setExtra(6, ExtraField::Lt4, 1.0f);
    EXPECT_EQ(month.memoryBytes(), bare + mask + 2 * column);
    month.clearExtra(5, ExtraField::H2);
    EXPECT_FALSE(month.hasExtra(5, ExtraField::H2));
    EXPECT_EQ(month.extra(5, ExtraField::H2), 0.0f);
    EXPECT_EQ(month.extra(6, ExtraField::H2), 56.0f);
}

}  // namespace
