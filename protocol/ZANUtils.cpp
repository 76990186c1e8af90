#include "ZANUtils.h"

#include <array>

namespace {

constexpr std::array<u32, 256> makeCrc32Table()
{
    std::array<u32, 256> table{};
    for (u32 i = 0; i < 256; ++i) {
        u32 c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<u32, 256> kCrc32Table = makeCrc32Table();

// The window test is done in 64 bits so that a window reaching past 2^32 cannot wrap.
inline bool insideWindow(size_t i, u32 skipStart, u32 skipLength)
{
    const u64 index = i;
    return index >= skipStart && index < static_cast<u64>(skipStart) + skipLength;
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
    u32 c = invertIn ? ~previous : previous;
    if (data != nullptr) {
        if (skipLength == 0) {
            for (size_t i = 0; i < length; ++i) {
                c = kCrc32Table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
            }
        } else {
            for (size_t i = 0; i < length; ++i) {
                if (!insideWindow(i, skipStart, skipLength)) {
                    c = kCrc32Table[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
                }
            }
        }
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
