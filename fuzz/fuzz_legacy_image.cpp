// Reads arbitrary bytes as a legacy firmware image: the header's texts are the file's texts, an image
// that passes has a bounded application length and its CRC; with its CRC and length written back, any image
// of at least 40 bytes passes and reads the same texts.
#include "UlvarFw.h"
#include "ZANUtils.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const u32 length = size > 0xFFFFFu ? 0xFFFFFu : static_cast<u32>(size);
    // A buffer as long as the file: reading past it is a fault the sanitizers see.
    std::vector<u8> image(data, data + length);
    Corvane::UlvarFwHeader header;
    const bool parsed = Corvane::UlvarFw::parseHeader(image.data(), length, header);
    if (parsed != (length >= 40)) {
        std::abort();
    }
    if (!parsed) {
        return 0;
    }
    for (u32 field = 0; field < 6; ++field) {
        const u32 start = 40 + 32 * field;
        // The file's bytes up to the first zero (or the file's end), zeros after.
        bool ended = false;
        for (u32 i = 0; i < 32; ++i) {
            const char byte = start + i < length ? static_cast<char>(image[start + i]) : '\0';
            ended = ended || byte == '\0';
            if (header.infoText[field][i] != (ended ? '\0' : byte)) {
                std::abort();
            }
        }
    }
    Corvane::UlvarFwHeader checked;
    if (Corvane::UlvarFw::validate(image.data(), length, checked)) {
        const u64 stored = static_cast<u64>(ZANUtils_readU32BE(image.data() + 36)) + 32;
        if (stored > Corvane::UlvarFw::kMaxAppLength ||
            checked.crc != Corvane::crc32Msb(image.data() + 40, length - 40)) {
            std::abort();
        }
    }

    // Write back a fitting length and the CRC: the image must pass and keep its texts.
    ZANUtils_writeU32BE(ZANUtils_readU32BE(image.data() + 36) % (Corvane::UlvarFw::kMaxAppLength - 31),
                        image.data() + 36);
    ZANUtils_writeU32BE(Corvane::crc32Msb(image.data() + 40, length - 40), image.data() + 32);
    Corvane::UlvarFwHeader rewritten;
    if (!Corvane::UlvarFw::validate(image.data(), length, rewritten) ||
        std::memcmp(rewritten.infoText.data(), header.infoText.data(), sizeof header.infoText) != 0) {
        std::abort();
    }
    return 0;
}
