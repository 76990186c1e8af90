#pragma once

// Controller answers for the fake USB devices, built with the protocol library.
#include "ZANPacket.h"

#include <functional>
#include <vector>

namespace Corvane::Testing {

// The encoded answer to the encoded packet `written`: message `msgId` with the request's flags, sequence number
// and token, and the payload that `payload` gives for the request (none without it). Empty when `written` is no
// packet or the answer does not encode.
std::vector<u8> encodedReply(const std::vector<u8> &written, u8 msgId,
                             const std::function<std::vector<u8>(const ZANPacket &request)> &payload = {});

} // namespace Corvane::Testing
