// The legacy firmware image of the controller's and the sensors' boot loaders: 32 leading bytes, the CRC of
// the rest (from offset 40 on), the application length less 32, six 32-byte text fields, then the image.
// Numbers are big-endian; the file length comes from the file system.
#pragma once

#include "ZANTypes.h"

#include <array>

namespace Corvane {

// CRC-32, polynomial 0x04C11DB7, most significant bit first, initial value 0, no final XOR.
u32 crc32Msb(const u8 *data, u32 length);

struct UlvarFwHeader {
    u32 crc = 0;
    u32 appLength = 0;
    // Each field ends at its first zero byte; a field of 32 non-zero bytes has no terminator.
    std::array<std::array<char, 32>, 6> infoText{};
};

class UlvarFw {
public:
    static constexpr u32 kHeaderSize = 40;
    static constexpr u32 kTextOffset = 40;
    static constexpr u32 kTextSize = 32;
    static constexpr u32 kMaxAppLength = 0x7FF00;

    // False (logged) for an image shorter than the header.
    static bool parseHeader(const u8 *image, u32 fileLength, UlvarFwHeader &header);
    // Parses the header into `header` and checks the application length and the CRC; true when the image may
    // be sent.
    static bool validate(const u8 *image, u32 fileLength, UlvarFwHeader &header);
    // Bytes of the transfer: whole 128-byte rows past the application length, one row more.
    static u32 transferTotal(u32 appLength);
};

} // namespace Corvane
