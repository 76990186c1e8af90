/*
 * Checks the record of the smallest and largest distance, azimuth, raw value and decibels seen so
 * far, which widens by single samples or over a whole sample image. Display and acquisition flags
 * live beside the ranges and survive a reset.
 */
#include "C_RangesStatistics.h"

#include <gtest/gtest.h>

namespace {

TEST(RangesStatisticsTest, StartsEmptyAndWidens)
{
    C_RangesStatistics statistics;
    EXPECT_EQ(statistics.ranges(), C_Ranges{});
    EXPECT_EQ(statistics.ranges().minDistance, 2147483647);
    // An empty range is inverted, its minimum at the largest 32-bit integer and its maximum at the
    // smallest, so the first sample replaces both.
    EXPECT_EQ(statistics.ranges().maxDistance, -2147483648LL);
    EXPECT_FALSE(statistics.acquiring);
    EXPECT_TRUE(statistics.xAxisBySample);
    EXPECT_TRUE(statistics.showSamplesAbove);

    // The arguments are distance, azimuth, raw value and decibels; C_SampleRecord below orders its
    // fields differently.
    statistics.widen(150, -10, 5000, 23);
    statistics.widen(90, 12, 70000, -4);
    statistics.widen(120, 0, 6000, 30);
    const C_Ranges ranges = statistics.ranges();
    EXPECT_EQ(ranges, (C_Ranges{90, 150, -10, 12, 5000, 70000, -4, 30}));
}

TEST(RangesStatisticsTest, ResetKeepsTheFlags)
{
    C_RangesStatistics statistics;
    statistics.widen(150, -10, 5000, 23);
    statistics.acquiring = true;
    statistics.xAxisBySample = false;
    statistics.showSamplesAbove = false;
    statistics.reset();
    EXPECT_EQ(statistics.ranges(), C_Ranges{});
    EXPECT_TRUE(statistics.acquiring);
    EXPECT_FALSE(statistics.xAxisBySample);
    EXPECT_FALSE(statistics.showSamplesAbove);
}

TEST(RangesStatisticsTest, WideningOverAFileCountsEmptyRecordsAndLeavesTheRawRange)
{
    C_SampleImage image;
    image.records[0][10] = C_SampleRecord{250, -20, 12, 5, 100};
    image.records[1][20] = C_SampleRecord{300, 35, 28, 6, 200};
    C_RangesStatistics statistics;
    statistics.widenOver(image);
    // The raw limits keep their inverted start values, since widening over an image skips them.
    // The minimum distance is 0 because unused slots count.
    C_Ranges expected;
    expected.minDistance = 0;
    expected.maxDistance = 300;
    expected.minAzimuth = -20;
    expected.maxAzimuth = 35;
    expected.minRcsDb = 0;
    expected.maxRcsDb = 28;
    EXPECT_EQ(statistics.ranges(), expected);

    // Only positive azimuths: the empty records make the minimum 0.
    image.records[0][10].azimuthDeg = 5;
    statistics.reset();
    statistics.widenOver(image);
    EXPECT_EQ(statistics.ranges().minAzimuth, 0);
}

TEST(RangesStatisticsTest, OneRecordForTheProcess)
{
    EXPECT_EQ(&C_RangesStatistics::instance(), &C_RangesStatistics::instance());
}

} // namespace
