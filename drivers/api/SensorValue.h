#pragma once
// One extra sensor's value with its valid flag, as the reading records hold it.
//
// Thread-safety: a plain value.

// Trivial on purpose: the archive record holding it is cleared as bytes. The
// records that hold it value-initialise it (to 0 and not valid).
struct SensorValue {
    float value;
    bool valid;
};

static_assert(sizeof(SensorValue) == 8, "a float and a one-byte flag, padded to 8");
