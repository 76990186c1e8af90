/*
 * Checks the byte stuffing that keeps 0x01 and 0x00 out of the inside of a block, so that they
 * appear just as its first and last byte. Two helpers wrap stuffing and unstuffing in vectors and
 * turn a failure into an empty vector. Fixed examples pin the byte format, and random frames check
 * that stuffing from one buffer, in place or from three parts gives the same block. The last tests
 * cover refused input and output that is too small.
 */
#include "ZANLinkStuffing.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<u8>;

Bytes stuff(const Bytes &data)
{
    // Eight spare bytes show that the returned size comes from the data and not from the capacity.
    // For empty input data() may be null, so the function has to accept null with length 0.
    Bytes out(ZANLink_stuffedSize(data.size()) + 8, 0xEE);
    const int size =
        ZANLink_stuffFrame(data.data(), static_cast<u32>(data.size()), out.data(), static_cast<u32>(out.size()));
    EXPECT_GT(size, 0);
    out.resize(size > 0 ? size : 0);
    return out;
}

Bytes unstuff(const Bytes &block, u32 capacity, int *result)
{
    // The extra byte keeps data() non-null when the capacity is 0, as it is for the empty frame in
    // the random test.
    Bytes out(capacity + 1, 0xEE);
    *result = ZANLink_unstuffFrame(block.data(), static_cast<u32>(block.size()), out.data(), capacity);
    out.resize(*result > 0 ? *result : 0);
    return out;
}

