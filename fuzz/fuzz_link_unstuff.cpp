// Unstuffs arbitrary bytes as a stuffed block, and stuffs them as frame data: whatever unstuffs must stuff and
// unstuff back to the same bytes, and stuffed data must hold no 0x00 or 0x01 inside and come back unchanged.
#include "ZANLinkStuffing.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void checkRoundTrip(const u8 *data, u32 length)
{
    std::vector<u8> stuffed(ZANLink_stuffedSize(length));
    const int size = ZANLink_stuffFrame(data, length, stuffed.data(), static_cast<u32>(stuffed.size()));
    if (size != static_cast<int>(stuffed.size()) || stuffed.front() != 0x01 || stuffed.back() != 0x00) {
        std::abort();
    }
    for (int i = 1; i + 1 < size; ++i) {
        if (stuffed[i] <= 0x01) {
            std::abort();
        }
    }
    std::vector<u8> back(length + 1);
    if (ZANLink_unstuffFrame(stuffed.data(), static_cast<u32>(size), back.data(), static_cast<u32>(back.size())) !=
            static_cast<int>(length) ||
        (length > 0 && std::memcmp(back.data(), data, length) != 0)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const u32 length = size > 4096 ? 4096u : static_cast<u32>(size);
    checkRoundTrip(data, length);

    // Hostile blocks, into a full-size buffer and into a tight one.
    for (u32 capacity : {1500u, length / 3u}) {
        std::vector<u8> out(capacity + 1);
        const int decoded = ZANLink_unstuffFrame(data, length, out.data(), capacity);
        if (decoded > static_cast<int>(capacity)) {
            std::abort();
        }
        if (decoded >= 0) {
            checkRoundTrip(out.data(), static_cast<u32>(decoded));
        }
    }
    return 0;
}
