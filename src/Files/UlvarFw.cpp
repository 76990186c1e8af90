/*
 * Checks a firmware image held in memory and computes the size of its transfer. `validate` tests
 * the file size first, has `parseHeader` fill the header, then tests the application length and
 * the CRC. The header is already filled when one of these last two tests fails, so only a true
 * result vouches for its values.
 */
#include "UlvarFw.h"

#include "Log.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstring>

namespace Corvane {

namespace {

constexpr u32 kPolynomial = 0x04C11DB7;
constexpr u32 kCrcOffset = 32;
constexpr u32 kLengthOffset = 36;
constexpr u32 kLengthBias = 32;
constexpr u32 kTextFields = 6;
constexpr u32 kUpdateBufferSize = 0x100000;

// Each entry is the effect of one top byte after eight shifts: entry 1 reaches the top bit at the
// eighth and becomes the polynomial itself.
constexpr std::array<u32, 256> makeTable()
{
    std::array<u32, 256> table{};
    for (u32 i = 0; i < 256; ++i) {
        u32 c = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 0x80000000u) != 0 ? (c << 1) ^ kPolynomial : c << 1;
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<u32, 256> kTable = makeTable();

} // namespace

u32 crc32Msb(const u8 *data, u32 length)
{
    u32 crc = 0;
    for (u32 i = 0; i < length; ++i) {
        // One lookup replaces eight bit steps. From 0, the single byte 0x01 gives entry 1,
        // 0x04C11DB7; empty input gives 0.
        crc = (crc << 8) ^ kTable[((crc >> 24) ^ data[i]) & 0xFF];
    }
    return crc;
}

bool UlvarFw::parseHeader(const u8 *image, u32 fileLength, UlvarFwHeader &header)
{
    if (image == nullptr || fileLength < kHeaderSize) {
        ZAN_LOG_ERROR("File lenght error");
        return false;
    }
    header.crc = ZANUtils_readU32BE(image + kCrcOffset);
    header.appLength = ZANUtils_readU32BE(image + kLengthOffset) + kLengthBias;
    // A short file has no text there: only the bytes it has are copied, the rest of a field stays zero.
    for (u32 i = 0; i < kTextFields; ++i) {
        auto &field = header.infoText[i];
        field.fill('\0');
        const u32 start = kTextOffset + kTextSize * i;
        // With a 100-byte file, field 0 has 32 bytes, field 1 (from 72) has 28, and later fields
        // none.
        const u32 available = start < fileLength ? std::min(kTextSize, fileLength - start) : 0;
        const auto *text = reinterpret_cast<const char *>(image + start);
        std::memcpy(field.data(), text, available == 0 ? 0 : strnlen(text, available));
    }
    return true;
}

bool UlvarFw::validate(const u8 *image, u32 fileLength, UlvarFwHeader &header)
{
    if (fileLength >= kUpdateBufferSize) {
        // Clamped so that the cast to int cannot turn negative.
        ZAN_LOG_ERROR("Update file too big: %d", static_cast<int>(std::min<u32>(fileLength, 0x7FFFFFFF)));
        return false;
    }
    if (!parseHeader(image, fileLength, header)) {
        return false;
    }
    const u32 crc = crc32Msb(image + kHeaderSize, fileLength - kHeaderSize);
    ZAN_LOG_INFO("File Length: %uB - App Length: %uB", fileLength, header.appLength);
    ZAN_LOG_INFO("File Crc: 0x%08X - App Crc: 0x%08X", crc, header.crc);
    // Summed in 64 bits: a stored length near 2^32 would otherwise wrap to a small application length.
    const u64 appLength = static_cast<u64>(ZANUtils_readU32BE(image + kLengthOffset)) + kLengthBias;
    if (appLength > kMaxAppLength) {
        ZAN_LOG_ERROR("File length error");
        return false;
    }
    if (crc != header.crc) {
        ZAN_LOG_ERROR("CRC error");
        return false;
    }
    return true;
}

u32 UlvarFw::transferTotal(u32 appLength)
{
    // Lengths 1000 and 1024 both give 1152: eight rows hold the data, and one is added.
    return (appLength / 128 + (appLength % 128 != 0 ? 1 : 0) + 1) * 128;
}

} // namespace Corvane
