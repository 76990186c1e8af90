// Helpers shared by the payload codecs; not part of the library's interface.
#pragma once

#include "ZANPacket.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstring>

namespace ZANPayloadDetail {

// Room a pack may use: the packet's capacity, never more than the payload array.
inline u32 room(const ZANPacket *packet)
{
    return std::min<u32>(packet->capacity, ZAN_PACKET_MAX_PAYLOAD);
}

inline bool fits(const ZANPacket *packet, u32 size)
{
    return size <= room(packet);
}

// The payload bytes a reply holds: its length (the capacity while unset), never more than the payload array.
inline u32 replyLength(const ZANPacket *packet)
{
    const u32 length = packet->length == ZAN_PACKET_LENGTH_UNSET ? packet->capacity : packet->length;
    return std::min<u32>(length, ZAN_PACKET_MAX_PAYLOAD);
}

// Reads a reply by its layout; bytes past the reply's length read as 0, so a short reply never yields bytes of
// an earlier one.
class Reader {
public:
    explicit Reader(const ZANPacket *packet) : m_data(packet->payload), m_length(replyLength(packet)) {}

    u32 length() const { return m_length; }

    u8 byte(u32 offset) const { return offset < m_length ? m_data[offset] : 0; }

    u16 u16be(u32 offset) const { return static_cast<u16>((byte(offset) << 8) | byte(offset + 1)); }

    u32 u32be(u32 offset) const { return (static_cast<u32>(u16be(offset)) << 16) | u16be(offset + 2); }

    u64 u64be(u32 offset) const { return (static_cast<u64>(u32be(offset)) << 32) | u32be(offset + 4); }

    void bytes(u32 offset, u8 *out, u32 count) const
    {
        for (u32 i = 0; i < count; ++i) {
            out[i] = byte(offset + i);
        }
    }

    // Bytes available from offset on.
    u32 available(u32 offset) const { return offset < m_length ? m_length - offset : 0; }

private:
    const u8 *m_data;
    u32 m_length;
};

} // namespace ZANPayloadDetail
