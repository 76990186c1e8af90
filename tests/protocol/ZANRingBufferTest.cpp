/*
 * Exercises a byte ring through init, put, get, peek, getContiguous and clear. The ring is a plain
 * struct over an array owned by the test, so that storage has to outlive it. Bytes enter at head
 * and leave at tail, and one slot always stays free, which is how a full ring is told from an
 * empty one.
 */
#include "ZANRingBuffer.h"

#include <gtest/gtest.h>

namespace {

TEST(ZANRingBuffer, HoldsSizeMinusOneAndWraps)
{
    u8 storage[4] = {};
    ZANRingBuffer ring{};
    ASSERT_TRUE(ZANRingBuffer_init(storage, 4, &ring));

    EXPECT_TRUE(ZANRingBuffer_put(&ring, 1));
    EXPECT_TRUE(ZANRingBuffer_put(&ring, 2));
    EXPECT_TRUE(ZANRingBuffer_put(&ring, 3));
    // Three of the four slots are taken. A fourth byte would bring head round to tail, the state
    // that means empty.
    EXPECT_FALSE(ZANRingBuffer_put(&ring, 4));
    EXPECT_EQ(ZANRingBuffer_count(&ring), 3u);

    u8 byte = 0;
    ASSERT_TRUE(ZANRingBuffer_get(&ring, &byte));
    EXPECT_EQ(byte, 1);
    EXPECT_TRUE(ZANRingBuffer_put(&ring, 4)); // head wraps to slot 0
    EXPECT_EQ(ring.head, 0u);
    EXPECT_EQ(ZANRingBuffer_count(&ring), 3u);

    for (u8 expected : {2, 3, 4}) {
        ASSERT_TRUE(ZANRingBuffer_get(&ring, &byte));
        EXPECT_EQ(byte, expected);
    }
    EXPECT_EQ(ZANRingBuffer_count(&ring), 0u);
}

TEST(ZANRingBuffer, GetOnEmptyLeavesOutputAlone)
{
    u8 storage[8] = {};
    ZANRingBuffer ring{};
    ASSERT_TRUE(ZANRingBuffer_init(storage, 8, &ring));
    u8 byte = 0x5A;
    EXPECT_FALSE(ZANRingBuffer_get(&ring, &byte));
    EXPECT_EQ(byte, 0x5A);
    EXPECT_FALSE(ZANRingBuffer_peek(&ring, 0, &byte));
}

TEST(ZANRingBuffer, InitRefusesUnusableRings)
{
    u8 storage[2] = {};
    ZANRingBuffer ring{};
    EXPECT_FALSE(ZANRingBuffer_init(storage, 0, &ring));
    EXPECT_FALSE(ZANRingBuffer_init(storage, 1, &ring));
    EXPECT_FALSE(ZANRingBuffer_init(nullptr, 8, &ring));
    EXPECT_FALSE(ZANRingBuffer_init(storage, 2, nullptr));
    // Two is the smallest usable size: one slot for a byte and one kept free.
    ASSERT_TRUE(ZANRingBuffer_init(storage, 2, &ring));
    EXPECT_TRUE(ZANRingBuffer_put(&ring, 9));
    EXPECT_FALSE(ZANRingBuffer_put(&ring, 10));
}

TEST(ZANRingBuffer, PeekAndContiguousAcrossTheWrap)
{
    u8 storage[5] = {};
    ZANRingBuffer ring{};
    ASSERT_TRUE(ZANRingBuffer_init(storage, 5, &ring));
    u8 byte = 0;
    for (u8 b : {10, 11, 12}) {
        ZANRingBuffer_put(&ring, b);
    }
    ZANRingBuffer_get(&ring, &byte);
    ZANRingBuffer_get(&ring, &byte); // tail = 2
    for (u8 b : {13, 14, 15}) {
        ASSERT_TRUE(ZANRingBuffer_put(&ring, b)); // 13 at slot 3, 14 at slot 4, 15 at slot 0
    }
    EXPECT_EQ(ZANRingBuffer_count(&ring), 4u);

    const u8 *start = nullptr;
    // Tail is 2 and the storage ends at 5, so the run is 5 - 2 = 3 bytes. The fourth held byte,
    // 15, lies in slot 0 and is not part of it.
    EXPECT_EQ(ZANRingBuffer_getContiguous(&ring, &start), 3u); // slots 2..4
    EXPECT_EQ(start[0], 12);

    // The offset counts from tail and wraps: (2 + 3) % 5 is slot 0.
    ASSERT_TRUE(ZANRingBuffer_peek(&ring, 3, &byte));
    EXPECT_EQ(byte, 15);
    // Past the held bytes a peek returns the slot's content: slot 1 was emptied by get.
    ASSERT_TRUE(ZANRingBuffer_peek(&ring, 4, &byte));
    EXPECT_EQ(byte, 0);

    ZANRingBuffer_clear(&ring);
    EXPECT_EQ(ZANRingBuffer_count(&ring), 0u);
    EXPECT_EQ(ZANRingBuffer_getContiguous(&ring, &start), 0u);
}

} // namespace
