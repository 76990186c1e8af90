/*
 * Keeps the running minimum and maximum of distance, azimuth, raw RCS and dB RCS in one object
 * shared by the whole process. Readings widen the ranges singly or an image at a time, until reset
 * starts them afresh. Each of these steps holds the same mutex, and ranges() returns a copy, so a
 * reader never sees a half-widened set.
 */
#include "C_RangesStatistics.h"

#include <algorithm>

namespace {

void widenRange(std::int32_t &minimum, std::int32_t &maximum, std::int32_t value)
{
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
}

} // namespace

C_RangesStatistics &C_RangesStatistics::instance()
{
    static C_RangesStatistics statistics;
    return statistics;
}

void C_RangesStatistics::reset()
{
    const std::lock_guard lock(_mutex);
    _ranges = C_Ranges{};
}

void C_RangesStatistics::widen(std::int32_t distanceCm, std::int32_t azimuthDeg, std::int32_t rcsRaw,
                               std::int32_t rcsDb)
{
    const std::lock_guard lock(_mutex);
    widenRange(_ranges.minDistance, _ranges.maxDistance, distanceCm);
    widenRange(_ranges.minAzimuth, _ranges.maxAzimuth, azimuthDeg);
    widenRange(_ranges.minRcsRaw, _ranges.maxRcsRaw, rcsRaw);
    widenRange(_ranges.minRcsDb, _ranges.maxRcsDb, rcsDb);
}

// Holds the lock for the whole image, and leaves the raw RCS range untouched: only widen extends
// that one.
void C_RangesStatistics::widenOver(const C_SampleImage &image)
{
    const std::lock_guard lock(_mutex);
    for (const auto &target : image.records) {
        for (const C_SampleRecord &record : target) {
            widenRange(_ranges.minDistance, _ranges.maxDistance, record.distanceCm);
            widenRange(_ranges.minAzimuth, _ranges.maxAzimuth, record.azimuthDeg);
            widenRange(_ranges.minRcsDb, _ranges.maxRcsDb, record.rcsDb);
        }
    }
}

C_Ranges C_RangesStatistics::ranges() const
{
    const std::lock_guard lock(_mutex);
    return _ranges;
}
