// The samples of the three targets in one ring of 600 slots with one write index: the contents of the sample
// store, of an .rcs file and of a chart's copy.
#pragma once

#include "C_SampleRecord.h"

#include <array>

struct C_SampleImage {
    static constexpr int kTargets = 3;
    static constexpr int kSlots = 600;

    int writeIndex = 0; // the slot the next sample overwrites
    std::array<std::array<C_SampleRecord, kSlots>, kTargets> records{};

    // Ring position 0 is the slot at the write index (the oldest sample once the ring has wrapped), 599 the newest.
    // Targets and positions outside the ring answer an empty record.
    const C_SampleRecord &atRing(int target, int position) const
    {
        if (target < 0 || target >= kTargets || position < 0 || position >= kSlots) {
            return emptyRecord();
        }
        const int start = writeIndex >= 0 && writeIndex < kSlots ? writeIndex : 0;
        return records[static_cast<std::size_t>(target)][static_cast<std::size_t>((start + position) % kSlots)];
    }

    friend bool operator==(const C_SampleImage &, const C_SampleImage &) = default;

private:
    static const C_SampleRecord &emptyRecord()
    {
        static const C_SampleRecord empty;
        return empty;
    }
};
