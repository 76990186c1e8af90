/*
 * Checks the CRC, header parsing, validation and transfer size of UlvarFw on images built in
 * memory. The layout they rely on is big-endian: the CRC at byte 32, the application length at 36,
 * then text fields of 32 bytes from byte 40. Images come from makeLegacyImage and are then damaged
 * one byte or field at a time, so each refusal has one cause.
 */
#include "UlvarFw.h"

#include "LegacyImages.h"
#include "LogCapture.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

// Bit-by-bit model of the CRC, independent of the table.
u32 crcModel(const std::vector<u8> &data)
{
    u32 crc = 0;
    for (const u8 byte : data) {
        // The byte enters at the top because the CRC takes the highest bit first; it starts at
        // zero and has no final inversion.
        crc ^= static_cast<u32>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

TEST(UlvarFwTest, CrcMatchesItsCheckValueAndABitwiseModel)
{
    const std::string check = "123456789";
    EXPECT_EQ(crc32Msb(reinterpret_cast<const u8 *>(check.data()), 9), 0x89A1897Fu);
    EXPECT_EQ(crc32Msb(nullptr, 0), 0u);
    std::vector<u8> data;
    // Runs the lengths 0, 37, 74 and so on up to 296, so the empty input and lengths that are no
    // multiple of four are covered.
    for (u32 n = 0; n < 300; n += 37) {
        data.resize(n);
        for (u32 i = 0; i < n; ++i) {
            data[i] = static_cast<u8>(i * 7 + n);
        }
        EXPECT_EQ(crc32Msb(data.data(), n), crcModel(data)) << n;
    }
}

TEST(UlvarFwTest, HeaderRoundTripsWithTheWriter)
{
    const auto image = makeLegacyImage(400, 0x01020304, {"first", std::string(32, 'X'), "", "four"});
    UlvarFwHeader header;
    ASSERT_TRUE(UlvarFw::validate(image.data(), 400, header));
    EXPECT_EQ(header.appLength, 400u);
    EXPECT_EQ(header.crc, ZANUtils_readU32BE(image.data() + 32));
    EXPECT_EQ(std::string(header.infoText[0].data(), strnlen(header.infoText[0].data(), 32)), "first");
    // A text that fills its field has no room for a zero byte, so it must be read with the length
    // 32.
    EXPECT_EQ(std::string(header.infoText[1].data(), 32), std::string(32, 'X')); // no terminator
    EXPECT_EQ(header.infoText[2][0], '\0');
    EXPECT_EQ(std::string(header.infoText[3].data()), "four");
}

// Which images pass and the one line that says why not.
TEST(UlvarFwTest, ValidationCases)
{
    struct Case {
        const char *name;
        std::vector<u8> image;
        bool valid;
        const char *line;
    };
    // With 40 bytes nothing follows the header, and the CRC of no data is 0, which matches the
    // zeroed CRC field. The length 100 exceeds the image size and still passes.
    auto bare40 = std::vector<u8>(40, 0);
    ZANUtils_writeU32BE(100, bare40.data() + 36);
    auto atLimit = makeLegacyImage(300, 1, {}, 0x7FF00);
    auto overLimit = makeLegacyImage(300, 1, {}, 0x7FF01);
    auto wrapping = makeLegacyImage(300, 1);
    // Adding 32 to this value gives 0 in 32 bits, so a limit check made after such a sum would let
    // it through.
    ZANUtils_writeU32BE(0xFFFFFFE0, wrapping.data() + 36);
    auto textChanged = makeLegacyImage(300, 1, {"abc"});
    textChanged[41] ^= 1;
    auto tailChanged = makeLegacyImage(300, 1);
    tailChanged[299] ^= 0x80;
    auto leadChanged = makeLegacyImage(300, 1);
    // Byte 31 lies before the CRC field and is not covered by it, unlike byte 41 in the first
    // text.
    leadChanged[31] ^= 0xFF;
    // Log lines are matched letter for letter: "File lenght error" belongs to an image shorter
    // than its header, "File length error" to a stored length over the limit.
    const std::vector<Case> cases = {
        {"forty bytes, empty CRC range", bare40, true, nullptr},
        {"application length at the limit", atLimit, true, nullptr},
        {"application length over the limit", overLimit, false, "File length error"},
        {"stored length that would wrap", wrapping, false, "File length error"},
        {"text field changed", textChanged, false, "CRC error"},
        {"last byte changed", tailChanged, false, "CRC error"},
        {"leading byte changed", leadChanged, true, nullptr},
        {"shorter than the header", std::vector<u8>(39, 0), false, "File lenght error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        UlvarFwHeader header;
        EXPECT_EQ(UlvarFw::validate(c.image.data(), static_cast<u32>(c.image.size()), header), c.valid);
        if (c.line != nullptr) {
            EXPECT_TRUE(log.contains(c.line));
        }
    }
}

TEST(UlvarFwTest, ImagesThatDoNotFitTheUploadBufferAreRefused)
{
    std::vector<u8> image = makeLegacyImage(0xFFFFF, 1);
    UlvarFwHeader header;
    EXPECT_TRUE(UlvarFw::parseHeader(image.data(), 0xFFFFF, header));
    LogCapture log;
    // Grows the data to the 0x100000 bytes passed next, one more than the size accepted above.
    image.push_back(0);
    EXPECT_FALSE(UlvarFw::validate(image.data(), 0x100000, header));
    EXPECT_TRUE(log.contains("Update file too big: 1048576"));
}

// A file that ends inside the text fields leaves the rest of them zero.
TEST(UlvarFwTest, TextsComeOnlyFromTheFilesBytes)
{
    std::vector<u8> buffer(300, 'Z');
    // Left as filler, the length would read 0x5A5A5A5A, far over the limit.
    ZANUtils_writeU32BE(0, buffer.data() + 36);
    UlvarFwHeader header;
    // Only 50 bytes count as the file, so 10 text bytes follow the 40-byte header, although the
    // buffer holds more filler.
    ASSERT_TRUE(UlvarFw::parseHeader(buffer.data(), 50, header));
    EXPECT_EQ(std::string(header.infoText[0].data(), 10), std::string(10, 'Z'));
    EXPECT_EQ(header.infoText[0][10], '\0');
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(header.infoText[i][0], '\0') << i;
    }
}

// The size is rounded up to a multiple of 128 and 128 is added: 129 becomes 256, then 384. An
// exact multiple such as 128 still gets the extra row.
TEST(UlvarFwTest, TransferCoversWholeRowsAndOneMore)
{
    EXPECT_EQ(UlvarFw::transferTotal(1), 256u);
    EXPECT_EQ(UlvarFw::transferTotal(128), 256u);
    EXPECT_EQ(UlvarFw::transferTotal(129), 384u);
    EXPECT_EQ(UlvarFw::transferTotal(0x7FF00), 0x7FF80u);
}

} // namespace
