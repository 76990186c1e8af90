// Feeds arbitrary block sequences to the streamed configuration read's section decoder. Byte 0 chooses whether
// ranges are chained (below revision 34); then each block is a big-endian 16-bit length and that many bytes, the
// last one marked last. The decoder must never write outside its buffer or the record, and once it has ended or
// failed it must stay so.
#include "ConfigStreamDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    auto record = std::make_unique<Corvane::RawSystemConfiguration>();
    Corvane::ConfigStreamDecoder decoder(*record, (data[0] & 1) != 0);
    std::size_t offset = 1;
    bool ok = true;
    while (ok && offset < size) {
        std::size_t length = offset + 2 <= size ? (static_cast<std::size_t>(data[offset]) << 8) | data[offset + 1] : 0;
        offset += 2;
        length = offset < size ? std::min(length, size - offset) : 0;
        const bool last = offset + length >= size;
        ok = decoder.feed(offset < size ? data + offset : nullptr, static_cast<u32>(length), last);
        offset += length;
        if (decoder.ended() && !decoder.feed(nullptr, 0, true)) {
            std::abort();
        }
    }
    if (!ok && decoder.result() == 0) {
        std::abort();
    }
    return 0;
}
