/*
 * Checks CRC-32, CRC-16 and big-endian helpers against known values. The CRC-32 functions are also
 * compared with each other and with a bit-by-bit model over random data. Their window variant
 * leaves a range of bytes out of the checksum, and the Ex variant adds switches for inverting the
 * value on entry and on exit.
 */
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const u8 *bytesOf(const char *text)
{
    return reinterpret_cast<const u8 *>(text);
}

// Bitwise CRC-32/ISO-HDLC, written from the polynomial rather than a table.
u32 referenceCrc32(const std::vector<u8> &data)
{
    u32 c = 0xFFFFFFFFu;
    for (u8 byte : data) {
        c ^= byte;
        for (int i = 0; i < 8; ++i) {
            // Bits are taken lowest first, so the shift goes right and the polynomial is used in
            // its bit-reversed form.
            c = (c >> 1) ^ ((c & 1u) ? 0xEDB88320u : 0u);
        }
    }
    return ~c;
}

TEST(ZANUtilsCrc32, KnownVectorsAndChaining)
{
    EXPECT_EQ(ZANUtils_crc32(0, bytesOf("123456789"), 9), 0xCBF43926u);
    const u32 head = ZANUtils_crc32(0, bytesOf("1234"), 4);
    // A finished checksum can be passed in as the start, because the inversion on entry undoes the
    // one made on exit. Two pieces then give the same value as all nine bytes at once.
    EXPECT_EQ(ZANUtils_crc32(head, bytesOf("56789"), 5), 0xCBF43926u);
    EXPECT_EQ(ZANUtils_crc32(0x1234ABCDu, bytesOf(""), 0), 0x1234ABCDu);
}

TEST(ZANUtilsCrc32, WindowLeavesBytesOut)
{
    EXPECT_EQ(ZANUtils_crc32Window(0, bytesOf("abc"), 3, 1, 1), ZANUtils_crc32(0, bytesOf("ac"), 2));
    // A window that covers every byte returns the previous value unchanged.
    EXPECT_EQ(ZANUtils_crc32Window(0xDEADBEEFu, bytesOf("abcdef"), 6, 0, 6), 0xDEADBEEFu);
    // A window reaching past 2^32 must not wrap around and let the first bytes in.
    EXPECT_EQ(ZANUtils_crc32Window(7, bytesOf("abcdef"), 6, 2, 0xFFFFFFFFu), ZANUtils_crc32(7, bytesOf("ab"), 2));
}

TEST(ZANUtilsCrc32, ExInvertSwitches)
{
    const u8 *data = bytesOf("123456789");
    EXPECT_EQ(ZANUtils_crc32Ex(0, data, 9, 0, 0, 1, 1), 0xCBF43926u);
    // With the entry inversion off, the caller has to supply the inverted start, 0xFFFFFFFF,
    // itself. With only the exit inversion off, as in the next check, the result is the
    // complement.
    EXPECT_EQ(ZANUtils_crc32Ex(0xFFFFFFFFu, data, 9, 0, 0, 0, 1), 0xCBF43926u);
    EXPECT_EQ(ZANUtils_crc32Ex(0, data, 9, 0, 0, 1, 0), ~0xCBF43926u);
}

TEST(ZANUtilsCrc32, AgreesWithBitwiseModelOnRandomDataAndWindows)
{
    // The fixed seed repeats the same data in every run, so a failing round can be reproduced.
    std::mt19937 rng(42);
    for (int round = 0; round < 200; ++round) {
        std::vector<u8> data(rng() % 700);
        for (auto &b : data) {
            b = static_cast<u8>(rng());
        }
        ASSERT_EQ(ZANUtils_crc32(0, data.data(), data.size()), referenceCrc32(data));
        // An empty vector would otherwise mean a remainder by zero.
        const size_t cut = data.empty() ? 0 : rng() % data.size();
        const u32 first = ZANUtils_crc32(0, data.data(), cut);
        ASSERT_EQ(ZANUtils_crc32(first, data.data() + cut, data.size() - cut), referenceCrc32(data));
        // A window anywhere, of any length (past the end too), leaves out just its bytes.
        const u32 skipStart = static_cast<u32>(rng() % (data.size() + 9));
        const u32 skipLength = round % 7 == 0 ? 0xFFFFFFFFu - round : static_cast<u32>(rng() % (data.size() + 9));
        std::vector<u8> kept;
        for (size_t i = 0; i < data.size(); ++i) {
            // Comparing the distance from skipStart avoids an end index that could overflow. The
            // first test keeps that distance from going below zero. With start 2 and length 3,
            // indexes 2, 3 and 4 are dropped.
            if (i < skipStart || i - skipStart >= skipLength) {
                kept.push_back(data[i]);
            }
        }
        ASSERT_EQ(ZANUtils_crc32Window(0, data.data(), data.size(), skipStart, skipLength), referenceCrc32(kept))
            << "window " << skipStart << "+" << skipLength << " of " << data.size();
    }
}

TEST(ZANUtilsCrc16, Modbus)
{
    EXPECT_EQ(ZANUtils_crc16Modbus(bytesOf("123456789"), 9), 0x4B37);
    // With no bytes, the start value 0xFFFF comes back as it is; there is no final inversion.
    EXPECT_EQ(ZANUtils_crc16Modbus(bytesOf(""), 0), 0xFFFF);
}

TEST(ZANUtilsByteOrder, ReadWriteRoundTrip)
{
    const u8 be64[8] = {0, 0, 0, 1, 0, 0, 0, 2};
    // The two halves differ, so swapping them would be noticed.
    EXPECT_EQ(ZANUtils_readU64BE(be64), (u64{1} << 32) | 2u);

    u8 out[8] = {};
    ZANUtils_writeU16BE(0xA1B2, out);
    EXPECT_EQ(out[0], 0xA1);
    EXPECT_EQ(out[1], 0xB2);
    EXPECT_EQ(ZANUtils_readU16BE(out), 0xA1B2);

    ZANUtils_writeU32BE(0x01020304u, out);
    EXPECT_EQ(std::memcmp(out, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(ZANUtils_readU32BE(out), 0x01020304u);

    ZANUtils_writeU64BE(0x1122334455667788ull, out);
    EXPECT_EQ(std::memcmp(out, "\x11\x22\x33\x44\x55\x66\x77\x88", 8), 0);
    EXPECT_EQ(ZANUtils_readU64BE(out), 0x1122334455667788ull);
}

} // namespace
