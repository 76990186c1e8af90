/*
 * Builds a firmware image in memory with a repeatable byte pattern, then lays the header values
 * and text fields over it, and can write the bytes to a file. The checksum has to be written last,
 * since it covers the text fields.
 */
#include "LegacyImages.h"

#include "UlvarFw.h"
#include "ZANUtils.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace Corvane::Testing {

std::vector<std::uint8_t> makeLegacyImage(std::uint32_t length, std::uint32_t version,
                                          const std::vector<std::string> &texts, std::uint32_t appLength)
{
    std::vector<std::uint8_t> image(std::max<std::uint32_t>(length, 40));
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>((i * 37 + 11) ^ (i >> 8));
    }
    ZANUtils_writeU32BE(version, image.data());
    ZANUtils_writeU32BE((appLength == 0 ? static_cast<std::uint32_t>(image.size()) : appLength) - 32,
                        image.data() + 36);
    for (std::size_t i = 0; i < 6 && 40 + 32 * i < image.size(); ++i) {
        // Room shrinks at the end of a short image: with 100 bytes the second field starts at 72
        // and gets 28. A text that fills its room has no terminating zero.
        const std::size_t room = std::min<std::size_t>(32, image.size() - (40 + 32 * i));
        std::fill_n(image.data() + 40 + 32 * i, room, 0);
        if (i < texts.size()) {
            std::memcpy(image.data() + 40 + 32 * i, texts[i].data(), std::min(room, texts[i].size()));
        }
    }
    // The sum covers byte 40 to the end, so the version, the length and the sum itself lie outside
    // it.
    ZANUtils_writeU32BE(crc32Msb(image.data() + 40, static_cast<std::uint32_t>(image.size() - 40)), image.data() + 32);
    return image;
}

bool writeBytes(const std::string &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace Corvane::Testing
