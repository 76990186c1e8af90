// Byte stuffing of the USB bulk link: a stuffed block starts with 0x01, ends with 0x00 and holds neither value
// anywhere else, so a receiver cuts frames out of the raw byte stream by those two bytes alone.
#pragma once

#include "ZANTypes.h"

enum : u32 {
    ZAN_LINK_STUFF_BLOCK_DATA = 252, // data bytes per block, so that every chain link fits in one byte
    ZAN_LINK_MAX_STUFFED = 1524,     // stuffed size of a 1500-byte frame
};

// n + 4 * ceil(n / 252), and 4 for empty input.
u64 ZANLink_stuffedSize(u64 length);

// Each returns the stuffed size, or -1 when capacity is below it (nothing is written) or an input is null with a
// non-zero length.
int ZANLink_stuffFrame(const u8 *data, u32 length, u8 *out, u32 capacity);
int ZANLink_stuffParts(const u8 *part1, u32 length1, const u8 *part2, u32 length2, const u8 *part3, u32 length3,
                       u8 *out, u32 capacity);
int ZANLink_stuffFrameInPlace(u8 *buffer, u32 length, u32 capacity);
int ZANLink_stuffPartsInPlace(const u8 *prefix, u32 prefixLength, u8 *buffer, u32 length, u32 capacity,
                              const u8 *suffix, u32 suffixLength);

// The decoded length, -1 for a block that does not start with 0x01 and end with 0x00 (or is shorter than 4
// bytes), -2 when the output would exceed capacity or a separator is malformed. On failure out holds the bytes
// decoded so far.
int ZANLink_unstuffFrame(const u8 *block, u32 blockLength, u8 *out, u32 capacity);

// Byte `index` of the concatenated parts; 0 past their end.
u8 ZANLink_partByte(const u8 *part1, u32 length1, const u8 *part2, u32 length2, const u8 *part3, u32 length3,
                    u32 index);
