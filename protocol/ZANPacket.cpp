/*
 * Turns a ZANPacket into bytes and back, guarded by a CRC and, with the mirror flag, by a reversed
 * copy of the data part with a second CRC. The flags fix the layout: three header bytes, an
 * optional token, the data part, one extra byte and the CRC, then the mirror. ZANPacket_initHeader
 * derives the capacity from the flags, a codec may then set payload and length, and encoding fills
 * in a length left unset. Encoder and decoder share the size helpers and one process-wide CRC
 * seed, so a layout change has to reach both.
 */
#include "ZANPacket.h"

#include "ZANUtils.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<u32> g_packetCrcSeed{0};

// Both give a 56-byte packet: 48 + 8 without the mirror, 2 * 22 + 12 with it.
constexpr u16 kFixedCapacity = 48;
constexpr u16 kFixedMirrorCapacity = 22;

bool hasFlag(u8 flags, u8 flag)
{
    return (flags & flag) != 0;
}

// The four token bytes are in the header only when the length is variable; a fixed packet carries
// its token as one byte behind the payload.
u32 headerLength(u8 flags)
{
    return (hasFlag(flags, ZAN_PACKET_FLAG_VARIABLE_LENGTH) && hasFlag(flags, ZAN_PACKET_FLAG_TOKEN)) ? 7u : 3u;
}

// Size of the data part D: the length field and the payload, or the fixed payload alone.
u32 dataPartSize(u8 flags, u32 length, u32 capacity)
{
    return hasFlag(flags, ZAN_PACKET_FLAG_VARIABLE_LENGTH) ? length + 2u : capacity;
}

// Encoded size in full width so that no length can wrap it.
u32 encodedSize32(u8 flags, u32 length, u32 capacity)
{
    // The 4 is three header bytes and the extra byte. Doubling it for the mirror also makes room
    // for one more CRC: with D = 24, (4 + 24) * 2 + 4 = 60, the same as 3 + 24 + 1 + 4 + 24 + 4.
    u32 s = 4u + dataPartSize(flags, length, capacity);
    if (hasFlag(flags, ZAN_PACKET_FLAG_MIRROR)) {
        s *= 2u;
    }
    if (hasFlag(flags, ZAN_PACKET_FLAG_VARIABLE_LENGTH) && hasFlag(flags, ZAN_PACKET_FLAG_TOKEN)) {
        s += 4u;
    }
    return s + 4u;
}

// The second CRC covers the first min(h, n + 4) bytes: the window starting at h leaves out D and beyond.
u32 secondCrc(const u8 *packetStart, u32 h, u32 n)
{
    // Starts from 0 and not from the configured seed, so ZANPacket_setCrcSeed affects the first
    // CRC alone.
    return ZANUtils_crc32Window(0, packetStart, n + 4u, h, n + 5u);
}

} // namespace

u16 ZANPacket_capacityForFlags(u8 flags)
{
    const bool mirror = hasFlag(flags, ZAN_PACKET_FLAG_MIRROR);
    if (!hasFlag(flags, ZAN_PACKET_FLAG_VARIABLE_LENGTH)) {
        return mirror ? kFixedMirrorCapacity : kFixedCapacity;
    }
    const bool token = hasFlag(flags, ZAN_PACKET_FLAG_TOKEN);
    // Each variable capacity fills a packet of 1024 bytes: 1014 + 2 + 8, with a token 1010 + 2 +
    // 12, and mirrored 2 * (504 + 2) + 12 or 2 * (502 + 2) + 16.
    if (mirror) {
        return token ? 502 : 504;
    }
    return token ? 1010 : 1014;
}

// The capacity is stored, not worked out again when encoding, so flags changed later need a
// matching capacity too. The payload is left as it is.
void ZANPacket_initHeader(ZANPacket *packet, u8 msgId, u8 flags, u8 seq, u32 token)
{
    if (packet == nullptr) {
        return;
    }
    packet->msgId = msgId;
    packet->flags = flags;
    packet->seq = seq;
    packet->token = token;
    packet->capacity = ZANPacket_capacityForFlags(flags);
    packet->reserved = 0;
    packet->length = ZAN_PACKET_LENGTH_UNSET;
}

