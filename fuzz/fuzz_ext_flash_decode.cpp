// Decodes arbitrary bytes as one external-flash record: the first three bytes choose the record type, m and n,
// the rest is the image. A record the image holds is decoded, encoded again and must give the same bytes (the
// header record, whose encoder reads the sensors, is compared word by word).
#include "ComManager.h"
#include "ExtFlashProfiles.h"
#include "ZANUtils.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    const u8 type = data[0];
    const u8 m = data[1];
    const u8 n = data[2];
    const u8 *image = data + 3;
    const std::size_t imageSize = size - 3;
    const u32 bytes = Corvane::extFlashRecordBytes(type, m, n);
    if (bytes > imageSize) {
        return 0; // the caller checks that the record lies in the image
    }
    static Corvane::ComManager manager;
    std::vector<u32> values(Corvane::extFlashRecordWords(type, m, n) + 1, 0xDEADBEEFu);
    u32 position = 0;
    if (!manager.extFlashDecode(image, &position, type, m, n, 0, values.data()) || position != bytes) {
        std::abort();
    }
    if (values.back() != 0xDEADBEEFu) {
        std::abort(); // a word beyond the record was written
    }
    if (type == 0) {
        for (u32 i = 0; i + 1 < values.size(); ++i) {
            if (values[i] != ZANUtils_readU32BE(image + 4 * i)) {
                std::abort();
            }
        }
        return 0;
    }
    std::vector<u8> again(bytes + 1, 0xA5);
    u32 length = 0;
    const u8 tag = bytes != 0 ? image[0] : 0;
    if (!manager.extFlashEncode(again.data(), &length, type, m, n, tag, values.data()) || length != bytes ||
        std::memcmp(again.data(), image, bytes) != 0 || again[bytes] != 0xA5) {
        std::abort();
    }
    return 0;
}