TEST(ZANLinkStuffing, ByteExamples)
{
    struct Case {
        Bytes input;
        Bytes stuffed;
    };
    // After the 0x01 come two header bytes: the offset of the first 0x01 in the data, or 0x02 if
    // there is none, then the offset of the first 0x00 or of the end. Each replaced byte holds the
    // offset of the next one of its kind. In the second row the data starts at offset 3, its zeros
    // are at 3 and 6 and the end is at 8, so the header is 04 03 and the zeros become 06 and 08.
    const Case cases[] = {
        {{0x61, 0x62, 0x63}, {0x01, 0x02, 0x06, 0x61, 0x62, 0x63, 0x00}},
        {{0x00, 0x01, 0x02, 0x00, 0x01}, {0x01, 0x04, 0x03, 0x06, 0x07, 0x02, 0x08, 0x02, 0x00}},
        {{0x01, 0x01}, {0x01, 0x03, 0x05, 0x04, 0x02, 0x00}},
        {{}, {0x01, 0x02, 0x03, 0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        EXPECT_EQ(stuff(c.input), c.stuffed);
        int result = 0;
        EXPECT_EQ(unstuff(c.stuffed, 1500, &result), c.input);
        // An empty frame gives 0, which is a success; errors are negative.
        EXPECT_EQ(result, static_cast<int>(c.input.size()));
    }
}

TEST(ZANLinkStuffing, BlocksOf252WithSeparators)
{
    // 252 data bytes put the end at offset 255, the largest that fits in one byte: 1 start + 2
    // header + 252 data + 1 end = 256.
    EXPECT_EQ(stuff(Bytes(252, 0x41)).size(), 256u);
    const Bytes two = stuff(Bytes(253, 0x41));
    // The 253rd byte opens a second block, which costs a two-byte separator and a new two-byte
    // header: 255 + 2 + 2 + 1 data + 1 end = 261.
    ASSERT_EQ(two.size(), 261u);
    EXPECT_EQ(two[255], 0x02);
    EXPECT_EQ(two[256], 0x02);
    EXPECT_EQ(ZANLink_stuffedSize(1500), static_cast<u64>(ZAN_LINK_MAX_STUFFED));
    // The size depends on the length alone, so zeros take no more room than letters: six blocks
    // add 6 * 4 = 24 bytes.
    EXPECT_EQ(stuff(Bytes(1500, 0x00)).size(), 1524u);
}

// Random frames biased towards the bytes the stuffing treats specially, at every block boundary.
TEST(ZANLinkStuffing, RandomDataRoundTripsInEveryVariant)
{
    // The fixed seed makes each run use the same frames, so a failure can be repeated.
    std::mt19937 rng(20261212);
    std::vector<u32> sizes = {0, 1, 2, 3, 100, 1500, 1523, 1524, 1600};
    for (u32 blocks = 1; blocks <= 6; ++blocks) {
        for (int delta : {-1, 0, 1}) {
            sizes.push_back(blocks * 252 + delta);
        }
    }
    for (int i = 0; i < 40; ++i) {
        sizes.push_back(rng() % 1601);
    }
    for (const u32 size : sizes) {
        SCOPED_TRACE(size);
        Bytes data(size);
        for (u8 &b : data) {
            // Picks 0 to 4 give the bytes 0, 1, 2, 0, 1; the other three picks give a random byte.
            const u32 pick = rng() % 8;
            b = pick < 5 ? static_cast<u8>(pick % 3) : static_cast<u8>(rng());
        }
        // Four extra bytes per started block: 253 gives 253 + 4 * 2 = 261. Size 0 needs its own
        // case because the division would count no block, yet an empty frame takes 4 bytes.
        const u64 expectedSize = size == 0 ? 4 : size + 4 * ((size + 251) / 252);
        const Bytes stuffed = stuff(data);
        ASSERT_EQ(stuffed.size(), expectedSize);
        ASSERT_EQ(stuffed.front(), 0x01);
        ASSERT_EQ(stuffed.back(), 0x00);
        for (size_t k = 1; k + 1 < stuffed.size(); ++k) {
            ASSERT_GE(stuffed[k], 0x02) << "offset " << k;
        }
        int result = 0;
        // The capacity is exactly the data size, so an exact fit must be accepted.
        ASSERT_EQ(unstuff(stuffed, size, &result), data);

        // In place, and from parts split at random points: the same block.
        Bytes inPlace(expectedSize + 3, 0xEE);
        // Each data byte ends up at least three places further on, so stuffing in place must not
        // overwrite bytes it has yet to read.
        std::copy(data.begin(), data.end(), inPlace.begin());
        ASSERT_EQ(ZANLink_stuffFrameInPlace(inPlace.data(), size, static_cast<u32>(inPlace.size())),
                  static_cast<int>(expectedSize));
        inPlace.resize(expectedSize);
        EXPECT_EQ(inPlace, stuffed);

        // Both cuts may fall on an end or on each other, so empty parts are covered too.
        const u32 cut1 = size == 0 ? 0 : rng() % (size + 1);
        const u32 cut2 = cut1 + (size == cut1 ? 0 : rng() % (size - cut1 + 1));
        Bytes parts(expectedSize, 0xEE);
        EXPECT_EQ(ZANLink_stuffParts(data.data(), cut1, data.data() + cut1, cut2 - cut1, data.data() + cut2,
                                     size - cut2, parts.data(), static_cast<u32>(parts.size())),
                  static_cast<int>(expectedSize));
        EXPECT_EQ(parts, stuffed);

        // Just the middle part lies in the output buffer, at its start, and has to move up to make
        // room for the first part.
        Bytes middle(expectedSize, 0xEE);
        std::copy(data.begin() + cut1, data.begin() + cut2, middle.begin());
        EXPECT_EQ(ZANLink_stuffPartsInPlace(data.data(), cut1, middle.data(), cut2 - cut1,
                                            static_cast<u32>(middle.size()), data.data() + cut2, size - cut2),
                  static_cast<int>(expectedSize));
        EXPECT_EQ(middle, stuffed);
        if (size > 0) {
            const u32 index = rng() % size;
            EXPECT_EQ(ZANLink_partByte(data.data(), cut1, data.data() + cut1, cut2 - cut1, data.data() + cut2,
                                       size - cut2, index),
                      data[index]);
        }
    }
}

TEST(ZANLinkStuffing, TooSmallOutputWritesNothing)
{
    const Bytes data(300, 0x00);
    // 300 bytes take two blocks and need 308 bytes, so 307 is one short. The untouched 0xEE bytes
    // show that the size is checked before anything is written.
    Bytes out(ZANLink_stuffedSize(300) - 1, 0xEE);
    EXPECT_EQ(ZANLink_stuffFrame(data.data(), 300, out.data(), static_cast<u32>(out.size())), -1);
    EXPECT_EQ(out, Bytes(out.size(), 0xEE));

    Bytes inPlace(data);
    inPlace.resize(ZANLink_stuffedSize(300) - 1, 0xEE);
    const Bytes before = inPlace;
    EXPECT_EQ(ZANLink_stuffFrameInPlace(inPlace.data(), 300, static_cast<u32>(inPlace.size())), -1);
    EXPECT_EQ(inPlace, before);

    EXPECT_EQ(ZANLink_stuffFrame(nullptr, 3, out.data(), static_cast<u32>(out.size())), -1);
    EXPECT_EQ(ZANLink_stuffParts(data.data(), 1, nullptr, 2, nullptr, 0, out.data(), static_cast<u32>(out.size())), -1);
    // Index 5 lies past the single byte of the first part, and the result is 0, which looks the
    // same as a real zero byte.
    EXPECT_EQ(ZANLink_partByte(data.data(), 1, nullptr, 0, nullptr, 0, 5), 0);
}

TEST(ZANLinkStuffing, UnstuffRejectsBadBlocks)
{
    const Bytes data = {0x00, 0x01, 0x02, 0x00, 0x01};
    const Bytes block = stuff(data);
    int result = 0;
    // Four bytes of room for five bytes of data give -2, the code also used for a broken block
    // inside.
    const Bytes partial = unstuff(block, static_cast<u32>(data.size() - 1), &result);
    EXPECT_EQ(result, -2);

    Bytes badStart = block;
    badStart[0] = 0x02;
    unstuff(badStart, 1500, &result);
    EXPECT_EQ(result, -1);
    Bytes noEnd = block;
    noEnd.back() = 0x05;
    unstuff(noEnd, 1500, &result);
    EXPECT_EQ(result, -1);
    // Three bytes are fewer than the four of an empty frame.
    unstuff({0x01, 0x02, 0x00}, 1500, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ZANLink_unstuffFrame(nullptr, 4, nullptr, 10), -1);

    // A separator whose second byte is wrong, and one whose header runs into the end byte.
    Bytes badSeparator = stuff(Bytes(300, 0x41));
    badSeparator[256] = 0x05;
    unstuff(badSeparator, 1500, &result);
    EXPECT_EQ(result, -2);
    // The header 02 04 ends the first block at offset 4, after one data byte. The separator 02 02
    // follows, but just the end byte is left where two header bytes are needed.
    const Bytes cutHeader = {0x01, 0x02, 0x04, 0x41, 0x02, 0x02, 0x00};
    unstuff(cutHeader, 1500, &result);
    EXPECT_EQ(result, -2);
}

} // namespace
