/*
 * Converts 16-, 32- and 64-bit integers to and from big-endian bytes and computes two checksums,
 * CRC-32 and CRC-16/MODBUS. The 64-bit accessors are built from the 32-bit ones. The CRC-32 entry
 * points end in ZANUtils_crc32Ex, which handles the inversions and the skipped window and leaves
 * the bytes to crc32Update and its compile-time tables. No state is kept between calls, so a
 * caller chains blocks by passing the last result back in as `previous`.
 */
#include "ZANUtils.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// Eight tables: the first is the byte-wise table, each further one moves a byte's remainder on by one more
// byte, so eight bytes are taken in one step.
constexpr std::array<std::array<u32, 256>, 8> makeCrc32Tables()
{
    std::array<std::array<u32, 256>, 8> tables{};
    for (u32 i = 0; i < 256; ++i) {
        u32 c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        }
        tables[0][i] = c;
    }
    // Table k is built from table k - 1, so the byte-wise table has to be complete first. Each
    // step feeds one zero byte: the low byte goes through table 0 and the rest shifts down.
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (u32 i = 0; i < 256; ++i) {
            const u32 previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}

constexpr std::array<std::array<u32, 256>, 8> kCrc32Tables = makeCrc32Tables();

inline u32 readU32LE(const u8 *p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

// The running (not inverted) remainder over `length` bytes.
u32 crc32Update(u32 c, const u8 *data, size_t length)
{
    const auto &t = kCrc32Tables;
    for (; length >= 8; data += 8, length -= 8) {
        // The running remainder overlaps only the first four of the eight bytes. The first byte
        // has seven more behind it and so uses t[7]; the last has none and uses t[0].
        const u32 low = c ^ readU32LE(data);
        const u32 high = readU32LE(data + 4);
        c = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
            t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
    }
    for (; length > 0; ++data, --length) {
        c = t[0][(c ^ *data) & 0xFFu] ^ (c >> 8);
    }
    return c;
}

} // namespace

u16 ZANUtils_readU16BE(const u8 *p)
{
    return static_cast<u16>((static_cast<u16>(p[0]) << 8) | p[1]);
}

void ZANUtils_writeU16BE(u16 value, u8 *out)
{
    out[0] = static_cast<u8>(value >> 8);
    out[1] = static_cast<u8>(value);
}

u32 ZANUtils_readU32BE(const u8 *p)
{
    return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) |
           static_cast<u32>(p[3]);
}

void ZANUtils_writeU32BE(u32 value, u8 *out)
{
    out[0] = static_cast<u8>(value >> 24);
    out[1] = static_cast<u8>(value >> 16);
    out[2] = static_cast<u8>(value >> 8);
    out[3] = static_cast<u8>(value);
}

u64 ZANUtils_readU64BE(const u8 *p)
{
    return (static_cast<u64>(ZANUtils_readU32BE(p)) << 32) | ZANUtils_readU32BE(p + 4);
}

void ZANUtils_writeU64BE(u64 value, u8 *out)
{
    ZANUtils_writeU32BE(static_cast<u32>(value >> 32), out);
    ZANUtils_writeU32BE(static_cast<u32>(value), out + 4);
}

u32 ZANUtils_crc32Ex(u32 previous, const u8 *data, size_t length, u32 skipStart, u32 skipLength, u8 invertIn,
                     u8 invertOut)
{
    // With null data only the inversions are left; when both are set they cancel and `previous`
    // comes back unchanged.
    u32 c = invertIn ? ~previous : previous;
    if (data != nullptr) {
        // The bytes before the window, then those after it; the window's end is taken in 64 bits so that a window
        // reaching past 2^32 cannot wrap.
        const u64 windowEnd = static_cast<u64>(skipStart) + skipLength;
        // For length 10, skipStart 4 and skipLength 2, bytes 0 to 3 and 6 to 9 are counted. A
        // window that starts past the data gives before = after = 10, so the second run is empty.
        const auto before = static_cast<size_t>(std::min<u64>(length, skipStart));
        const size_t after = static_cast<size_t>(std::min<u64>(length, windowEnd));
        c = crc32Update(c, data, before);
        c = crc32Update(c, data + after, length - after);
    }
    return invertOut ? ~c : c;
}

u32 ZANUtils_crc32Window(u32 previous, const u8 *data, size_t length, u32 skipStart, u32 skipLength)
{
    return ZANUtils_crc32Ex(previous, data, length, skipStart, skipLength, 1, 1);
}

u32 ZANUtils_crc32(u32 previous, const u8 *data, size_t length)
{
    return ZANUtils_crc32Ex(previous, data, length, 0, 0, 1, 1);
}

u16 ZANUtils_crc16Modbus(const u8 *data, size_t length)
{
    u16 crc = 0xFFFF;
    if (data == nullptr) {
        // Null data gives the same result as empty data, the start value.
        return crc;
    }
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? static_cast<u16>((crc >> 1) ^ 0xA001u) : static_cast<u16>(crc >> 1);
        }
    }
    return crc;
}
