// What the simulated controller's handlers share about a request packet, and the NACK details it answers with.
#pragma once

#include "ZANPacket.h"

#include <algorithm>

namespace Corvane::Testing::SimPacket {

constexpr u8 kNackInvalidInput = 2;
constexpr u8 kNackInProgress = 3;
constexpr u8 kNackCommandFailed = 4;
constexpr u8 kNackNotImplemented = 5;
constexpr u8 kNackUnauthorized = 6;
constexpr u8 kNackNotAuthorised = 7;
constexpr u8 kNackSessionExpired = 8;

inline bool variableLength(const ZANPacket &packet)
{
    return (packet.flags & ZAN_PACKET_FLAG_VARIABLE_LENGTH) != 0;
}

// Payload bytes the request really carries.
inline u32 carried(const ZANPacket &packet)
{
    return packet.length == ZAN_PACKET_LENGTH_UNSET ? packet.capacity : std::min<u32>(packet.length, packet.capacity);
}

} // namespace Corvane::Testing::SimPacket