u16 ZANPacket_getEncodedSize(const ZANPacket *packet)
{
    if (packet == nullptr) {
        return 4;
    }
    // An unset length is what encoding turns into the capacity.
    const u32 length = packet->length == ZAN_PACKET_LENGTH_UNSET ? packet->capacity : packet->length;
    const u32 size = encodedSize32(packet->flags, length, packet->capacity);
    // Clamped, because a plain cast would turn an oversized packet into a small, plausible size.
    return size > 0xFFFFu ? static_cast<u16>(0xFFFF) : static_cast<u16>(size);
}

void ZANPacket_setCrcSeed(u32 seed)
{
    // Relaxed order is enough because the seed guards no other data. Sender and receiver need the
    // same seed, or decoding ends in ZAN_PACKET_ERR_CRC.
    g_packetCrcSeed.store(seed, std::memory_order_relaxed);
}

// Changes the packet as well: an unset length, and the length of a fixed packet, become the
// capacity. After any failure past the null check outLength is 0.
int ZANPacket_encode(ZANPacket *packet, u8 *out, u16 outSize, u16 *outLength)
{
    if (packet == nullptr || out == nullptr || outLength == nullptr) {
        return ZAN_PACKET_ERR_NULL;
    }
    *outLength = 0;
    const u8 flags = packet->flags;
    const bool variable = hasFlag(flags, ZAN_PACKET_FLAG_VARIABLE_LENGTH);
    const bool mirror = hasFlag(flags, ZAN_PACKET_FLAG_MIRROR);
    const bool token = hasFlag(flags, ZAN_PACKET_FLAG_TOKEN);

    if (packet->length == ZAN_PACKET_LENGTH_UNSET) {
        packet->length = packet->capacity;
    }
    const u32 payloadLength = variable ? packet->length : packet->capacity;
    // The payload array holds 1016 bytes: refuse before anything is copied. A fixed packet whose codec set a
    // longer payload than it carries would go out cut short, so it is refused as well.
    if (payloadLength > ZAN_PACKET_MAX_PAYLOAD || (!variable && packet->length > packet->capacity)) {
        return ZAN_PACKET_ERR_SIZE;
    }
    // This one check covers all writes below, which do not test the room again.
    if (outSize < encodedSize32(flags, payloadLength, packet->capacity)) {
        return ZAN_PACKET_ERR_SIZE;
    }
    // Also supplies the zero for the extra byte where no token is stored in it, and clears the
    // rest of out behind the packet.
    std::memset(out, 0, outSize);

    u32 pos = 0;
    out[pos++] = packet->msgId;
    out[pos++] = flags;
    out[pos++] = packet->seq;
    if (variable && token) {
        ZANUtils_writeU32BE(packet->token, out + pos);
        pos += 4;
    }
    const u32 h = pos;
    if (variable) {
        ZANUtils_writeU16BE(packet->length, out + pos);
        pos += 2;
    } else {
        packet->length = packet->capacity;
    }
    std::memcpy(out + pos, packet->payload, payloadLength);
    pos += payloadLength;
    if (!variable && token) {
        // Only the low eight bits fit: token 0x1234 travels as 0x34.
        out[pos] = static_cast<u8>(packet->token);
    }
    // The extra byte is skipped even when unused, since the sizes count it and the CRC covers it.
    pos += 1;
    ZANUtils_writeU32BE(ZANUtils_crc32(g_packetCrcSeed.load(std::memory_order_relaxed), out, pos), out + pos);
    pos += 4;

    if (mirror) {
        const u32 n = dataPartSize(flags, payloadLength, packet->capacity);
        for (u32 i = 0; i < n; ++i) {
            // The copy includes the length field: D = 00 02 AA BB is mirrored as BB AA 02 00.
            out[pos + i] = out[h + n - 1 - i];
        }
        pos += n;
        ZANUtils_writeU32BE(secondCrc(out, h, n), out + pos);
        pos += 4;
    }
    *outLength = static_cast<u16>(pos);
    return ZAN_PACKET_OK;
}

