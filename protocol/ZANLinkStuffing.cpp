#include "ZANLinkStuffing.h"

#include <climits>

namespace {

constexpr u32 kBlockData = ZAN_LINK_STUFF_BLOCK_DATA;
constexpr u8 kStart = 0x01;
constexpr u8 kEnd = 0x00;
constexpr u8 kChainEnd01 = 0x02; // last link of the 0x01 chain; also the separator byte

// Where input byte k stands in the stuffed block: after the start byte and the first header, and after one
// separator and header per block before it.
u32 stuffedPosition(u32 k)
{
    return 3u + k + 4u * (k / kBlockData);
}

struct Parts {
    const u8 *data[3];
    u32 length[3];

    bool valid() const
    {
        for (int i = 0; i < 3; ++i) {
            if (data[i] == nullptr && length[i] != 0) {
                return false;
            }
        }
        return true;
    }

    u64 total() const { return static_cast<u64>(length[0]) + length[1] + length[2]; }
};

// Checks the room; returns the stuffed size, or -1.
int checkedSize(u64 length, u32 capacity)
{
    const u64 size = ZANLink_stuffedSize(length);
    if (size > capacity || size > static_cast<u64>(INT_MAX)) {
        return -1;
    }
    return static_cast<int>(size);
}

// Replaces the 0x01 and 0x00 bytes of n input bytes, which already stand at their stuffed positions, by the links
// of their chains, and writes the start byte, the block headers, the separators and the end byte around them.
// Every write lands at or behind the byte being looked at, so the pass works on the input where it stands.
int stuffPass(u8 *out, u32 n)
{
    u32 w = 3;
    u32 base = 0;
    u32 pending01 = 1;
    u32 pending00 = 2;
    for (u32 k = 0; k < n; ++k) {
        if (k > 0 && k % kBlockData == 0) {
            out[pending01] = kChainEnd01;
            out[pending00] = static_cast<u8>(w - base);
            out[w] = kChainEnd01;
            out[w + 1] = kChainEnd01;
            base = w + 1;
            pending01 = w + 2;
            pending00 = w + 3;
            w += 4;
        }
        const u8 byte = out[w];
        if (byte == 0x01) {
            out[pending01] = static_cast<u8>(w - base);
            pending01 = w;
        } else if (byte == 0x00) {
            out[pending00] = static_cast<u8>(w - base);
            pending00 = w;
        }
        ++w;
    }
    out[pending01] = kChainEnd01;
    out[pending00] = static_cast<u8>(w - base);
    out[w] = kEnd;
    out[0] = kStart;
    return static_cast<int>(w + 1);
}

int stuffCopy(const Parts &parts, u8 *out, u32 capacity)
{
    if (out == nullptr || !parts.valid()) {
        return -1;
    }
    const int size = checkedSize(parts.total(), capacity);
    if (size < 0) {
        return -1;
    }
    u32 k = 0;
    for (int i = 0; i < 3; ++i) {
        for (u32 j = 0; j < parts.length[i]; ++j) {
            out[stuffedPosition(k++)] = parts.data[i][j];
        }
    }
    return stuffPass(out, k);
}

} // namespace

u64 ZANLink_stuffedSize(u64 length)
{
    if (length == 0) {
        return 4;
    }
    return length + 4u * ((length + kBlockData - 1) / kBlockData);
}

int ZANLink_stuffFrame(const u8 *data, u32 length, u8 *out, u32 capacity)
{
    return stuffCopy(Parts{{data, nullptr, nullptr}, {length, 0, 0}}, out, capacity);
}

int ZANLink_stuffParts(const u8 *part1, u32 length1, const u8 *part2, u32 length2, const u8 *part3, u32 length3,
                       u8 *out, u32 capacity)
{
    return stuffCopy(Parts{{part1, part2, part3}, {length1, length2, length3}}, out, capacity);
}

int ZANLink_stuffFrameInPlace(u8 *buffer, u32 length, u32 capacity)
{
    return ZANLink_stuffPartsInPlace(nullptr, 0, buffer, length, capacity, nullptr, 0);
}

int ZANLink_stuffPartsInPlace(const u8 *prefix, u32 prefixLength, u8 *buffer, u32 length, u32 capacity,
                              const u8 *suffix, u32 suffixLength)
{
    const Parts parts{{prefix, buffer, suffix}, {prefixLength, length, suffixLength}};
    if (buffer == nullptr || !parts.valid()) {
        return -1;
    }
    const int size = checkedSize(parts.total(), capacity);
    if (size < 0) {
        return -1;
    }
    // Every byte moves to a higher position, so moving from the last one backwards never overwrites a byte that
    // still has to move.
    for (u32 i = length; i-- > 0;) {
        buffer[stuffedPosition(prefixLength + i)] = buffer[i];
    }
    for (u32 i = 0; i < prefixLength; ++i) {
        buffer[stuffedPosition(i)] = prefix[i];
    }
    for (u32 i = 0; i < suffixLength; ++i) {
        buffer[stuffedPosition(prefixLength + length + i)] = suffix[i];
    }
    return stuffPass(buffer, prefixLength + length + suffixLength);
}

int ZANLink_unstuffFrame(const u8 *block, u32 blockLength, u8 *out, u32 capacity)
{
    if (block == nullptr || out == nullptr) {
        return -1;
    }
    if (blockLength < 4 || block[0] != kStart || block[blockLength - 1] != kEnd) {
        return -1;
    }
    const u32 room = capacity > static_cast<u32>(INT_MAX) ? static_cast<u32>(INT_MAX) : capacity;
    const u32 end = blockLength - 1;
    u32 base = 0; // links are offsets from the base of their block
    u32 next01 = block[1];
    u32 next00 = block[2];
    u32 produced = 0;
    u32 j = 3;
    while (j < end) {
        u8 byte = block[j];
        if (j == next01) {
            next01 = block[j] + base;
            byte = 0x01;
        } else if (j == next00 && block[j] == kChainEnd01) {
            // A separator: 0x02 0x02 and the header of the next block.
            base = j + 1;
            if (base + 2 >= end || block[base] != kChainEnd01) {
                return -2;
            }
            next01 = block[base + 1] + base;
            next00 = block[base + 2] + base;
            j = base + 3;
            continue;
        } else if (j == next00) {
            next00 = block[j] + base;
            byte = 0x00;
        }
        if (produced >= room) {
            return -2;
        }
        out[produced++] = byte;
        ++j;
    }
    return static_cast<int>(produced);
}

u8 ZANLink_partByte(const u8 *part1, u32 length1, const u8 *part2, u32 length2, const u8 *part3, u32 length3, u32 index)
{
    const u8 *parts[3] = {part1, part2, part3};
    const u32 lengths[3] = {length1, length2, length3};
    for (int i = 0; i < 3; ++i) {
        if (index < lengths[i]) {
            return parts[i] != nullptr ? parts[i][index] : 0;
        }
        index -= lengths[i];
    }
    return 0;
}
