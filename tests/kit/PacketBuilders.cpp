/*
 * Makes protocol packets for tests, either as structures or as encoded bytes. An encoded reply is
 * built by decoding the request first, so that its header can echo the flags, sequence number and
 * token.
 */
#include "PacketBuilders.h"

#include <algorithm>
#include <cstring>

namespace Corvane::Testing {

ZANPacket makePacket(u8 msgId, u8 flags, u8 seq, u32 token, const std::vector<u8> &payload)
{
    ZANPacket packet;
    std::memset(&packet, 0, sizeof packet);
    ZANPacket_initHeader(&packet, msgId, flags, seq, token);
    // The capacity is 0 after the memset and is set by the header call, so the cut must come after
    // that call.
    const std::size_t length = std::min<std::size_t>(payload.size(), packet.capacity);
    std::copy_n(payload.begin(), length, packet.payload);
    packet.length = static_cast<u16>(length);
    return packet;
}

std::vector<u8> encodePacket(const ZANPacket &packet)
{
    // The encoder may complete the header (a length still unset), so it works on a copy.
    ZANPacket copy = packet;
    // The buffer starts at the largest encoded size and is cut to the length the encoder reports.
    std::vector<u8> out(ZAN_PACKET_MAX_ENCODED);
    u16 length = 0;
    if (ZANPacket_encode(&copy, out.data(), static_cast<u16>(out.size()), &length) != ZAN_PACKET_OK) {
        return {};
    }
    out.resize(length);
    return out;
}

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
    // Too long a payload is refused here, whereas makePacket cuts it.
    if (data.size() > reply.capacity) {
        return {};
    }
    std::copy(data.begin(), data.end(), reply.payload);
    reply.length = static_cast<u16>(data.size());
    return encodePacket(reply);
}

namespace PayloadPackets {

std::unique_ptr<ZANPacket> request(u8 flags)
{
    auto packet = std::make_unique<ZANPacket>();
    *packet = ZANPacket{};
    ZANPacket_initHeader(packet.get(), 1, flags, 0, 0);
    return packet;
}

std::unique_ptr<ZANPacket> reply(const std::vector<u8> &payload)
{
    auto packet = request();
    // Filling before the copy leaves 0xA5 behind the payload, so an unpacker that reads too far
    // meets stale bytes instead of harmless zeros: for payload {1, 2} the third byte is 0xA5.
    std::memset(packet->payload, 0xA5, sizeof(packet->payload));
    std::copy(payload.begin(), payload.end(), packet->payload);
    packet->length = static_cast<u16>(payload.size());
    return packet;
}

} // namespace PayloadPackets

} // namespace Corvane::Testing
