// What the simulated controller's handlers share about a request packet.
#pragma once

#include "ZANCommandCodes.h"
#include "ZANPacket.h"
#include "ZANPayload.h"

#include <algorithm>

namespace Corvane::Testing::SimPacket {

inline bool variableLength(const ZANPacket &packet)
{
    return (packet.flags & ZAN_PACKET_FLAG_VARIABLE_LENGTH) != 0;
}

// Payload bytes the request really carries.
inline u32 carried(const ZANPacket &packet)
{
    return packet.length == ZAN_PACKET_LENGTH_UNSET ? packet.capacity : std::min<u32>(packet.length, packet.capacity);
}

// The variable and big-endian value that open a request's payload.
struct VarValue {
    u8 variable = 0;
    u32 value = 0;
};

inline VarValue varValueOf(const ZANPacket &request)
{
    VarValue pair;
    ZANPayload_getVarValue(request.payload, &pair.variable, &pair.value);
    return pair;
}

// A reply of one variable and its value (five bytes).
inline void answerVarValue(ZANPacket &reply, u8 variable, u32 value)
{
    ZANPayload_putVarValue(reply.payload, variable, value);
    reply.length = 5;
}

} // namespace Corvane::Testing::SimPacket
