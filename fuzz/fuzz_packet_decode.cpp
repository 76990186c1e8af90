// Decodes arbitrary bytes as a safety packet, then re-encodes what decoded and checks it comes back equal.
#include "RecordEquality.h"
#include "ZANPacket.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const u16 length = size > 0xFFFF ? 0xFFFF : static_cast<u16>(size);
    ZANPacket packet{};
    if (ZANPacket_decode(data, length, &packet) != ZAN_PACKET_OK) {
        return 0;
    }
    u8 encoded[2 * ZAN_PACKET_MAX_PAYLOAD + 32];
    u16 encodedLength = 0;
    if (ZANPacket_encode(&packet, encoded, sizeof(encoded), &encodedLength) != ZAN_PACKET_OK) {
        std::abort();
    }
    ZANPacket again{};
    if (ZANPacket_decode(encoded, encodedLength, &again) != ZAN_PACKET_OK ||
        !Corvane::Testing::sameRecord(again, packet)) {
        std::abort();
    }
    return 0;
}
