// The sample record handed to the data managers: a reading nobody filled in
// claims no quantity, so a decoder that delivers nothing stores nothing.

#include "core/readings/StationReadings.h"

#include <gtest/gtest.h>

namespace {

TEST(SampleReading, StartsEmpty) {
    const SampleReading s;
    EXPECT_FALSE(s.got_temperature);
    EXPECT_FALSE(s.T1toT8[7].valid);
    EXPECT_EQ(s.Lt1toLt4[3].value, 0.0f);
    EXPECT_TRUE(s.current_conditions.isEmpty());
}

}  // namespace
