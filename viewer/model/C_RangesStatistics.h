// Ranges of distance, azimuth, raw and compensated RCS seen since the last reset, with the acquisition flag and
// the two chart-mode flags. The device thread widens the ranges while the window thread reads and resets them:
// a mutex guards the ranges, and the flags are atomics.
#pragma once

#include "C_SampleImage.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

// A minimum of the largest int32 or a maximum of the smallest means that nothing has been recorded yet.
struct C_Ranges {
    static constexpr std::int32_t kEmptyMin = std::numeric_limits<std::int32_t>::max();
    static constexpr std::int32_t kEmptyMax = std::numeric_limits<std::int32_t>::min();

    std::int32_t minDistance = kEmptyMin;
    std::int32_t maxDistance = kEmptyMax;
    std::int32_t minAzimuth = kEmptyMin;
    std::int32_t maxAzimuth = kEmptyMax;
    std::int32_t minRcsRaw = kEmptyMin;
    std::int32_t maxRcsRaw = kEmptyMax;
    std::int32_t minRcsDb = kEmptyMin;
    std::int32_t maxRcsDb = kEmptyMax;

    friend bool operator==(const C_Ranges &, const C_Ranges &) = default;
};

class C_RangesStatistics {
public:
    C_RangesStatistics() = default;
    C_RangesStatistics(const C_RangesStatistics &) = delete;
    C_RangesStatistics &operator=(const C_RangesStatistics &) = delete;

    // The one record of the process.
    static C_RangesStatistics &instance();

    // Ranges back to the empty state; the flags keep their values.
    void reset();
    // Widens every range with one normalised value.
    void widen(std::int32_t distanceCm, std::int32_t azimuthDeg, std::int32_t rcsRaw, std::int32_t rcsDb);
    // Widens distance, azimuth and compensated RCS over all records of an image, empty ones included (a loaded
    // file); the raw range is left as it is.
    void widenOver(const C_SampleImage &image);
    C_Ranges ranges() const;

    std::atomic<bool> acquiring{false};
    std::atomic<bool> xAxisBySample{true};
    std::atomic<bool> showSamplesAbove{true};

private:
    mutable std::mutex _mutex;
    C_Ranges _ranges;
};
