// Decodes arbitrary bytes as a link frame; a frame that decodes must encode back to the same leading bytes.
#include "ZANLink.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The first byte chooses the payload limit, so tight and generous destinations are both tried.
    const u32 maxPayload = data[0] == 0xFF ? static_cast<u32>(ZAN_LINK_MAX_PAYLOAD) : data[0];
    const u8 *frame = data + 1;
    const u32 length = size - 1 > 4096 ? 4096u : static_cast<u32>(size - 1);

    std::vector<u8> payload(maxPayload + 1);
    ZANLinkHeader header{0xA5, 0x5A, 0};
    u16 seq = 0;
    const int decoded = ZANLink_decodeFrame(frame, length, maxPayload, payload.data(), &header, &seq);
    if (decoded < 0) {
        return 0;
    }
    if (static_cast<u32>(decoded) > maxPayload) {
        std::abort();
    }
    u8 again[ZAN_LINK_MAX_FRAME];
    const int size2 =
        ZANLink_encodeFrame(&header, payload.data(), static_cast<u32>(decoded), sizeof(again), again, seq);
    if (size2 <= 0 || static_cast<u32>(size2) > length || std::memcmp(again, frame, size2) != 0) {
        std::abort();
    }
    return 0;
}
