// Safety packets for tests, fuzz targets and benchmarks, built with the protocol library.
#pragma once

#include "ZANPacket.h"

#include <functional>
#include <memory>
#include <vector>

namespace Corvane::Testing {

// A packet with this header and payload; the payload is cut at the capacity the flags give.
ZANPacket makePacket(u8 msgId, u8 flags, u8 seq, u32 token, const std::vector<u8> &payload = {});

// The packet's bytes on the wire; empty when it does not encode.
std::vector<u8> encodePacket(const ZANPacket &packet);

// The encoded answer to the encoded packet `written`: message `msgId` with the request's flags, sequence number
// and token, and the payload that `payload` gives for the request (none without it). Empty when `written` is no
// packet or the answer does not encode.
std::vector<u8> encodedReply(const std::vector<u8> &written, u8 msgId,
                             const std::function<std::vector<u8>(const ZANPacket &request)> &payload = {});

// Packets for the tests of the payload packers and unpackers.
namespace PayloadPackets {

// A zero-filled request (message 1) as every caller makes it, with the capacity of the flags.
std::unique_ptr<ZANPacket> request(u8 flags = ZAN_PACKET_FLAG_VARIABLE_LENGTH);
// A reply holding exactly these payload bytes; the bytes after them are stale.
std::unique_ptr<ZANPacket> reply(const std::vector<u8> &payload);

} // namespace PayloadPackets

} // namespace Corvane::Testing
