// One RCS sample of one target as the viewer keeps it; a record whose fields are all zero is empty.
#pragma once

#include <cstdint>

struct C_SampleRecord {
    std::int32_t distanceCm = 0;
    std::int32_t azimuthDeg = 0;
    std::int32_t rcsDb = 0;      // compensated RCS in whole dB
    std::uint64_t timestamp = 0; // device time of the sample in ms
    std::int32_t rcsRaw = 0;

    bool isEmpty() const { return distanceCm == 0 && azimuthDeg == 0 && rcsDb == 0 && timestamp == 0 && rcsRaw == 0; }
    friend bool operator==(const C_SampleRecord &, const C_SampleRecord &) = default;
};
