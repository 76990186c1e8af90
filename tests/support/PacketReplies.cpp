/*
 * The written packet is decoded first, so that the reply's header and payload can be built from
 * the request, and the result is encoded again. A failure on the way gives an empty vector.
 */
#include "PacketReplies.h"

#include <algorithm>
#include <cstring>

namespace Corvane::Testing {

std::vector<u8> encodedReply(const std::vector<u8> &written, u8 msgId,
                             const std::function<std::vector<u8>(const ZANPacket &request)> &payload)
{
    ZANPacket request;
    if (ZANPacket_decode(written.data(), static_cast<u16>(written.size()), &request) != ZAN_PACKET_OK) {
        return {};
    }
    ZANPacket reply{};
    ZANPacket_initHeader(&reply, msgId, request.flags, request.seq, request.token);
    const std::vector<u8> data = payload ? payload(request) : std::vector<u8>{};
    // Checked before the copy, which has no bound of its own.
    if (data.size() > reply.capacity) {
        return {};
    }
    std::copy(data.begin(), data.end(), reply.payload);
    reply.length = static_cast<u16>(data.size());
    std::vector<u8> out(ZAN_PACKET_MAX_ENCODED);
    u16 length = 0;
    if (ZANPacket_encode(&reply, out.data(), static_cast<u16>(out.size()), &length) != ZAN_PACKET_OK) {
        return {};
    }
    // The buffer had the maximum size for the encoder; only the bytes it reports are kept.
    out.resize(length);
    return out;
}

} // namespace Corvane::Testing