int ZANPacket_decode(const u8 *data, u16 dataLength, ZANPacket *packet)
{
    if (data == nullptr || packet == nullptr) {
        return ZAN_PACKET_ERR_NULL;
    }
    // Every header byte is checked against dataLength before it is read.
    if (dataLength < 3) {
        return ZAN_PACKET_ERR_SIZE;
    }
    // Header fields are stored before anything is verified, so after an error they may be wrong;
    // the payload is written only when every check has passed.
    packet->msgId = data[0];
    packet->flags = data[1];
    packet->seq = data[2];
    const u8 flags = packet->flags;
    const bool variable = hasFlag(flags, ZAN_PACKET_FLAG_VARIABLE_LENGTH);
    const bool mirror = hasFlag(flags, ZAN_PACKET_FLAG_MIRROR);
    const bool token = hasFlag(flags, ZAN_PACKET_FLAG_TOKEN);
    const u32 h = headerLength(flags);

    if (variable) {
        if (dataLength < h + 2u) {
            return ZAN_PACKET_ERR_SIZE;
        }
        if (token) {
            packet->token = ZANUtils_readU32BE(data + 3);
        }
        packet->length = ZANUtils_readU16BE(data + h);
        packet->capacity = ZANPacket_capacityForFlags(flags);
    } else {
        packet->capacity = ZANPacket_capacityForFlags(flags);
        packet->length = packet->capacity;
    }

    const u32 n = dataPartSize(flags, packet->length, packet->capacity);
    // Extra bytes behind the packet are accepted and ignored.
    if (dataLength < encodedSize32(flags, packet->length, packet->capacity)) {
        return ZAN_PACKET_ERR_SIZE;
    }
    // In a fixed packet without mirror h = 3 and n = 48, so the extra byte is at 51 and the CRC at
    // 52 to 55.
    const u32 extraPos = h + n;
    if (!variable && token) {
        packet->token = data[extraPos];
    }
    const u32 crcPos = extraPos + 1;
    const u32 expectedCrc = ZANUtils_crc32(g_packetCrcSeed.load(std::memory_order_relaxed), data, crcPos);
    if (ZANUtils_readU32BE(data + crcPos) != expectedCrc) {
        return ZAN_PACKET_ERR_CRC;
    }
    // A matching CRC does not bound the length: a 2010-byte packet can carry 2000 payload bytes,
    // more than the copy below may write.
    if (packet->length > ZAN_PACKET_MAX_PAYLOAD) {
        return ZAN_PACKET_ERR_SIZE;
    }
    if (mirror) {
        const u32 copyPos = crcPos + 4;
        for (u32 i = 0; i < n; ++i) {
            if (data[copyPos + i] != data[h + n - 1 - i]) {
                return ZAN_PACKET_ERR_MIRROR;
            }
        }
        if (ZANUtils_readU32BE(data + copyPos + n) != secondCrc(data, h, n)) {
            return ZAN_PACKET_ERR_CRC;
        }
    }
    const u32 payloadPos = variable ? h + 2u : h;
    std::memcpy(packet->payload, data + payloadPos, packet->length);
    return ZAN_PACKET_OK;
}

int ZANPacket_encodeFixed(ZANPacket *packet, u8 *out, u8 outSize)
{
    if (packet == nullptr || out == nullptr) {
        return ZAN_PACKET_ERR_NULL;
    }
    // With the flags cleared no token is sent, and a length above 48 is refused by
    // ZANPacket_encode.
    packet->flags = 0;
    // Keep the capacity consistent with the forced flags so a fixed packet is always 56 bytes.
    packet->capacity = ZANPacket_capacityForFlags(0);
    u16 written = 0;
    return ZANPacket_encode(packet, out, outSize, &written);
}

// The u8 size limits this entry to 255 bytes, enough for the 56-byte fixed packets; a size of 1024
// would be converted to 0 at the call and refused.
int ZANPacket_decodeChecked(const u8 *data, u8 dataLength, ZANPacket *packet)
{
    if (data == nullptr || packet == nullptr) {
        return ZAN_PACKET_ERR_NULL;
    }
    return ZANPacket_decode(data, dataLength, packet);
}
